// --any-pcm as a user sees it: the command line, the report lines that
// only the mode writes, every refusal, the merge of inputs that differ in
// sample format and channels, and that the mode changes nothing for a pair
// the tool takes without it. The output's samples are built here, sample
// by sample, from the rule: left the longer input's first channel, right
// the shorter's first channel, then the longer's second or silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/cliRun.h"
#include "support/reportText.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

namespace {

// The lines an extensible "fmt " chunk adds to the six.
std::string extensibleLines(unsigned validBits, const char* mask,
                            unsigned subFormat) {
  return "           有効ビット数: " + std::to_string(validBits) +
         " [bits/sample]\n" + "       チャンネルマスク: 0x" + mask + "\n" +
         "       サブフォーマット: " + std::to_string(subFormat) +
         " (1 = PCM, 3 = IEEE float)\n";
}

class CliAnyPcmTest : public TempDirTest {
 protected:
  CliResult run(const std::vector<std::string>& args) {
    return cliRun(args, dir_.string());
  }
};

TEST_F(CliAnyPcmTest, CommandLine) {
  fileWrite(path("a.wav"), stereoWav(1, 16, 4));
  fileWrite(path("--any-pcm"), stereoWav(2, 16, 2));
  const std::string options =
      "\nオプション (三つのファイル名の前に):\n"
      "  --any-pcm        24/32ビット整数, 32/64ビット浮動小数点, モノラル, "
      "RF64 のファイルも合成します\n"
      "  --align          短い方の録音の位置と時計のずれを, "
      "二つに共通の音から求めて合わせます\n"
      "  --offset=秒      短い方の録音を, 長い方の始めからこの秒数 (負も可) "
      "の位置に置きます\n"
      "  --drift=ppm      短い方の録音の時計が速い分 (ppm, 負も可) "
      "を補正します\n"
      "  --help           この説明を表示します\n"
      "  --version        バージョンを表示します\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, sjis(std::string(kUsageText) + options), ""},
      {{"--version"},
       0,
       std::string("duvox ") + DUVOX_EXPECT_VERSION + "\n",
       ""},
      // Anything else that is not three names: the usage text, as ever.
      {{"--help", "a.wav"}, kExitFailure, "", sjis(kUsageText)},
      {{"--versions"}, kExitFailure, "", sjis(kUsageText)},
      {{"--any-pcm"}, kExitFailure, "", sjis(kUsageText)},
      {{"--stereo", "a.wav", "a.wav", "o.wav"},
       kExitFailure,
       "",
       sjis(kUsageText)},
      {{"--any-pcm", "--any-pcm", "a.wav", "a.wav", "o.wav"},
       kExitFailure,
       "",
       sjis(kUsageText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " and " + std::to_string(c.args.size() - 1) +
                 " more");
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(exists("o.wav"));
  }

  // Three names are three files, whatever they begin with.
  const CliResult r = run({"--any-pcm", "a.wav", "o.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sjis(canonicalReport("--any-pcm", TestFmt{}, 8).out +
                        canonicalReport("a.wav", TestFmt{}, 16).out +
                        mergedText("--any-pcm", "a.wav", "o.wav")));
  EXPECT_EQ(fileRead(path("o.wav")).size(), 44u + 16u);
}

// For every pair the tool takes without the option, the option changes no
// byte: texts, exit status, output. Partial frames and ties included, where
// the longer input is the one with more data bytes.
TEST_F(CliAnyPcmTest, PlainPairsAreUnchanged) {
  const struct {
    std::uint16_t bits;
    std::uint32_t first, second;  // data bytes
  } cases[] = {
      {16, 400, 1000}, {16, 403, 401}, {16, 401, 403},
      {8, 10, 10},     {8, 7, 30},     {16, 0, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit " + std::to_string(c.first) +
                 " + " + std::to_string(c.second));
    for (const auto& [name, tag, size] :
         {std::tuple{"a.wav", 1, c.first}, std::tuple{"b.wav", 2, c.second}}) {
      const std::uint32_t frame = c.bits / 4u;
      std::string samples = testSamples(tag, c.bits, size / frame + 1);
      samples.resize(size);
      TestFmt f;
      f.bits = c.bits;
      WavBuilder().header().fmt(f).data(samples).write(path(name));
    }
    // One output name for both runs: the closing line names it.
    const CliResult plain = run({"a.wav", "b.wav", "out.wav"});
    const bool plainWrote = exists("out.wav");
    const std::string plainBytes = plainWrote ? fileRead(path("out.wav")) : "";
    std::filesystem::remove(fsPath(path("out.wav")));
    const CliResult any = run({"--any-pcm", "a.wav", "b.wav", "out.wav"});
    EXPECT_EQ(any.status, plain.status);
    EXPECT_EQ(any.out, plain.out);
    EXPECT_EQ(any.err, plain.err);
    EXPECT_EQ(exists("out.wav"), plainWrote);
    if (plainWrote) {
      EXPECT_TRUE(fileRead(path("out.wav")) == plainBytes);
    }
    std::filesystem::remove(fsPath(path("out.wav")));
  }
}

// A mono 16-bit recording, longer, with an extensible 24-bit stereo one:
// the whole report and the output, byte for byte.
TEST_F(CliAnyPcmTest, MonoWithExtensibleStereo) {
  TestFmt mono;
  mono.channels = 1;
  mono.rate = 48000;
  const std::string monoData = intSamples(1, 16, 1, 6);
  WavBuilder().header().fmt(mono).data(monoData).write(path("voice.wav"));

  TestFmt ext;
  ext.tag = 0xFFFE;
  ext.rate = 48000;
  ext.bits = 24;
  const std::string extData = intSamples(2, 24, 2, 4);
  WavBuilder()
      .header()
      .chunk("fmt ", extensibleBody(ext, 24, 3, guidOf(1)))
      .chunk("fact", le32(4))
      .data(extData)
      .write(path("music.wav"));

  const CliResult r = run({"--any-pcm", "voice.wav", "music.wav", "out.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sjis(fileNameText("voice.wav") + fmtLinesText(mono) +
                        playTimeText(12.0 / 96000) + fileNameText("music.wav") +
                        fmtLinesText(ext) + extensibleLines(24, "00000003", 1) +
                        chunkText("fact", 4) + playTimeText(24.0 / 288000) +
                        "\n変換:\n"
                        "  [voice.wav] 16ビット整数 → 24ビット整数\n"
                        "  [voice.wav] モノラル: 右チャンネルは [music.wav] "
                        "の終わりから無音\n" +
                        mergedText("voice.wav", "music.wav", "out.wav")));
  EXPECT_EQ(r.err, sjis(fmtLengthText(16) + dataLengthText(12) +
                        fmtLengthText(40) + dataLengthText(24)));

  // Left: the mono samples shifted up by 8 bits; right: the stereo input's
  // left samples for 4 frames, then silence.
  std::string want;
  for (std::uint32_t i = 0; i < 6; ++i) {
    want += '\0' + monoData.substr(2 * i, 2);
    want += i < 4 ? extData.substr(6 * i, 3) : std::string(3, '\0');
  }
  const std::string header = "RIFF" + le32(80 - 8 + 36) + "WAVE" + "fmt " +
                             le32(40) + le16(0xFFFE) + le16(2) + le32(48000) +
                             le32(288000) + le16(6) + le16(24) + le16(22) +
                             le16(24) + le32(3) + guidOf(1) + "fact" + le32(4) +
                             le32(6) + "data" + le32(36);
  EXPECT_TRUE(fileRead(path("out.wav")) == header + want);
}

// 8-bit unsigned against 32-bit float, the float input longer and stereo:
// the bytes become signed values over 128 in 32-bit floats.
TEST_F(CliAnyPcmTest, EightBitWithFloat) {
  TestFmt u8;
  u8.bits = 8;
  const std::string u8Data = intSamples(3, 8, 2, 3);
  WavBuilder().header().fmt(u8).data(u8Data).write(path("a.wav"));
  TestFmt f32;
  f32.tag = 3;
  f32.bits = 32;
  std::string f32Data;
  for (int i = 0; i < 5 * 2; ++i) f32Data += floatBytes(0.25 * (i - 4), 4);
  WavBuilder().header().fmt(f32).data(f32Data).write(path("b.wav"));

  const CliResult r = run({"--any-pcm", "a.wav", "b.wav", "out.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            sjis(fileNameText("a.wav") + fmtLinesText(u8) +
                 playTimeText(6.0 / 16000) + fileNameText("b.wav") +
                 fmtLinesText(f32) + playTimeText(40.0 / 64000) +
                 "\n変換:\n  [a.wav] 8ビット整数 → 32ビット浮動小数点\n" +
                 mergedText("a.wav", "b.wav", "out.wav")));
  std::string want;
  for (std::uint32_t i = 0; i < 5; ++i) {
    want += f32Data.substr(8 * i, 4);
    want +=
        i < 3
            ? floatBytes(
                  (static_cast<unsigned char>(u8Data[2 * i]) - 128) / 128.0, 4)
            : f32Data.substr(8 * i + 4, 4);
  }
  const std::string header = "RIFF" + le32(58 - 8 + 40) + "WAVE" + "fmt " +
                             le32(18) + le16(3) + le16(2) + le32(8000) +
                             le32(64000) + le16(8) + le16(32) + le16(0) +
                             "fact" + le32(4) + le32(5) + "data" + le32(40);
  EXPECT_TRUE(fileRead(path("out.wav")) == header + want);
}

// An RF64 input: its sizes come from "ds64", reported on their own lines.
TEST_F(CliAnyPcmTest, Rf64Input) {
  TestFmt f;
  const std::string samples = testSamples(1, 16, 3);
  const std::string rf64 = "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" +
                           le32(28) + le64(4 + 36 + 24 + 12) + le64(12) +
                           le64(3) + le32(0) + "fmt " + le32(16) + fmtBody(f) +
                           "data" + le32(0xFFFFFFFFu) + samples;
  fileWrite(path("big.wav"), rf64);
  fileWrite(path("b.wav"), stereoWav(2, 16, 1));

  const CliResult plain = run({"big.wav", "b.wav", "out.wav"});
  EXPECT_EQ(plain.status, kExitFailure);
  EXPECT_EQ(plain.err, sjis("'RIFF' フォーマットでない.\n"));

  const CliResult r = run({"--any-pcm", "big.wav", "b.wav", "out.wav"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, sjis(fileNameText("big.wav") + chunkText("ds64", 28) +
                        "      RIFFの長さ (ds64): 76 [bytes]\n"
                        "      dataの長さ (ds64): 12 [bytes]\n"
                        "      サンプル数 (ds64): 3\n" +
                        fmtLinesText(f) + playTimeText(12.0 / 32000) +
                        canonicalReport("b.wav", f, 4).out +
                        mergedText("big.wav", "b.wav", "out.wav")));
  EXPECT_EQ(r.err, sjis(fmtLengthText(16) + dataLengthText(0xFFFFFFFFu) +
                        " \"data\" の長さ (ds64): 12 [bytes]\n" +
                        canonicalReport("b.wav", f, 4).err));
  // Two stereo 16-bit inputs: the plain copy and header.
  const std::string out = fileRead(path("out.wav"));
  EXPECT_EQ(out.substr(0, 4), "RIFF");
  EXPECT_TRUE(out.substr(44) == mergeModel(samples, testSamples(2, 16, 1), 16));
}

// A converting merge whose input ends inside its data chunk: the texts of
// a merge that fails, exit status -1, and an output that keeps its header
// and every whole frame before the first that could not be read, converted.
TEST_F(CliAnyPcmTest, InputCutShort) {
  TestFmt ext;
  ext.tag = 0xFFFE;
  ext.bits = 24;
  TestFmt mono;
  mono.channels = 1;
  const struct {
    const char* name;
    std::uint32_t longDeclared, longHeld;    // frames of the 24-bit stereo
    std::uint32_t shortDeclared, shortHeld;  // frames of the 16-bit mono
    std::uint32_t written;
  } cases[] = {
      {"the longer input cut", 40, 25, 10, 10, 25},
      {"the shorter input cut", 40, 40, 30, 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string longData = intSamples(1, 24, 2, c.longHeld);
    const std::string shortData = intSamples(2, 16, 1, c.shortHeld);
    WavBuilder()
        .header()
        .chunk("fmt ", extensibleBody(ext, 24, 3, guidOf(1)))
        .chunkDeclared("data", 6 * c.longDeclared, longData)
        .write(path("a.wav"));
    WavBuilder()
        .header()
        .fmt(mono)
        .chunkDeclared("data", 2 * c.shortDeclared, shortData)
        .write(path("b.wav"));
    std::filesystem::remove(fsPath(path("out.wav")));

    const CliResult r = run({"--any-pcm", "b.wav", "a.wav", "out.wav"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.out, sjis(fileNameText("b.wav") + fmtLinesText(mono) +
                          playTimeText(2.0 * c.shortDeclared / 16000) +
                          fileNameText("a.wav") + fmtLinesText(ext) +
                          extensibleLines(24, "00000003", 1) +
                          playTimeText(6.0 * c.longDeclared / 48000) +
                          "\n変換:\n  [b.wav] 16ビット整数 → 24ビット整数\n"));
    EXPECT_EQ(r.err,
              sjis(fmtLengthText(16) + dataLengthText(2 * c.shortDeclared) +
                   fmtLengthText(40) + dataLengthText(6 * c.longDeclared) +
                   "wavDataWriteでエラー発生.\n"));
    const std::string header =
        "RIFF" + le32(72 + 6 * c.longDeclared) + "WAVE" + "fmt " + le32(40) +
        le16(0xFFFE) + le16(2) + le32(8000) + le32(48000) + le16(6) + le16(24) +
        le16(22) + le16(24) + le32(3) + guidOf(1) + "fact" + le32(4) +
        le32(c.longDeclared) + "data" + le32(6 * c.longDeclared);
    const std::string frames =
        anyPcmModel(longData.substr(0, 6 * c.written), {24, false}, 2,
                    shortData, {16, false}, 1, {24, false});
    EXPECT_TRUE(fileRead(path("out.wav")) == header + frames);
  }
}

// Every refusal: what is wrong, what would help, exit status -1, no output.
TEST_F(CliAnyPcmTest, Refusals) {
  const std::string hint =
      "無圧縮PCM (8/16/24/32ビット整数, 32/64ビット浮動小数点) "
      "に変換してから合成してください.\n";
  TestFmt mp3;
  mp3.tag = 0x55;
  TestFmt int12;
  int12.bits = 12;
  TestFmt float16;
  float16.tag = 3;
  float16.bits = 16;
  TestFmt ext;
  ext.tag = 0xFFFE;
  const std::string adpcmGuid = guidOf(2);
  std::string oddGuid = guidOf(1);
  oddGuid[15] = '\x72';
  const std::string data = testSamples(1, 16, 2);
  const std::string good = stereoWav(2, 16, 2);
  const struct {
    const char* name;
    std::string file;
    std::string out;  // after the file name
    std::string err;  // after the "fmt " length
  } cases[] = {
      {"compressed", WavBuilder().header().fmt(mp3).data(data).bytes(),
       fmtLinesText(mp3),
       fmtLengthText(16) +
           "\nこのプログラムは無圧縮PCMのみを対象とします.\n"
           "このwavファイルの形式は 0055 です．\n" +
           hint},
      {"12-bit integers", WavBuilder().header().fmt(int12).data(data).bytes(),
       fmtLinesText(int12),
       fmtLengthText(16) +
           "\nこのプログラムは8/16/24/32ビットの整数PCMを対象とします\n"
           "このwavファイルの bits/secは 12 です．\n" +
           hint},
      {"16-bit floats", WavBuilder().header().fmt(float16).data(data).bytes(),
       fmtLinesText(float16),
       fmtLengthText(16) +
           "\nこのプログラムは32/64ビットの浮動小数点を対象とします\n"
           "このwavファイルの bits/secは 16 です．\n" +
           hint},
      {"another sub-format",
       WavBuilder()
           .header()
           .chunk("fmt ", extensibleBody(ext, 16, 3, adpcmGuid))
           .data(data)
           .bytes(),
       fmtLinesText(ext) + extensibleLines(16, "00000003", 2),
       fmtLengthText(40) +
           "\nこのプログラムは無圧縮PCMのみを対象とします.\n"
           "このwavファイルのサブフォーマットは "
           "00000002-0000-0010-8000-00AA00389B71 です．\n" +
           hint},
      {"a GUID of no known family",
       WavBuilder()
           .header()
           .chunk("fmt ", extensibleBody(ext, 16, 0, oddGuid))
           .data(data)
           .bytes(),
       fmtLinesText(ext) + extensibleLines(16, "00000000", 1),
       fmtLengthText(40) +
           "\nこのプログラムは無圧縮PCMのみを対象とします.\n"
           "このwavファイルのサブフォーマットは "
           "00000001-0000-0010-8000-00AA00389B72 です．\n" +
           hint},
      {"more valid bits than the container",
       WavBuilder()
           .header()
           .chunk("fmt ", extensibleBody(ext, 20, 3, guidOf(1)))
           .data(data)
           .bytes(),
       fmtLinesText(ext) + extensibleLines(20, "00000003", 1),
       fmtLengthText(40) + "\n有効ビット数 20 がビット数 16 を超えています.\n"},
      {"extensible cut short",
       WavBuilder()
           .header()
           .chunk("fmt ", fmtBody(ext) + le16(0))
           .data(data)
           .bytes(),
       fmtLinesText(ext), fmtLengthText(18) + "'fmt ' チャンクが短い.\n"},
      {"RF64 without ds64",
       "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "fmt " + le32(16) +
           fmtBody(TestFmt{}) + "data" + le32(0xFFFFFFFFu) + data,
       fmtLinesText(TestFmt{}),
       fmtLengthText(16) + dataLengthText(0xFFFFFFFFu) +
           "'ds64' チャンクが無い.\n"},
  };
  fileWrite(path("good.wav"), good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fileWrite(path("bad.wav"), c.file);
    const CliResult r = run({"--any-pcm", "bad.wav", "good.wav", "out.wav"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.out, sjis(fileNameText("bad.wav") + c.out));
    EXPECT_EQ(r.err, sjis(c.err));
    EXPECT_FALSE(exists("out.wav"));
  }
}

// Refusals of the pair, after both inputs are reported in full.
TEST_F(CliAnyPcmTest, PairRefusals) {
  TestFmt three;
  three.channels = 3;
  TestFmt rate;
  rate.rate = 44100;
  TestFmt slow;
  slow.rate = 172;  // 44100 / 172 = 256.4: further apart than 256 times
  const std::string data = testSamples(1, 16, 6);
  fileWrite(path("three.wav"),
            WavBuilder().header().fmt(three).data(data).bytes());
  fileWrite(path("cd.wav"), WavBuilder().header().fmt(rate).data(data).bytes());
  fileWrite(path("slow.wav"),
            WavBuilder().header().fmt(slow).data(data).bytes());
  fileWrite(path("good.wav"), stereoWav(2, 16, 2));
  const struct {
    std::vector<std::string> args;
    std::string err;  // after both reports
  } cases[] = {
      {{"good.wav", "three.wav"},
       "\n[three.wav] のチャンネル数は 3 です. "
       "モノラルかステレオに変換してから合成してください.\n"},
      {{"cd.wav", "slow.wav"},
       "サンプリング周波数 44100 [Hz] と 172 [Hz] "
       "は離れすぎていて変換できません "
       "(256 倍まで). どちらかをリサンプリングしてから合成してください.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const CliResult r = run({"--any-pcm", c.args[0], c.args[1], "out.wav"});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.err.substr(r.err.size() - sjis(c.err).size()), sjis(c.err));
    EXPECT_NE(r.out.find(sjis("\n 時間=")), r.out.rfind(sjis("\n 時間=")));
    EXPECT_FALSE(exists("out.wav"));
  }
}

}  // namespace
