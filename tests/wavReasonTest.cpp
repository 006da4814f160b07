// The reason a run records beside its console texts (common/wavReason.h):
// every kind of refusal, built as a small file here and run through
// wavMergeRun as main runs it, records its code, its figures and the input
// it concerns; and the plain lines the page shows for them. The console
// texts of the same runs are pinned by the cli*Test.cpp tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/wavReason.h"
#include "support/capture.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"
#include "wavout/wavOut.h"

namespace {

// Builds a "fmt " description with the given tag, sample size, channel count and rate, 16-bit
// needing to be asked for; the byte rate is left unset, and the byte-rate case expects 32000 for
// `fmtOf(16)`, that is 8000 Hz times 2 channels times 2 bytes.
TestFmt fmtOf(std::uint16_t bits, std::uint16_t channels = 2,
              std::uint32_t rate = 8000, std::uint16_t tag = 1) {
  TestFmt f;
  f.tag = tag;
  f.bits = bits;
  f.channels = channels;
  f.rate = rate;
  return f;
}

// A file of one "fmt " and `frames` frames of data.
std::string wavOf(const TestFmt& f, std::uint32_t frames = 10) {
  // The data is `frames` times the block size, every byte 1: for `fmtOf(16)` that is 4 bytes a
  // frame, so the default 10 frames give 40 bytes.
  return WavBuilder()
      .header()
      .fmt(f)
      .data(std::string(std::size_t{frames} * f.blockAlignValue(), '\1'))
      .bytes();
}

// An extensible "fmt " of 16-bit stereo with `validBits` and a sub-format
// of the tag `subTag`.
std::string extensibleWav(std::uint16_t validBits, std::uint32_t subTag) {
  // Tag 0xFFFE marks the extensible form; `validBits` and `subTag` are what the extensible cases
  // vary, and the 40 data bytes make 10 frames of 16-bit stereo.
  TestFmt f = fmtOf(16, 2, 8000, 0xFFFE);
  const std::string body = extensibleBody(f, validBits, 3, guidOf(subTag));
  return WavBuilder()
      .header()
      .chunk("fmt ", body)
      .data(std::string(40, '\1'))
      .bytes();
}

// What names a case gives: an input's bytes, or nothing for a name that
// is left missing ("" below) or made a folder.
constexpr const char kMissing[] = "<missing>";
// `place` compares an input's bytes against these markers, so a case's bytes that equal one of
// them are never written as a file.
constexpr const char kFolder[] = "<folder>";

// One refusal to provoke: the two inputs' bytes (or a marker), the output name, the options, and
// the reason, input and figures the record must hold afterwards.
struct ReasonCase {
  const char* label;
  std::string in1;
  std::string in2;
  std::string out;  // a name in the test's folder; "" stays empty
  WavOptions options;
  WavReason reason;
  // 1 or 2 for a refusal about one input, 0 for one about both or about the output, as the rate,
  // sample-size and output cases show.
  int input;
  // `a` and `b` are the refusal's figures, such as the two rates or a bit count; 0 where the
  // reason carries none.
  std::uint64_t a;
  std::uint64_t b;
  std::string text;  // "@" + name: that name in the test's folder
};

// Each case gets a.wav and b.wav inside the fixture's folder; `path` turns a bare name into a full
// path there.
class WavReasonTest : public TempDirTest {
 protected:
  // Writes the inputs as a.wav and b.wav and runs them through
  // wavMergeRun, the console texts caught.
  int run(const ReasonCase& c) {
    // Both names are always returned, even for a missing input, so wavMergeRun is handed a path
    // that does not exist rather than no path.
    const std::string a = place("a.wav", c.in1);
    const std::string b = place("b.wav", c.in2);
    // An empty `out` is passed as an empty string, not as a path in the folder, which is what the
    // unnamed-output case depends on.
    const std::string out = c.out.empty() ? std::string() : path(c.out);
    // Capture starts before the run and the caught text is taken after it, so the refusal's
    // console lines do not reach the test's own output; they are not checked here.
    captureStdoutStart();
    captureStderrStart();
    const int result =
        wavMergeRun(a.c_str(), b.c_str(), out.c_str(), c.options);
    capturedStdout();
    capturedStderr();
    return result;
  }

  // Writes `bytes` as the file `name`, makes a folder by that name for kFolder, and writes nothing
  // for kMissing; in every case it returns the full path.
  std::string place(const std::string& name, const std::string& bytes) {
    const std::string full = path(name);
    if (bytes == kFolder) {
      std::filesystem::create_directory(fsPath(full));
    } else if (bytes != kMissing) {
      fileWrite(full, bytes);
    }
    return full;
  }
};

// Every case must refuse, and the record left by that run must hold the expected reason, input,
// both figures and text.
TEST_F(WavReasonTest, EachRefusalRecordsItsReasonFiguresAndInput) {
  const WavOptions plain;
  // Only the cases whose labels begin with "--any-pcm" use these options; the same bytes under
  // `plain` can meet a different refusal, as the two RF64 cases show.
  WavOptions any;
  any.anyPcm = true;
  // Valid 16-bit stereo inputs of 100 and 300 frames, for the cases whose refusal is about the
  // output, so neither input is refused first.
  const std::string good = wavOf(fmtOf(16), 100);
  const std::string longer = wavOf(fmtOf(16), 300);
  // A data chunk that declares 4000 frames and holds 300: it comes first
  // in the merge's order, as the longer.
  const std::string cut =
      WavBuilder()
          .header()
          .fmt(fmtOf(16))
          .chunkDeclared("data", 4000 * 4, std::string(300 * 4, '\2'))
          .bytes();
  // An RF64 header whose sizes are all 0xFFFFFFFF and that has no ds64 chunk: refused as not RIFF
  // ("RF64") under plain options and as missing its ds64 under --any-pcm.
  const std::string rf64NoDs64 = "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "fmt " +
                                 le32(16) + fmtBody(fmtOf(16)) + "data" +
                                 le32(0xFFFFFFFFu) + le64(0);
  // Equal rate and sample size, but a byte rate one above the 32000 that `good` has, so only the
  // byte-rate check can refuse the pair.
  TestFmt tooFast = fmtOf(16);
  tooFast.byteRate = 32001;
  const std::vector<ReasonCase> cases = {
      {"input 2 missing", good, kMissing, "out.wav", plain,
       WavReason::kInputOpen, 2, 0, 0, ""},
      {"input 1 a folder", kFolder, good, "out.wav", plain,
       WavReason::kInputOpen, 1, 0, 0, ""},
      {"input 1 shorter than a RIFF header", "RIFF\4\0\0\0WA", good, "out.wav",
       plain, WavReason::kInputShort, 1, 0, 0, ""},
      {"input 2 a 'fmt ' cut by the end of the file", good,
       WavBuilder().header().chunkDeclared("fmt ", 16, "\1\0\2\0").bytes(),
       "out.wav", plain, WavReason::kInputShort, 2, 0, 0, ""},
      {"input 2 not a WAV file", good, "plain text, no sound\n", "out.wav",
       plain, WavReason::kNotWav, 2, 0, 0, ""},
      {"input 1 big-endian RIFX",
       WavBuilder().header("RIFX").fmt(fmtOf(16)).bytes(), good, "out.wav",
       plain, WavReason::kNotRiff, 1, 0, 0, "RIFX"},
      {"input 1 RF64 without --any-pcm", rf64NoDs64, good, "out.wav", plain,
       WavReason::kNotRiff, 1, 0, 0, "RF64"},
      {"input 1 a 14-byte 'fmt '",
       WavBuilder().header().fmt(fmtOf(16), 14).data("").bytes(), good,
       "out.wav", plain, WavReason::kFmtShort, 1, 0, 0, ""},
      {"input 2 no 'fmt '", good, WavBuilder().header().data("abcd").bytes(),
       "out.wav", plain, WavReason::kFmtMissing, 2, 0, 0, ""},
      {"input 1 no 'data'", WavBuilder().header().fmt(fmtOf(16)).bytes(), good,
       "out.wav", plain, WavReason::kDataMissing, 1, 0, 0, ""},
      {"input 1 IEEE float", wavOf(fmtOf(32, 2, 8000, 3)), good, "out.wav",
       plain, WavReason::kNotPcm, 1, 3, 0, ""},
      {"input 2 24-bit", good, wavOf(fmtOf(24)), "out.wav", plain,
       WavReason::kBits, 2, 24, 0, ""},
      {"input 2 mono", good, wavOf(fmtOf(16, 1)), "out.wav", plain,
       WavReason::kMono, 2, 1, 0, ""},
      {"input 1 of 4 channels, input 2 mono", wavOf(fmtOf(16, 4)),
       wavOf(fmtOf(16, 1)), "out.wav", plain, WavReason::kNotStereo, 1, 4, 0,
       ""},
      {"rates differ", wavOf(fmtOf(16, 2, 44100)), wavOf(fmtOf(16, 2, 48000)),
       "out.wav", plain, WavReason::kRates, 0, 44100, 48000, ""},
      {"sample sizes differ", good, wavOf(fmtOf(8)), "out.wav", plain,
       WavReason::kBitsDiffer, 0, 16, 8, ""},
      {"byte rates differ", good, wavOf(tooFast), "out.wav", plain,
       WavReason::kByteRates, 0, 32000, 32001, ""},
      {"the output is input 2", good, longer, "b.wav", plain,
       WavReason::kOutputIsInput, 0, 0, 0, "@b.wav"},
      {"an empty output name", good, longer, "", plain,
       WavReason::kOutputUnnamed, 0, 0, 0, ""},
      {"the output a folder", good, longer, "dir", plain,
       WavReason::kOutputOpen, 0, 0, 0, "@dir"},
      {"input 1 ends inside its data", cut, good, "out.wav", plain,
       WavReason::kInputCut, 1, 0, 0, ""},
      {"input 2 ends inside its data (merged first)", good, cut, "out.wav",
       plain, WavReason::kInputCut, 2, 0, 0, ""},
      {"--any-pcm: input 1 12-bit", wavOf(fmtOf(12)), good, "out.wav", any,
       WavReason::kIntBits, 1, 12, 0, ""},
      {"--any-pcm: input 2 a 16-bit float", good, wavOf(fmtOf(16, 2, 8000, 3)),
       "out.wav", any, WavReason::kFloatBits, 2, 16, 0, ""},
      {"--any-pcm: input 1 ADPCM", wavOf(fmtOf(4, 2, 8000, 2)), good, "out.wav",
       any, WavReason::kNotPcm, 1, 2, 0, ""},
      {"--any-pcm: input 2 extensible ADPCM", good, extensibleWav(16, 2),
       "out.wav", any, WavReason::kSubFormat, 2, 0, 0, ""},
      {"--any-pcm: input 1 more valid bits than bits", extensibleWav(20, 1),
       good, "out.wav", any, WavReason::kValidBits, 1, 20, 16, ""},
      {"--any-pcm: input 1 extensible in 16 bytes",
       wavOf(fmtOf(16, 2, 8000, 0xFFFE)), good, "out.wav", any,
       WavReason::kFmtShort, 1, 0, 0, ""},
      {"--any-pcm: input 2 RF64 without ds64", good, rf64NoDs64, "out.wav", any,
       WavReason::kDs64Missing, 2, 0, 0, ""},
      {"--any-pcm: input 2 of 3 channels", good, wavOf(fmtOf(16, 3)), "out.wav",
       any, WavReason::kChannels, 2, 3, 0, ""},
      {"--any-pcm: rates more than 256 times apart", wavOf(fmtOf(24, 1, 22050)),
       wavOf(fmtOf(16, 2, 86)), "out.wav", any, WavReason::kRateRange, 0, 22050,
       86, "256"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The folder is emptied and made again for every case, so an out.wav or a "dir" folder left by
    // an earlier case cannot change the next one's outcome.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // Only the output-folder case needs its output name to already exist as a folder.
    if (c.out == "dir") std::filesystem::create_directory(dir_ / "dir");
    // ASSERT rather than EXPECT: a run that does not refuse would leave a record from some other
    // run, and the checks below would mislead.
    ASSERT_EQ(-1, run(c));
    const WavReasonRecord& r = wavReasonGet();
    // Both sides are cast to int so that a mismatch prints as a number.
    EXPECT_EQ(static_cast<int>(r.reason), static_cast<int>(c.reason));
    EXPECT_EQ(r.input, c.input);
    EXPECT_EQ(r.a, c.a);
    EXPECT_EQ(r.b, c.b);
    // A leading "@" means the expected text is a full path in the test's folder, known only at run
    // time; `rfind('@', 0) == 0` checks that the text starts with "@".
    const std::string text =
        c.text.rfind('@', 0) == 0 ? path(c.text.substr(1)) : c.text;
    EXPECT_EQ(r.text, text);
  }
}

#ifdef __linux__
// A full disk: the header cannot be written.
TEST_F(WavReasonTest, AFullDiskIsTheOutputsFault) {
  // Only the two inputs are used here; the longer one comes first, and the output is given
  // directly as /dev/full.
  const ReasonCase c{"",
                     wavOf(fmtOf(16), 300),
                     wavOf(fmtOf(16), 100),
                     "",
                     {},
                     WavReason::kNone,
                     0,
                     0,
                     0,
                     ""};
  const std::string a = place("a.wav", c.in1);
  const std::string b = place("b.wav", c.in2);
  captureStdoutStart();
  captureStderrStart();
  // On Linux, /dev/full opens but every write to it fails with "no space left", so the run gets
  // past the inputs and fails on writing the header.
  EXPECT_EQ(-1, wavMergeRun(a.c_str(), b.c_str(), "/dev/full", WavOptions{}));
  capturedStdout();
  capturedStderr();
  EXPECT_EQ(static_cast<int>(wavReasonGet().reason),
            static_cast<int>(WavReason::kOutputWrite));
}
#endif

// A merge that goes through leaves no reason from a run before it.
TEST_F(WavReasonTest, ASuccessClearsTheLastReason) {
  // A reason is recorded first, so that only a successful run's clearing can make it kNone.
  wavReasonSet(WavReason::kRates, 0, 1, 2);
  const ReasonCase c{"",
                     wavOf(fmtOf(16), 300),
                     wavOf(fmtOf(16), 100),
                     "out.wav",
                     WavOptions{},
                     WavReason::kNone,
                     0,
                     0,
                     0,
                     ""};
  EXPECT_EQ(0, run(c));
  EXPECT_EQ(static_cast<int>(wavReasonGet().reason),
            static_cast<int>(WavReason::kNone));
  // With no reason recorded, the English line is empty.
  EXPECT_EQ(wavReasonText(wavReasonGet(), WavLang::kEnglish), "");
}

// The lines as a person reads them, written out here.
TEST(WavReasonTextTest, LinesInBothLanguages) {
  // A record as the merge leaves it (reason, input, the two figures, text) and the exact English
  // and Japanese lines it must give.
  struct Line {
    WavReasonRecord record;
    const char* en;
    const char* ja;
  };
  // Figures are written grouped by thousands ("44,100"); kPlainMisses carries a rate in the top 32
  // bits of `a` or `b` and other traits in the low bits, so 8000ull << 32 alone reads "at 8,000
  // Hz"; kAlignShort's figures are milliseconds, 3250 and 5000 reading "3.2 s" and "5 s".
  const Line lines[] = {
      {{WavReason::kRates, 0, 44100, 48000, ""},
       "Input 1 is at 44,100 Hz and input 2 at 48,000 Hz; resample one first.",
       u8"入力 1 のサンプリング周波数は 44,100 Hz、入力 2 は 48,000 Hz です。"
       u8"どちらかをリサンプリングしてから合成してください。"},
      // What only --any-pcm takes, of one input and of both.
      {{WavReason::kPlainMisses, 0, 0, 0x81, ""},
       "Input 2 is 24-bit, in the extensible form (0xFFFE) that sox and "
       "ffmpeg write.",
       u8"入力 2 は 24 ビット・sox や ffmpeg が書く拡張形式 (0xFFFE) です。"},
      {{WavReason::kPlainMisses, 0, 0x84, 0x10, ""},
       "Input 1 is 32-bit float, in the extensible form (0xFFFE) that sox "
       "and ffmpeg write; input 2 is mono.",
       u8"入力 1 は 32 ビット浮動小数点・sox や ffmpeg が書く拡張形式 "
       u8"(0xFFFE)、入力 2 はモノラルです。"},
      // Two rates, said of each file, alone and with what else it is.
      {{WavReason::kPlainMisses, 0, 8000ull << 32, 11025ull << 32, ""},
       "Input 1 is at 8,000 Hz; input 2 is at 11,025 Hz.",
       u8"入力 1 は 8,000 Hz、入力 2 は 11,025 Hz です。"},
      {{WavReason::kPlainMisses, 0, 0x81 | 44100ull << 32, 0x10 | 48000ull << 32,
        ""},
       "Input 1 is 24-bit, in the extensible form (0xFFFE) that sox and "
       "ffmpeg write, at 44,100 Hz; input 2 is mono, at 48,000 Hz.",
       u8"入力 1 は 24 ビット・sox や ffmpeg が書く拡張形式 (0xFFFE)・44,100 "
       u8"Hz、入力 2 はモノラル・48,000 Hz です。"},
      {{WavReason::kPlainMisses, 0, 0x2a, 0x48, ""},
       "Input 1 is 32-bit integer, 64-bit float, in the RF64 form; input 2 "
       "is 64-bit float, in the BW64 form.",
       u8"入力 1 は 32 ビット整数・64 ビット浮動小数点・RF64 形式、入力 2 は "
       u8"64 ビット浮動小数点・BW64 形式です。"},
      {{WavReason::kBits, 1, 24, 0, ""},
       "Input 1 is 24-bit; duvox merges 8- and 16-bit files: convert it to "
       "16-bit first.",
       u8"入力 1 は 24 ビットです。duvox が合成するのは 8 ビットと 16 "
       u8"ビットのファイルです。16 ビットに変換してから合成してください。"},
      {{WavReason::kNotWav, 2, 0, 0, ""},
       "Input 2 is not a WAV file.",
       u8"入力 2 はWAVファイルではありません。"},
      {{WavReason::kNotPcm, 1, 3, 0, ""},
       "Input 1 is in format 0x0003, not PCM (0x0001); convert it to PCM "
       "first.",
       u8"入力 1 の形式は 0x0003 で、PCM (0x0001) ではありません。"
       u8"PCMに変換してから合成してください。"},
      {{WavReason::kNotRiff, 2, 0, 0, "RIFX"},
       "Input 2 is a WAV file of the RIFX kind; duvox reads RIFF WAV files.",
       u8"入力 2 は RIFX 形式のWAVファイルです。duvox が読むのは RIFF "
       u8"形式のWAVファイルです。"},
      {{WavReason::kByteRates, 0, 1411200, 1411201, ""},
       "The byte rates differ: 1,411,200 and 1,411,201 bytes/sec, though the "
       "rates and sample sizes agree: one file's header is wrong.",
       u8"バイト数 / 秒が違います: 1,411,200 と 1,411,201。"
       u8"周波数とビット数は同じなので、どちらかのヘッダーが誤っています。"},
      {{WavReason::kOutputIsInput, 0, 0, 0, u8"録音.wav"},
       u8"The output name \"録音.wav\" is an input's; choose another name.",
       u8"出力ファイル名「録音.wav」は入力ファイルの名前です。"
       u8"別の名前にしてください。"},
      {{WavReason::kMono, 2, 1, 0, ""},
       "Input 2 is mono; duvox merges stereo files.",
       u8"入力 2 はモノラルです。duvox が合成するのはステレオのファイルです。"},
      {{WavReason::kRateRange, 0, 1000, 384000, "256"},
       "The rates are too far apart to convert: 1,000 and 384,000 Hz; duvox "
       "converts between rates up to 256 times apart. Resample one first.",
       u8"サンプリング周波数が離れすぎています: 1,000 Hz と 384,000 Hz。"
       u8"duvox が変換できるのは 256 倍までです。"
       u8"どちらかをリサンプリングしてから合成してください。"},
      {{WavReason::kAlignShort, 2, 3250, 5000, ""},
       "Input 2 lasts only 3.2 s; aligning by sound needs 5 s or more. If "
       "you know where it belongs, give the offset in seconds.",
       u8"入力 2 は 3.2 秒しかありません。音で位置を合わせるには 5 "
       u8"秒以上必要です。位置が分かっていれば、ずらす秒数を指定してください。"},
      {{WavReason::kAlignRate, 1, 800, 1000, ""},
       "Input 1 is sampled at 800 Hz; aligning by sound needs 1,000 Hz or "
       "more. If you know where it belongs, give the offset in seconds.",
       u8"入力 1 のサンプリング周波数は 800 Hz です。音で位置を合わせるには "
       u8"1,000 Hz 以上必要です。位置が分かっていれば、ずらす秒数を指定してください。"},
  };
  for (const Line& line : lines) {
    // The English line labels a failing entry, since the records alone look much alike.
    SCOPED_TRACE(line.en);
    EXPECT_EQ(wavReasonText(line.record, WavLang::kEnglish), line.en);
    EXPECT_EQ(wavReasonText(line.record, WavLang::kJapanese), line.ja);
  }
}

// What a merge of two rates did, as the page says it.
TEST(WavReasonTextTest, RateNoteInBothLanguages) {
  // The arguments are the converted input's number, its rate, then the rate it was converted to.
  EXPECT_EQ(wavRateNoteText(2, 44100, 48000, WavLang::kEnglish),
            "Input 2 was converted from 44,100 to 48,000 Hz (very high "
            "quality, linear phase).");
  EXPECT_EQ(wavRateNoteText(1, 192000, 8000, WavLang::kJapanese),
            u8"入力 1 を 192,000 Hz から 8,000 Hz へ変換しました "
            u8"(超高品質, 直線位相)。");
}

// What the alignment by sound found, as the page says it: which way the
// shorter stands and which way its clock runs, by words, the figures
// without their sign, the frames grouped by thousands.
TEST(WavReasonTextTest, AlignNoteInBothLanguages) {
  // The arguments are the shorter's number, the longer's number, the offset in seconds and in
  // frames, the drift in ppm, the agreeing windows, all windows and the residual; a negative
  // offset reads "before" and a positive drift "faster", both without a sign.
  EXPECT_EQ(wavAlignNoteText(2, 1, -1.249958, -59998, 30.011, 48, 48, 0.07,
                             WavLang::kEnglish),
            "Aligned by sound: input 2 starts 1.249958 s (59,998 frames) "
            "before input 1, and its clock runs 30.011 ppm faster than input "
            "1's. Confidence: 48 of 48 windows agree to within one sample "
            "(residual 0.07 samples).");
  // A positive offset reads "after" and a negative drift "slower"; seconds show six decimals, ppm
  // three, and the residual two, so 0.123 reads 0.12.
  EXPECT_EQ(wavAlignNoteText(1, 2, 5.0, 240000, -199.5, 40, 48, 0.123,
                             WavLang::kEnglish),
            "Aligned by sound: input 1 starts 5.000000 s (240,000 frames) "
            "after input 2, and its clock runs 199.500 ppm slower than input "
            "2's. Confidence: 40 of 48 windows agree to within one sample "
            "(residual 0.12 samples).");
  EXPECT_EQ(wavAlignNoteText(2, 1, -1.249958, -59998, 30.011, 48, 48, 0.07,
                             WavLang::kJapanese),
            u8"音で位置を合わせました: 入力 2 は入力 1 の 1.249958 秒 "
            u8"(59,998 フレーム) 前に始まり、時計は入力 1 より 30.011 ppm "
            u8"速く進んでいます。確かさ: 48 / 48 区間が 1 サンプル以内で一致 "
            u8"(残差 0.07 サンプル)。");
  // A zero residual still shows two decimals, as 0.00.
  EXPECT_EQ(wavAlignNoteText(1, 2, 0.5, 22050, -0.25, 16, 16, 0.0,
                             WavLang::kJapanese),
            u8"音で位置を合わせました: 入力 1 は入力 2 の 0.500000 秒 "
            u8"(22,050 フレーム) 後に始まり、時計は入力 2 より 0.250 ppm "
            u8"遅く進んでいます。確かさ: 16 / 16 区間が 1 サンプル以内で一致 "
            u8"(残差 0.00 サンプル)。");
}

// Every reason has a line in each language: English in ASCII, Japanese
// with Japanese in it, each naming the input it concerns.
TEST(WavReasonTextTest, EveryReasonHasBothLines) {
  // Walks every code from kOther to kAlignRate, so a reason whose code lies outside that span is
  // not checked here.
  for (int code = static_cast<int>(WavReason::kOther);
       code <= static_cast<int>(WavReason::kAlignRate); ++code) {
    SCOPED_TRACE(code);
    // Every figure and the name are filled, so a line that uses any of them has something to put
    // in.
    const WavReasonRecord r{static_cast<WavReason>(code), 2, 7, 9, "x.wav"};
    const std::string en = wavReasonText(r, WavLang::kEnglish);
    const std::string ja = wavReasonText(r, WavLang::kJapanese);
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(ja.empty());
    EXPECT_NE(en, ja);
    // Each byte must be below 0x80, that is, the English line is plain ASCII.
    for (const char ch : en) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u);
    // 0xE3 is the UTF-8 lead byte of the three-byte sequences that hold hiragana and katakana.
    EXPECT_NE(ja.find("\xe3"), std::string::npos);  // kana
    // A line about one input must begin by naming input 2 in both languages or in neither.
    const bool aboutInput = en.rfind("Input 2 ", 0) == 0;
    EXPECT_EQ(aboutInput, ja.rfind(u8"入力 2 ", 0) == 0);
  }
}

}  // namespace
