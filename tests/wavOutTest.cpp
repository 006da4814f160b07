// The merge's parts called directly: the pair check and the plan it makes,
// the header bytes, the copy loop at its block edges (plain and converting
// pairs), and the failures that a user cannot easily cause.
#include "wavout/wavOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/cliRun.h"
#include "support/testDir.h"
#include "support/testSignal.h"
#include "support/wavBuilder.h"
#include "wavalign/wavAlign.h"
#include "wavrate/wavRate.h"

namespace {

// What the copy's blocks hold before each copy of these tests (rather than
// the zeros they start with): a byte that is no format's silence, so that
// a frame no stage wrote shows.
constexpr unsigned char kPoison = 0xA5;

WavInfo stereoInfo(std::uint16_t bits, std::uint32_t rate,
                   std::uint32_t dataSize) {
  WavInfo info;
  info.channels = 2;
  info.bitsPerSample = bits;
  info.sampleRate = rate;
  info.byteRate = rate * 2 * (bits / 8u);
  info.dataSize = dataSize;
  info.dataOffset = 44;
  return info;
}

// The input `name` numbered `number` with `info` built by hand, its frames
// worked out as the inspection does once it has the other fields.
WavInput inputOf(const char* name, int number, WavInfo info) {
  wavInfoFramesSet(&info);
  return WavInput{name, number, info};
}

// The plan of `first` and `second`, as the inputs "a" (1) and "b" (2): the
// pair checked, then its plan made.
WavPlan planOf(const WavInfo& first, const WavInfo& second,
               bool anyPcm = false) {
  WavOptions options;
  options.anyPcm = anyPcm;
  WavPair pair;
  EXPECT_EQ(0, wavPairCheck(inputOf("a", 1, first), inputOf("b", 2, second),
                            options, &pair));
  return wavPlanMake(pair, options);
}

TEST(WavFormatCheck, FirstMismatchIsReportedAndNothingSwaps) {
  const WavInfo base = stereoInfo(16, 8000, 100);
  WavInfo rate = base;
  rate.sampleRate = 11025;
  rate.bitsPerSample = 8;  // also differs; only the rate is reported
  rate.dataSize = 1000;
  WavInfo bits = base;
  bits.bitsPerSample = 8;
  bits.byteRate = 1;
  WavInfo byteRate = base;
  byteRate.byteRate = 31999;
  const struct {
    const char* name;
    WavInfo second;
    std::string err;
  } cases[] = {
      {"rate", rate, "サンプリング周波数が異なると合成できません!\n"},
      {"bits", bits, "サンプルビット数が異なると合成できません!\n"},
      {"byte rate", byteRate, "ビット当たりのバイト数が異なると合成できません!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavPair pair;
    captureStderrStart();
    EXPECT_EQ(-1, wavPairCheck(inputOf("a", 1, base), inputOf("b", 2, c.second),
                               WavOptions{}, &pair));
    const std::string err = capturedStderr();
    if (kCaptureWorks) {
      EXPECT_EQ(err, sjis(c.err));
    }
    // The pair is left as it was.
    EXPECT_EQ(pair.longer.name, nullptr);
    EXPECT_EQ(pair.shorter.name, nullptr);
  }
}

TEST(WavFormatCheck, LongerInputComesFirst) {
  const struct {
    std::uint32_t first, second;
    bool swapped;
  } cases[] = {{100, 100, false}, {101, 100, false}, {100, 101, true},
               {0x7fffffff, 0x80000000u, true},  // compared unsigned
               {0xffffffffu, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " vs " + std::to_string(c.second));
    WavInfo second = stereoInfo(16, 8000, c.second);
    second.dataOffset = 99;
    const WavPlan plan = planOf(stereoInfo(16, 8000, c.first), second);
    EXPECT_STREQ(plan.longer.name, c.swapped ? "b" : "a");
    EXPECT_STREQ(plan.shorter.name, c.swapped ? "a" : "b");
    EXPECT_EQ(plan.longer.number, c.swapped ? 2 : 1);
    EXPECT_EQ(plan.shorter.number, c.swapped ? 1 : 2);
    EXPECT_EQ(plan.longer.info.dataSize, c.swapped ? c.second : c.first);
    EXPECT_EQ(plan.longer.info.dataOffset, c.swapped ? 99 : 44);
  }
}

class WavOutFileTest : public TempDirTest {
 protected:
  std::string headerOf(const WavInfo& first) {
    const std::string name = path("header.wav");
    std::FILE* out = std::fopen(name.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    const WavPlan plan = planOf(first, first);
    EXPECT_EQ(plan.headerSize, wavHeaderWrite(out, plan));
    std::fclose(out);
    return fileRead(name);
  }

  // Writes `first` and `second` as the raw inputs 1.raw and 2.raw, fills
  // the copy's blocks with a poison byte, so that a byte the copy never
  // writes shows, and copies them by `plan` into out.raw. Returns what
  // wavDataWrite returns, and the output's bytes in `got`.
  int poisonedCopy(const std::string& first, const std::string& second,
                   const WavPlan& plan, std::string* got) {
    fileWrite(path("1.raw"), first);
    fileWrite(path("2.raw"), second);
    std::FILE* in1 = std::fopen(path("1.raw").c_str(), "rb");
    std::FILE* in2 = std::fopen(path("2.raw").c_str(), "rb");
    std::FILE* out = std::fopen(path("out.raw").c_str(), "wb");
    int result = -2;
    if (in1 != nullptr && in2 != nullptr && out != nullptr) {
      WavFilePair files{in1, in2};
      wavBlocksFill(kPoison);
      result = wavDataWrite(&files, out, plan);
    } else {
      ADD_FAILURE() << "cannot open the raw files";
    }
    for (std::FILE* f : {in1, in2, out}) {
      if (f != nullptr) std::fclose(f);
    }
    *got = fileRead(path("out.raw"));
    return result;
  }
};

TEST_F(WavOutFileTest, HeaderBytes) {
  WavInfo odd = stereoInfo(16, 44100, 1001);
  odd.byteRate = 7;  // the input's own byte rate is not copied
  const struct {
    const char* name;
    WavInfo info;
    std::string want;
  } cases[] = {
      {"16-bit", stereoInfo(16, 8000, 400),
       "RIFF" + le32(436) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
           le32(8000) + le32(32000) + le16(4) + le16(16) + "data" + le32(400)},
      {"8-bit", stereoInfo(8, 22050, 10),
       "RIFF" + le32(46) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
           le32(22050) + le32(44100) + le16(2) + le16(8) + "data" + le32(10)},
      {"inconsistent byte rate", odd,
       "RIFF" + le32(1037) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
           le32(44100) + le32(176400) + le16(4) + le16(16) + "data" +
           le32(1001)},
      // No room for the RIFF size: the largest value, not a wrapped one.
      {"data near 4 GiB", stereoInfo(16, 8000, 0xfffffff0u),
       "RIFF" + le32(0xffffffffu) + "WAVEfmt " + le32(16) + le16(1) +
           le16(2) + le32(8000) + le32(32000) + le16(4) + le16(16) + "data" +
           le32(0xfffffff0u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(headerOf(c.info), c.want);
  }
}

// The block copy against the one-frame-at-a-time model, with frame counts
// that fall on, just before and just after block edges, and inputs that end
// (short read) at such places.
TEST_F(WavOutFileTest, BlockCopyMatchesFrameModel) {
  constexpr std::uint32_t kBlock16 = 512 * 1024 / 4;  // frames per block
  struct Case {
    std::uint16_t bits;
    std::uint32_t firstFrames, firstHeld;    // declared, actually in file
    std::uint32_t secondFrames, secondHeld;  // declared, actually in file
    std::uint32_t extraBytes;  // data size beyond whole frames (first)
  };
  const Case cases[] = {
      {16, 10, 10, 4, 4, 0},
      {16, 2 * kBlock16 + 5, 2 * kBlock16 + 5, kBlock16 + 3, kBlock16 + 3, 3},
      {16, kBlock16, kBlock16, kBlock16, kBlock16, 0},
      {16, kBlock16 + 1, kBlock16 + 1, 0, 0, 1},
      {8, 2 * (2 * kBlock16) + 7, 2 * (2 * kBlock16) + 7, 2 * kBlock16 - 1,
       2 * kBlock16 - 1, 1},
      // Short reads: first input ends early, then the second.
      {16, kBlock16 + 50, kBlock16 + 10, 100, 100, 0},
      {16, kBlock16 + 50, kBlock16 + 50, kBlock16 + 20, kBlock16 - 7, 0},
      {8, 3 * kBlock16, 2 * kBlock16, 3 * kBlock16, 3 * kBlock16, 0},
      {16, 20, 0, 10, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit " +
                 std::to_string(c.firstFrames) + "/" +
                 std::to_string(c.firstHeld) + " + " +
                 std::to_string(c.secondFrames) + "/" +
                 std::to_string(c.secondHeld));
    const std::uint32_t frameBytes = c.bits / 4u;
    std::string first = testSamples(1, c.bits, c.firstHeld);
    if (c.firstHeld == c.firstFrames) first += std::string(c.extraBytes, 'z');
    // A partial frame after the held ones is never written.
    else first += std::string(frameBytes - 1, 'p');
    const std::string second = testSamples(2, c.bits, c.secondHeld);

    WavInfo info1 =
        stereoInfo(c.bits, 8000, c.firstFrames * frameBytes + c.extraBytes);
    WavInfo info2 = stereoInfo(c.bits, 8000, c.secondFrames * frameBytes);
    info1.dataOffset = 0;
    info2.dataOffset = 0;
    const WavPlan plan = planOf(info1, info2);
    ASSERT_EQ(plan.longer.number, 1);
    std::string got;
    const int result = poisonedCopy(first, second, plan, &got);

    // The model on the frames that are there; a short input stops the
    // output at the first frame that could not be read whole.
    std::uint32_t whole = c.firstHeld;
    if (c.secondHeld < c.secondFrames) whole = std::min(whole, c.secondHeld);
    const bool complete =
        c.firstHeld == c.firstFrames && c.secondHeld == c.secondFrames;
    EXPECT_EQ(result, complete ? 0 : -1);
    const std::string want =
        mergeModel(first.substr(0, std::size_t{whole} * frameBytes),
                   second.substr(0, std::size_t{c.secondHeld} * frameBytes),
                   c.bits);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

// An input that disappears between the inspection and the merge: the output
// keeps its header, the text names the input that could not be reopened.
TEST_F(WavOutFileTest, InputThatCannotBeReopened) {
  fileWrite(path("here.wav"), stereoWav(1, 16, 10));
  const std::string here = path("here.wav");
  const std::string gone = path("gone.wav");
  const struct {
    const char* name;
    std::uint32_t hereSize, goneSize;
  } cases[] = {{"first", 40, 400}, {"second", 40, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavPair pair;
    ASSERT_EQ(0, wavPairCheck(
                     inputOf(here.c_str(), 1, stereoInfo(16, 8000, c.hereSize)),
                     inputOf(gone.c_str(), 2, stereoInfo(16, 8000, c.goneSize)),
                     WavOptions{}, &pair));
    const WavPlan plan = wavPlanMake(pair, WavOptions{});
    const std::string out = path("out.wav");
    captureStderrStart();
    EXPECT_EQ(-1, wavFileWrite(plan, out.c_str()));
    const std::string err = capturedStderr();
    if (kCaptureWorks) {
      EXPECT_EQ(err, sjis(gone + " をオープンできません.\n"));
    }
    const std::string written = fileRead(out);
    EXPECT_EQ(written.size(), 44u);
    EXPECT_EQ(written.substr(40), le32(std::max(c.hereSize, c.goneSize)));
  }
}

}  // namespace

namespace {

WavInfo formatInfo(WavSampleFormat format, std::uint16_t channels,
                   std::uint64_t frames) {
  WavInfo info;
  info.sampleFormat = format;
  info.channels = channels;
  info.sampleRate = 48000;
  info.bitsPerSample = static_cast<std::uint16_t>(8 * wavSampleBytesGet(format));
  info.dataSize = frames * channels * wavSampleBytesGet(format);
  return info;
}

// The one format that holds both inputs, for every pair of formats, both
// ways round: the table the docs show.
TEST(WavOutFormat, CommonFormatTable) {
  using F = WavSampleFormat;
  const F formats[] = {F::kU8, F::kS16, F::kS24, F::kS32, F::kF32, F::kF64};
  // want[row][column]: rows and columns in the order of `formats`.
  const F want[6][6] = {
      {F::kU8, F::kS16, F::kS24, F::kS32, F::kF32, F::kF64},
      {F::kS16, F::kS16, F::kS24, F::kS32, F::kF32, F::kF64},
      {F::kS24, F::kS24, F::kS24, F::kS32, F::kF32, F::kF64},
      {F::kS32, F::kS32, F::kS32, F::kS32, F::kF64, F::kF64},
      {F::kF32, F::kF32, F::kF32, F::kF64, F::kF32, F::kF64},
      {F::kF64, F::kF64, F::kF64, F::kF64, F::kF64, F::kF64},
  };
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(std::to_string(i) + " with " + std::to_string(j));
      // Mono with stereo, so that no pair is plain.
      const WavPlan got = planOf(formatInfo(formats[i], 1, 10),
                                 formatInfo(formats[j], 2, 5), true);
      EXPECT_EQ(got.sampleFormat, want[i][j]);
      EXPECT_FALSE(got.plain);
      EXPECT_EQ(got.frames, 10u);
      EXPECT_EQ(got.dataSize, 10u * 2 * wavSampleBytesGet(want[i][j]));
    }
  }
  // Two stereo inputs of one format of 8 or 16 bits are copied as they are.
  EXPECT_TRUE(
      planOf(formatInfo(F::kS16, 2, 3), formatInfo(F::kS16, 2, 3), true).plain);
  EXPECT_FALSE(
      planOf(formatInfo(F::kS24, 2, 3), formatInfo(F::kS24, 2, 3), true).plain);
}

// RIFF as long as its sizes fit 32 bits, RF64 with a ds64 chunk after.
TEST_F(WavOutFileTest, Rf64HeaderOnceRiffOverflows) {
  using F = WavSampleFormat;
  // 24-bit stereo: a header of 80 bytes, 6 bytes a frame.
  const std::uint64_t fits = (0xFFFFFFFFull - 72) / 6;
  const struct {
    const char* name;
    struct {
      WavInfo first, second;
    } infos;
    std::string want;
  } cases[] = {
      {"24-bit, the last size RIFF holds",
       {formatInfo(F::kS24, 2, fits), formatInfo(F::kS24, 1, 1)},
       "RIFF" + le32(static_cast<std::uint32_t>(72 + fits * 6)) + "WAVE"},
      {"24-bit, one frame more",
       {formatInfo(F::kS24, 2, fits + 1), formatInfo(F::kS24, 1, 1)},
       "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) +
           le64(96 + (fits + 1) * 6) + le64((fits + 1) * 6) +
           le64(fits + 1) + le32(0)},
      {"16-bit stereo pair past 4 GiB",
       {formatInfo(F::kS16, 2, 0x50000000), formatInfo(F::kS16, 2, 1)},
       "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) +
           le64(36 + 36 + 0x140000000ull) + le64(0x140000000ull) +
           le64(0x50000000) + le32(0) + "fmt " + le32(16) + le16(1) +
           le16(2) + le32(48000) + le32(192000) + le16(4) + le16(16) +
           "data" + le32(0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = path("header.wav");
    std::FILE* out = std::fopen(name.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const WavPlan plan = planOf(c.infos.first, c.infos.second, true);
    const std::int64_t end = wavHeaderWrite(out, plan);
    std::fclose(out);
    EXPECT_EQ(end, plan.headerSize);
    const std::string header = fileRead(name);
    EXPECT_EQ(header.substr(0, c.want.size()), c.want);
    // The data chunk's header is always the last 8 bytes.
    EXPECT_EQ(header.substr(header.size() - 8, 4), "data");
  }
}

}  // namespace

namespace {

using F = WavSampleFormat;

// Bytes per sample of each output format, and whether it is a float, as
// the docs list them.
unsigned bytesOf(F format) {
  return format == F::kU8    ? 1
         : format == F::kS16 ? 2
         : format == F::kS24 ? 3
         : format == F::kF64 ? 8
                             : 4;
}

bool floatIs(F format) { return format == F::kF32 || format == F::kF64; }

// The RIFF header the docs give for a stereo output of `format` at 48 kHz
// ("The output's header" in docs/using.md), field by field: plain PCM with
// a 16-byte "fmt " for 8 and 16 bits, the extensible format with "fact"
// for 24 and 32, IEEE float with an 18-byte "fmt " and "fact" for floats.
std::string riffHeaderWant(F format, std::uint32_t frames,
                           std::uint32_t dataSize) {
  const unsigned bytes = bytesOf(format);
  const std::string fields = le16(2) + le32(48000) + le32(48000 * 2 * bytes) +
                             le16(static_cast<std::uint16_t>(2 * bytes)) +
                             le16(static_cast<std::uint16_t>(8 * bytes));
  const std::string fact = "fact" + le32(4) + le32(frames);
  std::string chunks;
  if (floatIs(format)) {
    chunks = "fmt " + le32(18) + le16(3) + fields + le16(0) + fact;
  } else if (bytes > 2) {
    chunks = "fmt " + le32(40) + le16(0xFFFE) + fields + le16(22) +
             le16(static_cast<std::uint16_t>(8 * bytes)) + le32(3) + guidOf(1) +
             fact;
  } else {
    chunks = "fmt " + le32(16) + le16(1) + fields;
  }
  chunks += "data" + le32(dataSize);
  return "RIFF" +
         le32(static_cast<std::uint32_t>(4 + chunks.size() + dataSize)) +
         "WAVE" + chunks;
}

// One input of a test: its format, channels and data bytes.
struct Side {
  F format;
  std::uint16_t channels;
  std::uint32_t dataSize;
};

WavInfo sideInfo(const Side& side) {
  WavInfo info;
  info.sampleFormat = side.format;
  info.channels = side.channels;
  info.sampleRate = 48000;
  info.bitsPerSample = static_cast<std::uint16_t>(8 * bytesOf(side.format));
  info.dataSize = side.dataSize;
  return info;
}

// The inspection of a raw input of `frames` frames at `rate`, its data
// from its first byte.
WavInfo rawInfo(F format, std::uint16_t channels, std::uint32_t frames,
                std::uint32_t rate) {
  WavInfo info = sideInfo(
      {format, channels, frames * std::uint32_t{bytesOf(format)} * channels});
  info.sampleRate = rate;
  info.dataOffset = 0;
  return info;
}

// The plan for pairs of every frame size (1 byte for 8-bit mono up to 16
// for 64-bit float stereo): the longer input counts whole frames, not
// bytes; of as many whole frames, the one with more bytes of a partial
// frame; of as many of those too, the first. With it the output's format,
// frames and data size, and the header's bytes and length together.
TEST(WavPlan, PairsOfEveryFrameSize) {
  const struct {
    const char* name;
    Side in1, in2;
    bool anyPcm;
    int longer;
    F out;
    std::uint32_t frames, dataSize;
  } cases[] = {
      {"16-bit, 100 frames each, more bytes left over in 1",
       {F::kS16, 2, 403},
       {F::kS16, 2, 401},
       false,
       1,
       F::kS16,
       100,
       403},
      {"16-bit, the same with 2",
       {F::kS16, 2, 401},
       {F::kS16, 2, 403},
       false,
       2,
       F::kS16,
       100,
       403},
      {"16-bit, equal sizes: the first",
       {F::kS16, 2, 40},
       {F::kS16, 2, 40},
       false,
       1,
       F::kS16,
       10,
       40},
      {"8-bit, 2 longer",
       {F::kU8, 2, 7},
       {F::kU8, 2, 30},
       false,
       2,
       F::kU8,
       15,
       30},
      {"8-bit mono (1-byte frames) with fewer bytes, more frames",
       {F::kU8, 1, 11},
       {F::kF64, 2, 160},
       true,
       1,
       F::kF64,
       11,
       176},
      {"64-bit stereo (16-byte frames), as many frames and 15 bytes more",
       {F::kU8, 1, 10},
       {F::kF64, 2, 175},
       true,
       2,
       F::kF64,
       10,
       160},
      {"whole frames tie (24-bit stereo, 16-bit stereo), 2 has 3 bytes "
       "left to 1's 1",
       {F::kS24, 2, 61},
       {F::kS16, 2, 43},
       true,
       2,
       F::kS24,
       10,
       60},
      {"whole frames and bytes left over tie: the first",
       {F::kS24, 2, 61},
       {F::kS16, 1, 21},
       true,
       1,
       F::kS24,
       10,
       60},
      {"16-bit mono (2-byte frames) with 24-bit mono (3)",
       {F::kS16, 1, 20},
       {F::kS24, 1, 27},
       true,
       1,
       F::kS24,
       10,
       60},
      {"32-bit integer mono and float mono (4 each): 64-bit float",
       {F::kS32, 1, 40},
       {F::kF32, 1, 44},
       true,
       2,
       F::kF64,
       11,
       176},
      {"32-bit float stereo and 64-bit float mono (8 each)",
       {F::kF32, 2, 80},
       {F::kF64, 1, 95},
       true,
       2,
       F::kF64,
       11,
       176},
      {"8-bit stereo (2) with 16-bit stereo (4): 16-bit, converted",
       {F::kU8, 2, 50},
       {F::kS16, 2, 96},
       true,
       1,
       F::kS16,
       25,
       100},
      {"16-bit stereo pair with the option: plain",
       {F::kS16, 2, 40},
       {F::kS16, 2, 42},
       true,
       2,
       F::kS16,
       10,
       42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WavPlan plan = planOf(sideInfo(c.in1), sideInfo(c.in2), c.anyPcm);
    EXPECT_EQ(plan.longer.number, c.longer);
    EXPECT_STREQ(plan.longer.name, c.longer == 1 ? "a" : "b");
    EXPECT_EQ(plan.shorter.number, 3 - c.longer);
    EXPECT_EQ(plan.sampleFormat, c.out);
    EXPECT_EQ(plan.frames, c.frames);
    EXPECT_EQ(plan.dataSize, c.dataSize);
    const std::string want = riffHeaderWant(c.out, c.frames, c.dataSize);
    ASSERT_EQ(plan.headerSize, static_cast<int>(want.size()));
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(plan.header), want.size()),
        want);
  }
}

// The samples of `frames` frames of `format` and `channels` for input
// `file`: integers as intSamples makes them, floats from them.
std::string samplesOf(int file, F format, unsigned channels,
                      std::uint32_t frames) {
  if (!floatIs(format))
    return intSamples(file, 8 * bytesOf(format), channels, frames);
  std::string s;
  const std::string ints = intSamples(file, 16, channels, frames);
  for (std::size_t i = 0; i + 1 < ints.size(); i += 2) {
    const auto v =
        static_cast<std::int16_t>(static_cast<unsigned char>(ints[i]) |
                                  static_cast<unsigned char>(ints[i + 1]) << 8);
    s += floatBytes(v / 32768.0, bytesOf(format));
  }
  return s;
}

// The converting copy against the sample-by-sample model, with frame
// counts on, just before and just after block edges (a block holds 512 KiB
// of the pair's largest frame, its output's included), in place and into
// the output's own block, and with inputs that end early (short reads),
// mid-block and on a block edge.
TEST_F(WavOutFileTest, ConvertingCopyAtBlockEdgesAndShortReads) {
  constexpr std::uint32_t kB6 = 512 * 1024 / 6;  // frames: 24-bit stereo
  constexpr std::uint32_t kB8 = 512 * 1024 / 8;  // 32-bit float stereo out
  struct Input {
    F format;
    std::uint16_t channels;
    std::uint32_t frames, held;  // declared, actually in the file
  };
  const struct {
    const char* name;
    Input longer, shorter;
  } cases[] = {
      {"24-bit stereo with 16-bit mono, in place, a block each",
       {F::kS24, 2, kB6, kB6},
       {F::kS16, 1, kB6, kB6}},
      {"the same, two blocks and 5 with a block and 3",
       {F::kS24, 2, 2 * kB6 + 5, 2 * kB6 + 5},
       {F::kS16, 1, kB6 + 3, kB6 + 3}},
      {"one frame past a block, the shorter empty",
       {F::kS24, 2, kB6 + 1, kB6 + 1},
       {F::kS16, 1, 0, 0}},
      {"16-bit mono, longer: silence after the shorter",
       {F::kS16, 1, 2 * kB6 + 1, 2 * kB6 + 1},
       {F::kS24, 2, kB6 - 1, kB6 - 1}},
      {"24-bit mono, longer, already in the output's format: not in place",
       {F::kS24, 1, kB6 + 2, kB6 + 2},
       {F::kS16, 2, 9, 9}},
      {"8-bit stereo with float mono: the longer's right converted after",
       {F::kU8, 2, kB8 + 7, kB8 + 7},
       {F::kF32, 1, kB8 - 2, kB8 - 2}},
      {"the longer cut in its second block",
       {F::kS24, 2, kB6 + 50, kB6 + 10},
       {F::kS16, 1, 100, 100}},
      {"the shorter cut in its second block",
       {F::kS24, 2, kB6 + 50, kB6 + 50},
       {F::kS16, 1, kB6 + 20, kB6 - 7}},
      {"the shorter cut on a block edge",
       {F::kU8, 2, 3 * kB8, 3 * kB8},
       {F::kF32, 1, 2 * kB8, kB8}},
      {"the longer cut on a block edge, mono",
       {F::kS16, 1, 2 * kB6, kB6},
       {F::kS24, 2, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frameOf = [](const Input& in) {
      return std::size_t{bytesOf(in.format)} * in.channels;
    };
    const std::string longer =
        samplesOf(1, c.longer.format, c.longer.channels, c.longer.held);
    const std::string shorter =
        samplesOf(2, c.shorter.format, c.shorter.channels, c.shorter.held);
    const auto info = [](const Input& in) {
      return rawInfo(in.format, in.channels, in.frames, 48000);
    };
    const WavPlan plan = planOf(info(c.longer), info(c.shorter), true);
    ASSERT_EQ(plan.longer.number, 1);
    ASSERT_FALSE(plan.plain);
    std::string got;
    const int result = poisonedCopy(longer, shorter, plan, &got);

    const bool longerCut = c.longer.held < c.longer.frames;
    const bool shorterCut = c.shorter.held < c.shorter.frames;
    EXPECT_EQ(result, longerCut || shorterCut ? -1 : 0);
    std::uint32_t whole = c.longer.held;
    if (shorterCut) whole = std::min(whole, c.shorter.held);
    const std::string want = anyPcmModel(
        longer.substr(0, whole * frameOf(c.longer)),
        {8 * bytesOf(c.longer.format), floatIs(c.longer.format)},
        c.longer.channels, shorter,
        {8 * bytesOf(c.shorter.format), floatIs(c.shorter.format)},
        c.shorter.channels,
        {8 * bytesOf(plan.sampleFormat), floatIs(plan.sampleFormat)});
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

// The first channel of `in` at `inRate` converted to `outRate` in one go
// and drained: what the converter makes of the shorter input, however the
// merge feeds it (tests/wavRateTest.cpp shows that its blocks change no bit).
std::vector<double> convertedOf(const std::vector<double>& in, double inRate,
                                double outRate) {
  std::vector<double> out;
  WavRatePtr rate(wavRateCreate(inRate, outRate));
  EXPECT_TRUE(rate);
  if (!rate) return out;
  std::vector<double> room(8192);
  std::size_t at = 0;
  for (;;) {
    std::size_t used = 0;
    std::size_t made = 0;
    const bool drain = at == in.size();
    EXPECT_EQ(0, wavRateConvert(rate.get(), drain ? nullptr : in.data() + at,
                                in.size() - at, &used, room.data(),
                                room.size(), &made));
    at += used;
    out.insert(out.end(), room.data(), room.data() + made);
    if (drain && made == 0) return out;
    if (!drain && used == 0 && made == 0) return out;
  }
}

// A placed shorter input (--offset, --drift, and the rate of its own) in
// the converting stage and the stage that converts its rate, against the
// frame-by-frame model of placed merges: offsets of both signs, a placed
// input that starts before a block edge and ends after one, the output
// running past the longer's end, inputs cut short, 8-bit pairs (silence is
// 0x80), a converted input that drains in a later block than it starts,
// and the drift's length rounded to the nearest frame (the two drifts put
// it .79 and .2 past a whole frame). Every block holds a poison byte before
// the copy, so silence or a right channel that is never written shows.
TEST_F(WavOutFileTest, PlacedCopyAtBlockEdges) {
  // Frames a block holds of the pair's largest frame, its output's included.
  constexpr std::uint32_t kB2 = 512 * 1024 / 2;  // 8-bit stereo
  constexpr std::uint32_t kB4 = 512 * 1024 / 4;  // 16-bit stereo
  constexpr std::uint32_t kB6 = 512 * 1024 / 6;  // 24-bit stereo
  struct Input {
    F format;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint32_t frames, held;  // declared, actually in the file
  };
  const struct {
    const char* name;
    Input longer, shorter;
    std::int64_t offset;  // frames at the longer's rate; 0: not given
    double drift;         // parts per million; 0: not given
    bool drainsShort;     // the converter gives a sample fewer than planned
  } cases[] = {
      {"24-bit stereo, 16-bit mono placed 1000 frames in, across a block "
       "edge, ending inside the longer (in place)",
       {F::kS24, 2, 48000, 2 * kB6 + 5, 2 * kB6 + 5},
       {F::kS16, 1, 48000, kB6, kB6},
       1000,
       0,
       false},
      {"16-bit mono longer, 24-bit stereo placed 10 frames before a block "
       "edge, running past the longer's end",
       {F::kS16, 1, 48000, kB6 + 100, kB6 + 100},
       {F::kS24, 2, 48000, kB6 - 50, kB6 - 50},
       kB6 - 10,
       0,
       false},
      {"16-bit stereo longer, 24-bit mono placed after it, not in place",
       {F::kS16, 2, 48000, kB6 + 100, kB6 + 100},
       {F::kS24, 1, 48000, kB6 - 50, kB6 - 50},
       kB6 - 10,
       0,
       false},
      {"16-bit stereo pair, the shorter a block and 5 frames before the "
       "longer, which ends last",
       {F::kS16, 2, 48000, 2 * kB4 + 3, 2 * kB4 + 3},
       {F::kS16, 2, 48000, kB4 + 9, kB4 + 9},
       -static_cast<std::int64_t>(kB4 + 5),
       0,
       false},
      {"8-bit mono longer, 8-bit stereo placed 7 frames before its block "
       "edge, running past its end",
       {F::kU8, 1, 48000, kB2 + 100, kB2 + 100},
       {F::kU8, 2, 48000, kB2 / 2, kB2 / 2},
       kB2 - 7,
       0,
       false},
      {"8-bit stereo pair, the shorter 300 frames before the longer",
       {F::kU8, 2, 48000, 5000, 5000},
       {F::kU8, 2, 48000, 4000, 4000},
       -300,
       0,
       false},
      {"an empty shorter placed past the longer's end and a block edge",
       {F::kS24, 2, 48000, 100, 100},
       {F::kS16, 1, 48000, 0, 0},
       kB6 + 3,
       0,
       false},
      {"the longer cut in its second block, placed 20 frames in",
       {F::kS24, 2, 48000, kB6 + 50, kB6 + 10},
       {F::kS16, 1, 48000, 100, 100},
       -20,
       0,
       false},
      {"the shorter cut in its second block, placed 30 frames in",
       {F::kS24, 2, 48000, 2 * kB6, 2 * kB6},
       {F::kS16, 1, 48000, kB6 + 20, kB6 - 7},
       30,
       0,
       false},
      {"a drift of 200 ppm: the 16-bit stereo shorter converted, placed "
       "100 frames before a block edge, drained in the next block, past the "
       "longer's end",
       {F::kS16, 2, 48000, kB4 + 500, kB4 + 500},
       {F::kS16, 2, 48000, kB4, kB4},
       kB4 - 100,
       200,
       false},
      {"8-bit stereo pair, a drift of -300 ppm, placed 1500 frames in, past "
       "the longer's end",
       {F::kU8, 2, 48000, 5000, 5000},
       {F::kU8, 2, 48000, 4000, 4000},
       1500,
       -300,
       false},
      {"16-bit mono longer, 44.1 kHz mono placed 5000 frames before a block "
       "edge, drained in the next block",
       {F::kS16, 1, 48000, 200000, 200000},
       {F::kS16, 1, 44100, 130000, 130000},
       kB4 - 5000,
       0,
       false},
      {"16-bit stereo longer, 44.1 kHz float mono 3000 frames before it",
       {F::kS16, 2, 48000, 20000, 20000},
       {F::kF32, 1, 44100, 15000, 15000},
       -3000,
       0,
       false},
      // 1 frame at 2 kHz is 46.5 at 93 kHz, 47 by the plan's rounding; the
      // converter's own division by the ratio of the rates comes out just
      // under the half and it drains after 46: the 47th is silence.
      {"not placed: 2 kHz mono drained a sample before its length",
       {F::kS16, 2, 93000, 200, 200},
       {F::kS16, 1, 2000, 1, 1},
       0,
       0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string longer =
        samplesOf(1, c.longer.format, c.longer.channels, c.longer.held);
    const std::string shorter =
        samplesOf(2, c.shorter.format, c.shorter.channels, c.shorter.held);
    const auto info = [](const Input& in) {
      return rawInfo(in.format, in.channels, in.frames, in.rate);
    };
    WavOptions options;
    options.anyPcm = true;
    options.offsetGiven = c.offset != 0;
    options.offset = static_cast<double>(c.offset) / c.longer.rate;
    options.driftGiven = c.drift != 0.0;
    options.drift = c.drift;
    WavPair pair;
    ASSERT_EQ(0, wavPairCheck(inputOf("a", 1, info(c.longer)),
                              inputOf("b", 2, info(c.shorter)), options,
                              &pair));
    const WavPlan plan = wavPlanMake(pair, options);
    ASSERT_EQ(plan.longer.number, 1);
    std::string got;
    const int result = poisonedCopy(longer, shorter, plan, &got);

    // The shorter's clock: its rate times 1 + drift / 10^6. Where that is
    // not the longer's rate, its first channel is converted, and stands
    // for its playing time at the longer's rate, rounded to the nearest
    // frame (halves up).
    const double shorterRate = c.shorter.rate * (1.0 + c.drift / 1e6);
    const bool converting = shorterRate != c.longer.rate;
    std::uint64_t shorterFrames = c.shorter.frames;
    std::vector<double> converted;
    if (converting) {
      shorterFrames = static_cast<std::uint64_t>(
          std::floor(static_cast<double>(c.shorter.frames) * c.longer.rate / shorterRate + 0.5));
      if (c.drift == 0.0) {  // two whole rates: exactly, in integers
        shorterFrames =
            (std::uint64_t{c.shorter.frames} * c.longer.rate +
             c.shorter.rate / 2) /
            c.shorter.rate;
      }
      converted = convertedOf(
          firstChannelOf(shorter,
                         {8 * bytesOf(c.shorter.format),
                          floatIs(c.shorter.format)},
                         c.shorter.channels),
          shorterRate, c.longer.rate);
      EXPECT_EQ(converted.size() < shorterFrames, c.drainsShort);
    }
    const auto start = [&c](bool isShorter) {
      const std::int64_t at = isShorter ? c.offset : -c.offset;
      return static_cast<std::uint64_t>(std::max<std::int64_t>(at, 0));
    };
    const std::string want = placedModel(
        {longer,
         {8 * bytesOf(c.longer.format), floatIs(c.longer.format)},
         c.longer.channels,
         start(false),
         c.longer.frames},
        {shorter,
         {8 * bytesOf(c.shorter.format), floatIs(c.shorter.format)},
         c.shorter.channels,
         start(true),
         shorterFrames},
        {8 * bytesOf(plan.sampleFormat), floatIs(plan.sampleFormat)},
        converting ? &converted : nullptr);
    const bool cut = c.longer.held < c.longer.frames ||
                     c.shorter.held < c.shorter.frames;
    EXPECT_EQ(result, cut ? -1 : 0);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

// --align measures the checked pair between the check and the plan: the
// plan is the one the pair gets with what was measured given as --offset
// and --drift, a value given by hand wins, and the order is the check's
// (input 2 here is the longer, given second).
TEST_F(WavOutFileTest, AlignPlacesTheCheckedPair) {
  const Source source{Material::kNoiseBursts, 5, 16};
  const Recorder l{8000, 0.5, 14};
  const Recorder s{8000, 3.0, 9, 40};
  recordingWrite(path("s.wav"), kS16, 1, s.rate, recordingMake(s, source));
  recordingWrite(path("l.wav"), kS16, 1, l.rate, recordingMake(l, source));
  const std::string in1 = path("s.wav");
  const std::string in2 = path("l.wav");
  WavOptions any;
  any.anyPcm = true;
  WavPair pair;
  {
    WavInput first{in1.c_str(), 1, {}};
    WavInput second{in2.c_str(), 2, {}};
    captureStdoutStart();
    captureStderrStart();
    const int read = wavInfoRead(&first, any) | wavInfoRead(&second, any);
    capturedStdout();
    capturedStderr();
    ASSERT_EQ(0, read);
    ASSERT_EQ(0, wavPairCheck(first, second, any, &pair));
  }
  EXPECT_EQ(pair.longer.number, 2);

  const struct {
    const char* name;
    std::vector<const char*> args;
    bool offsetByHand;
  } cases[] = {
      {"measured", {"--any-pcm", "--align"}, false},
      {"offset by hand", {"--any-pcm", "--align", "--offset=1.25"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavOptions options;
    ASSERT_EQ(0, wavOptionsRead(static_cast<int>(c.args.size()),
                                c.args.data(), &options));
    WavPlan plan;
    captureStdoutStart();
    captureStderrStart();
    const int result = wavPlanRead(in1.c_str(), in2.c_str(), options, &plan);
    capturedStdout();
    const std::string err = capturedStderr();
    ASSERT_EQ(result, 0) << err;
    const WavAlignment* found = wavAlignLastGet();
    ASSERT_NE(found, nullptr);
    // The shorter starts 2.5 s after the longer, at 8000 Hz.
    if (!c.offsetByHand) {
      EXPECT_NEAR(found->offset * 8000, 20000, 2);
    }

    WavOptions placed = options;
    placed.align = false;
    placed.offsetGiven = placed.driftGiven = true;
    if (!c.offsetByHand) placed.offset = found->offset;
    placed.drift = found->drift;
    const WavPlan want = wavPlanMake(pair, placed);
    EXPECT_EQ(plan.longer.number, 2);
    EXPECT_EQ(plan.offset, c.offsetByHand ? 10000 : want.offset);
    EXPECT_EQ(plan.offset, want.offset);
    EXPECT_EQ(plan.drift, want.drift);
    EXPECT_EQ(plan.shorterRate, want.shorterRate);
    EXPECT_EQ(plan.frames, want.frames);
    EXPECT_EQ(plan.shorterFrames, want.shorterFrames);
    EXPECT_EQ(plan.longerStart, want.longerStart);
    EXPECT_EQ(plan.shorterStart, want.shorterStart);
    ASSERT_EQ(plan.headerSize, want.headerSize);
    EXPECT_EQ(0, std::memcmp(plan.header, want.header,
                             static_cast<std::size_t>(want.headerSize)));
  }
}

}  // namespace
