// Every text that duvox writes to the console, as the exact Shift_JIS (code
// page 932) bytes it writes to a pipe or a file (wavConsole.h tells what a
// terminal gets). The readable text stands in the comment above
// each array; the bytes were made from it with `iconv -f UTF-8 -t CP932`.
//
// Hex escapes keep this file plain ASCII, so no compiler charset setting can
// change a byte. A literal is split ("\x83" "C") wherever an escape is
// followed by a hex digit. The arrays are visible constexpr so that gcc and
// clang check each printf conversion against its arguments.
#ifndef DUVOX_COMMON_WAVTEXT_H_
#define DUVOX_COMMON_WAVTEXT_H_

// ---- standard error ----

// "二つのWAVファイルからひとつのWAVファイルを作成します.\n\n引数に <入力ファイル名１> <入力ファイル名２> <出力ファイル名>を\n指定してください.\n\n例 : duvox  foo.wav  bar.wav out.wav\n"
inline constexpr char kTextUsage[] =
    "\x93\xf1\x82\xc2\x82\xccWAV\x83t\x83@\x83" "C\x83\x8b\x82\xa9\x82\xe7\x82\xd0\x82\xc6\x82\xc2\x82\xccWAV\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xb5\x82\xdc\x82\xb7.\n"
    "\n"
    "\x88\xf8\x90\x94\x82\xc9 <\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82P> <\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82Q> <\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc>\x82\xf0\n"
    "\x8ew\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n"
    "\n"
    "\x97\xe1 : duvox  foo.wav  bar.wav out.wav\n";

// "\n入力ファイルがステレオファイルでありません!\n"
inline constexpr char kTextNotStereo[] =
    "\n"
    "\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x83X\x83" "e\x83\x8c\x83I\x83t\x83@\x83" "C\x83\x8b\x82\xc5\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1!\n";

// " %sをオープンできません.\n"
inline constexpr char kTextInputOpenFailed[] = " %s\x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";

// " %lld で読み込み失敗.\n"
inline constexpr char kTextReadFailed[] = " %lld \x82\xc5\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x8e\xb8\x94s.\n";

// "'WAVE' が無い.\n"
inline constexpr char kTextWaveMissing[] = "'WAVE' \x82\xaa\x96\xb3\x82\xa2.\n";

// "'RIFF' フォーマットでない.\n"
inline constexpr char kTextNotRiff[] = "'RIFF' \x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xc5\x82\xc8\x82\xa2.\n";

// " "fmt "の長さ: %lu [bytes]\n"
inline constexpr char kTextFmtLength[] = " \"fmt \"\x82\xcc\x92\xb7\x82\xb3: %lu [bytes]\n";

// "'fmt ' チャンクが短い.\n"
inline constexpr char kTextFmtShort[] = "'fmt ' \x83`\x83\x83\x83\x93\x83N\x82\xaa\x92Z\x82\xa2.\n";

// "\n "data" の長さ: %lu [bytes]\n"
inline constexpr char kTextDataLength[] = "\n \"data\" \x82\xcc\x92\xb7\x82\xb3: %lu [bytes]\n";

// "'fmt ' チャンクが無い.\n"
inline constexpr char kTextFmtMissing[] = "'fmt ' \x83`\x83\x83\x83\x93\x83N\x82\xaa\x96\xb3\x82\xa2.\n";

// "'data' チャンクが無い.\n"
inline constexpr char kTextDataMissing[] = "'data' \x83`\x83\x83\x83\x93\x83N\x82\xaa\x96\xb3\x82\xa2.\n";

// "\nこのプログラムは無圧縮PCMのみを対象とします.\n"
inline constexpr char kTextNotPcm[] =
    "\n"
    "\x82\xb1\x82\xcc\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xcd\x96\xb3\x88\xb3\x8fkPCM\x82\xcc\x82\xdd\x82\xf0\x91\xce\x8f\xdb\x82\xc6\x82\xb5\x82\xdc\x82\xb7.\n";

// "このwavファイルの形式は %04X です．\n"
inline constexpr char kTextFormatTag[] = "\x82\xb1\x82\xccwav\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x8c`\x8e\xae\x82\xcd %04X \x82\xc5\x82\xb7\x81" "D\n";

// "\nこのプログラムは8/16ビットサンプリングされたものを対象とします\n"
inline constexpr char kTextNot8Or16Bits[] =
    "\n"
    "\x82\xb1\x82\xcc\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xcd" "8/16\x83r\x83" "b\x83g\x83T\x83\x93\x83v\x83\x8a\x83\x93\x83O\x82\xb3\x82\xea\x82\xbd\x82\xe0\x82\xcc\x82\xf0\x91\xce\x8f\xdb\x82\xc6\x82\xb5\x82\xdc\x82\xb7\n";

// "このwavファイルの bits/secは %d です．\n"
inline constexpr char kTextBits[] = "\x82\xb1\x82\xccwav\x83t\x83@\x83" "C\x83\x8b\x82\xcc bits/sec\x82\xcd %d \x82\xc5\x82\xb7\x81" "D\n";

// "サンプリング周波数が異なると合成できません!\n"
inline constexpr char kTextRateMismatch[] = "\x83T\x83\x93\x83v\x83\x8a\x83\x93\x83O\x8e\xfc\x94g\x90\x94\x82\xaa\x88\xd9\x82\xc8\x82\xe9\x82\xc6\x8d\x87\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1!\n";

// "サンプルビット数が異なると合成できません!\n"
inline constexpr char kTextBitsMismatch[] = "\x83T\x83\x93\x83v\x83\x8b\x83r\x83" "b\x83g\x90\x94\x82\xaa\x88\xd9\x82\xc8\x82\xe9\x82\xc6\x8d\x87\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1!\n";

// "ビット当たりのバイト数が異なると合成できません!\n"
inline constexpr char kTextByteRateMismatch[] = "\x83r\x83" "b\x83g\x93\x96\x82\xbd\x82\xe8\x82\xcc\x83o\x83" "C\x83g\x90\x94\x82\xaa\x88\xd9\x82\xc8\x82\xe9\x82\xc6\x8d\x87\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1!\n";

// "出力ファイル %s が入力ファイルと同じです.\n"
inline constexpr char kTextOutputIsInput[] = "\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b %s \x82\xaa\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xc6\x93\xaf\x82\xb6\x82\xc5\x82\xb7.\n";

// "%s をオープンできません.\n"
inline constexpr char kTextOpenFailed[] = "%s \x82\xf0\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";

// "ヘッダを書き込めません: %s\n"
inline constexpr char kTextHeaderWriteFailed[] = "\x83w\x83" "b\x83_\x82\xf0\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1: %s\n";

// "wavDataWriteでエラー発生.\n"
inline constexpr char kTextDataWriteFailed[] = "wavDataWrite\x82\xc5\x83G\x83\x89\x81[\x94\xad\x90\xb6.\n";

// ---- standard error, with --any-pcm only ----

// "\nこのプログラムは8/16/24/32ビットの整数PCMを対象とします\n"
inline constexpr char kTextNotIntBits[] = "\n\x82\xb1\x82\xcc\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xcd" "8/16/24/32\x83r\x83" "b\x83g\x82\xcc\x90\xae\x90\x94PCM\x82\xf0\x91\xce\x8f\xdb\x82\xc6\x82\xb5\x82\xdc\x82\xb7\n";

// "\nこのプログラムは32/64ビットの浮動小数点を対象とします\n"
inline constexpr char kTextNotFloatBits[] = "\n\x82\xb1\x82\xcc\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xcd" "32/64\x83r\x83" "b\x83g\x82\xcc\x95\x82\x93\xae\x8f\xac\x90\x94\x93_\x82\xf0\x91\xce\x8f\xdb\x82\xc6\x82\xb5\x82\xdc\x82\xb7\n";

// "このwavファイルのサブフォーマットは %08lX-%04X-%04X-%04X-%04X%08lX です．\n"
inline constexpr char kTextSubFormat[] = "\x82\xb1\x82\xccwav\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x83T\x83u\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xcd %08lX-%04X-%04X-%04X-%04X%08lX \x82\xc5\x82\xb7\x81" "D\n";

// "無圧縮PCM (8/16/24/32ビット整数, 32/64ビット浮動小数点) に変換してから合成してください.\n"
inline constexpr char kTextAnyPcmHint[] = "\x96\xb3\x88\xb3\x8fkPCM (8/16/24/32\x83r\x83" "b\x83g\x90\xae\x90\x94, 32/64\x83r\x83" "b\x83g\x95\x82\x93\xae\x8f\xac\x90\x94\x93_) \x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x8d\x87\x90\xac\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";

// "\n有効ビット数 %u がビット数 %u を超えています.\n"
inline constexpr char kTextValidBitsTooMany[] = "\n\x97L\x8c\xf8\x83r\x83" "b\x83g\x90\x94 %u \x82\xaa\x83r\x83" "b\x83g\x90\x94 %u \x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n";

// "'ds64' チャンクが無い.\n"
inline constexpr char kTextDs64Missing[] = "'ds64' \x83`\x83\x83\x83\x93\x83N\x82\xaa\x96\xb3\x82\xa2.\n";

// " "data" の長さ (ds64): %llu [bytes]\n"
inline constexpr char kTextDs64DataLength[] = " \"data\" \x82\xcc\x92\xb7\x82\xb3 (ds64): %llu [bytes]\n";

// "\n[%s] のチャンネル数は %u です. モノラルかステレオに変換してから合成してください.\n"
inline constexpr char kTextChannelsUnsupported[] = "\n[%s] \x82\xcc\x83`\x83\x83\x83\x93\x83l\x83\x8b\x90\x94\x82\xcd %u \x82\xc5\x82\xb7. \x83\x82\x83m\x83\x89\x83\x8b\x82\xa9\x83X\x83" "e\x83\x8c\x83I\x82\xc9\x95\xcf\x8a\xb7\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x8d\x87\x90\xac\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";

// "サンプリング周波数は %lu [Hz] と %lu [Hz] です. どちらかをリサンプリングしてから合成してください.\n"
inline constexpr char kTextRatesAre[] = "\x83T\x83\x93\x83v\x83\x8a\x83\x93\x83O\x8e\xfc\x94g\x90\x94\x82\xcd %lu [Hz] \x82\xc6 %lu [Hz] \x82\xc5\x82\xb7. \x82\xc7\x82\xbf\x82\xe7\x82\xa9\x82\xf0\x83\x8a\x83T\x83\x93\x83v\x83\x8a\x83\x93\x83O\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x8d\x87\x90\xac\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";

// ---- standard output ----

// "\nファイル名[%s]\n"
inline constexpr char kTextFileName[] = "\n\x83t\x83@\x83" "C\x83\x8b\x96\xbc[%s]\n";

// " "%c%c%c%c"の長さ: %lu [bytes]\n"
inline constexpr char kTextChunkLength[] = " \"%c%c%c%c\"\x82\xcc\x92\xb7\x82\xb3: %lu [bytes]\n";

// "             データ形式: %u (1 = PCM)\n"
inline constexpr char kTextFormatTagLine[] = "             \x83" "f\x81[\x83^\x8c`\x8e\xae: %u (1 = PCM)\n";

// "           チャンネル数: %u\n"
inline constexpr char kTextChannelsLine[] = "           \x83`\x83\x83\x83\x93\x83l\x83\x8b\x90\x94: %u\n";

// "     サンプリング周波数: %lu [Hz]\n"
inline constexpr char kTextSampleRateLine[] = "     \x83T\x83\x93\x83v\x83\x8a\x83\x93\x83O\x8e\xfc\x94g\x90\x94: %lu [Hz]\n";

// "          バイト数 / 秒: %lu [bytes/sec]\n"
inline constexpr char kTextByteRateLine[] = "          \x83o\x83" "C\x83g\x90\x94 / \x95" "b: %lu [bytes/sec]\n";

// " バイト数×チャンネル数: %u [bytes]\n"
inline constexpr char kTextBlockAlignLine[] = " \x83o\x83" "C\x83g\x90\x94\x81~\x83`\x83\x83\x83\x93\x83l\x83\x8b\x90\x94: %u [bytes]\n";

// "    ビット数 / サンプル: %u [bits/sample]\n"
inline constexpr char kTextBitsLine[] = "    \x83r\x83" "b\x83g\x90\x94 / \x83T\x83\x93\x83v\x83\x8b: %u [bits/sample]\n";

// "\n 時間=%.3f\n"
inline constexpr char kTextPlayTime[] = "\n \x8e\x9e\x8a\xd4=%.3f\n";

// "\n[%s] と [%s] を [%s] へ合成しました.\n"
inline constexpr char kTextMerged[] =
    "\n"
    "[%s] \x82\xc6 [%s] \x82\xf0 [%s] \x82\xd6\x8d\x87\x90\xac\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";

// ---- standard output, with --any-pcm only (but for --help and --version) ----

// "           有効ビット数: %u [bits/sample]\n"
inline constexpr char kTextValidBitsLine[] = "           \x97L\x8c\xf8\x83r\x83" "b\x83g\x90\x94: %u [bits/sample]\n";

// "       チャンネルマスク: 0x%08lX\n"
inline constexpr char kTextChannelMaskLine[] = "       \x83`\x83\x83\x83\x93\x83l\x83\x8b\x83}\x83X\x83N: 0x%08lX\n";

// "       サブフォーマット: %lu (1 = PCM, 3 = IEEE float)\n"
inline constexpr char kTextSubFormatLine[] = "       \x83T\x83u\x83t\x83H\x81[\x83}\x83" "b\x83g: %lu (1 = PCM, 3 = IEEE float)\n";

// "      RIFFの長さ (ds64): %llu [bytes]\n"
inline constexpr char kTextDs64RiffLine[] = "      RIFF\x82\xcc\x92\xb7\x82\xb3 (ds64): %llu [bytes]\n";

// "      dataの長さ (ds64): %llu [bytes]\n"
inline constexpr char kTextDs64DataLine[] = "      data\x82\xcc\x92\xb7\x82\xb3 (ds64): %llu [bytes]\n";

// "      サンプル数 (ds64): %llu\n"
inline constexpr char kTextDs64FramesLine[] = "      \x83T\x83\x93\x83v\x83\x8b\x90\x94 (ds64): %llu\n";

// "\n変換:\n"
inline constexpr char kTextConvertHead[] = "\n\x95\xcf\x8a\xb7:\n";

// "  [%s] %uビット整数 → %uビット整数\n"
inline constexpr char kTextConvertInt[] = "  [%s] %u\x83r\x83" "b\x83g\x90\xae\x90\x94 \x81\xa8 %u\x83r\x83" "b\x83g\x90\xae\x90\x94\n";

// "  [%s] %uビット整数 → %uビット浮動小数点\n"
inline constexpr char kTextConvertIntFloat[] = "  [%s] %u\x83r\x83" "b\x83g\x90\xae\x90\x94 \x81\xa8 %u\x83r\x83" "b\x83g\x95\x82\x93\xae\x8f\xac\x90\x94\x93_\n";

// "  [%s] %uビット浮動小数点 → %uビット浮動小数点\n"
inline constexpr char kTextConvertFloat[] = "  [%s] %u\x83r\x83" "b\x83g\x95\x82\x93\xae\x8f\xac\x90\x94\x93_ \x81\xa8 %u\x83r\x83" "b\x83g\x95\x82\x93\xae\x8f\xac\x90\x94\x93_\n";

// "  [%s] モノラル: 右チャンネルは [%s] の終わりから無音\n"
inline constexpr char kTextConvertMono[] = "  [%s] \x83\x82\x83m\x83\x89\x83\x8b: \x89" "E\x83`\x83\x83\x83\x93\x83l\x83\x8b\x82\xcd [%s] \x82\xcc\x8fI\x82\xed\x82\xe8\x82\xa9\x82\xe7\x96\xb3\x89\xb9\n";

// "\nオプション (三つのファイル名の前に):\n  --any-pcm  24/32ビット整数, 32/64ビット浮動小数点, モノラル, RF64 のファイルも合成します\n  --help     この説明を表示します\n  --version  バージョンを表示します\n"
inline constexpr char kTextOptions[] = "\n\x83I\x83v\x83V\x83\x87\x83\x93 (\x8eO\x82\xc2\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xcc\x91O\x82\xc9):\n  --any-pcm  24/32\x83r\x83" "b\x83g\x90\xae\x90\x94, 32/64\x83r\x83" "b\x83g\x95\x82\x93\xae\x8f\xac\x90\x94\x93_, \x83\x82\x83m\x83\x89\x83\x8b, RF64 \x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xe0\x8d\x87\x90\xac\x82\xb5\x82\xdc\x82\xb7\n  --help     \x82\xb1\x82\xcc\x90\xe0\x96\xbe\x82\xf0\x95\\\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n  --version  \x83o\x81[\x83W\x83\x87\x83\x93\x82\xf0\x95\\\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n";

// "duvox <version>\n" (--version; the version is project()'s, from the build)
#ifndef DUVOX_VERSION
#define DUVOX_VERSION "0"
#endif
inline constexpr char kTextVersion[] = "duvox " DUVOX_VERSION "\n";

// ---- standard error, on a terminal only ----

// "合成中 %3u%%  %.1f / %.1f MB  %.1f MB/s" (the progress of a merge: percent,
// MB written, MB in all, MB per second; redrawn in place, never followed by
// a line feed)
inline constexpr char kTextProgress[] = "\x8d\x87\x90\xac\x92\x86 %3u%%  %.1f / %.1f MB  %.1f MB/s";

#endif  // DUVOX_COMMON_WAVTEXT_H_
