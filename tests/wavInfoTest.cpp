// wavInfoRead and wavFmtRead called directly: the fields they fill and the
// results they return. The console texts are checked through the binary.
#include "wavin/wavInfo.h"

#include <gtest/gtest.h>

#include "common/wavReason.h"
#include "support/capture.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

namespace {

class WavInfoTest : public TempDirTest {
 protected:
  // Inspects `bytes` written to a file, as the input numbered `number`,
  // with the report captured.
  int inspect(const std::string& bytes, WavInfo* info, int number = 1) {
    const std::string name = path("in.wav");
    fileWrite(name, bytes);
    captureStdoutStart();
    captureStderrStart();
    WavInput input{name.c_str(), number, {}};
    const int result = wavInfoRead(&input, WavOptions{});
    *info = input.info;
    out_ = capturedStdout();
    err_ = capturedStderr();
    return result;
  }
  std::string out_;
  std::string err_;
};

TEST_F(WavInfoTest, FillsEveryFieldFromFmtAndData) {
  TestFmt f;
  f.channels = 2;
  f.rate = 44100;
  f.bits = 16;
  f.byteRate = 12345;  // kept as declared, not recomputed
  const std::string bytes = WavBuilder()
                                .header()
                                .chunk("LIST", std::string(26, 'x'))
                                .fmt(f)
                                .data(std::string(400, '\1'))
                                .bytes();
  WavInfo info;
  ASSERT_EQ(0, inspect(bytes, &info));
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.bitsPerSample, 16u);
  EXPECT_EQ(info.channels, 2u);
  EXPECT_EQ(info.byteRate, 12345u);
  EXPECT_EQ(info.dataSize, 400u);
  EXPECT_EQ(info.dataOffset, 12 + 8 + 26 + 8 + 16 + 8);
}

TEST_F(WavInfoTest, LastFmtAndLastDataWin) {
  TestFmt mono;
  mono.channels = 1;
  TestFmt stereo;
  stereo.rate = 22050;
  const std::string bytes = WavBuilder()
                                .header()
                                .fmt(mono)
                                .data(std::string(10, '\0'))
                                .fmt(stereo)
                                .data(std::string(20, '\0'))
                                .bytes();
  WavInfo info;
  ASSERT_EQ(0, inspect(bytes, &info));
  EXPECT_EQ(info.channels, 2u);
  EXPECT_EQ(info.sampleRate, 22050u);
  EXPECT_EQ(info.dataSize, 20u);
  EXPECT_EQ(info.dataOffset, static_cast<std::int64_t>(bytes.size() - 20));
  // The frames are counted from the last of both: 16-bit stereo, 20 bytes.
  EXPECT_EQ(info.frameBytes, 4u);
  EXPECT_EQ(info.frames, 5u);
}

// The frame size and whole frames, worked out once by the inspection: a
// partial frame at the end is no frame, and a "fmt " of no channel has
// frames of no bytes, and so none.
TEST_F(WavInfoTest, FrameSizeAndWholeFrames) {
  const struct {
    const char* name;
    std::uint16_t channels, bits;
    std::size_t dataBytes;
    std::uint64_t frameBytes, frames;
  } cases[] = {
      {"16-bit stereo, whole", 2, 16, 400, 4, 100},
      {"16-bit mono, a byte over", 1, 16, 11, 2, 5},
      {"8-bit stereo, a byte over", 2, 8, 7, 2, 3},
      {"no channel", 0, 16, 8, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestFmt f;
    f.channels = c.channels;
    f.bits = c.bits;
    WavInfo info;
    ASSERT_EQ(0, inspect(WavBuilder()
                             .header()
                             .fmt(f)
                             .data(std::string(c.dataBytes, '\1'))
                             .bytes(),
                         &info));
    EXPECT_EQ(info.frameBytes, c.frameBytes);
    EXPECT_EQ(info.frames, c.frames);
  }
}

// The walk finds the data chunk behind odd-sized chunks whether or not their
// writer put the pad byte after them.
TEST_F(WavInfoTest, OddChunksWithAndWithoutPad) {
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "padded" : "unpadded");
    const std::string bytes = WavBuilder()
                                  .header()
                                  .chunk("abcd", "xyz", pad)
                                  .fmt(TestFmt{})
                                  .chunk("junk", "q", pad)
                                  .data(std::string(8, '\0'))
                                  .bytes();
    WavInfo info;
    ASSERT_EQ(0, inspect(bytes, &info));
    EXPECT_EQ(info.dataSize, 8u);
    EXPECT_EQ(info.dataOffset, static_cast<std::int64_t>(bytes.size() - 8));
  }
}

// A size that is negative as a signed number moves the walk forward past the
// end of the file, where it ends, instead of back to the same header.
TEST_F(WavInfoTest, HugeChunkSizeEndsTheWalk) {
  const std::string bytes = WavBuilder()
                                .header()
                                .fmt(TestFmt{})
                                .data(std::string(4, '\0'))
                                .chunkDeclared("junk", 0xfffffff8u, "")
                                .bytes();
  WavInfo info;
  EXPECT_EQ(0, inspect(bytes, &info));
  EXPECT_EQ(info.dataSize, 4u);
}

TEST_F(WavInfoTest, DataSizePastEndOfFileIsKept) {
  const std::string bytes = WavBuilder()
                                .header()
                                .fmt(TestFmt{})
                                .chunkDeclared("data", 0x90000000u, "abcd")
                                .bytes();
  WavInfo info;
  ASSERT_EQ(0, inspect(bytes, &info));
  EXPECT_EQ(info.dataSize, 0x90000000u);
}

TEST_F(WavInfoTest, RejectionsReturnMinusOne) {
  TestFmt mp3;
  mp3.tag = 0x55;
  TestFmt bits24;
  bits24.bits = 24;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", "RIFF"},
      {"no WAVE", std::string("RIFF\x10\0\0\0AVI LIST", 16)},
      {"not PCM", WavBuilder().header().fmt(mp3).data("").bytes()},
      {"24 bits", WavBuilder().header().fmt(bits24).data("").bytes()},
      {"fmt of 14", WavBuilder().header().fmt(TestFmt{}, 14).data("").bytes()},
      {"no fmt", WavBuilder().header().data("abcd").bytes()},
      {"no data", WavBuilder().header().fmt(TestFmt{}).bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavInfo info;
    // Each refusal names the input by the number it was inspected as,
    // however deep in the walk it was made.
    wavReasonClear();
    EXPECT_EQ(-1, inspect(c.bytes, &info, 2));
    EXPECT_NE(wavReasonGet().reason, WavReason::kNone);
    EXPECT_EQ(wavReasonGet().input, 2);
  }
}

TEST_F(WavInfoTest, MissingFileFails) {
  const std::string name = path("missing.wav");
  WavInput input{name.c_str(), 2, {}};
  wavReasonClear();
  captureStderrStart();
  EXPECT_EQ(-1, wavInfoRead(&input, WavOptions{}));
  capturedStderr();
  EXPECT_EQ(wavReasonGet().reason, WavReason::kInputOpen);
  EXPECT_EQ(wavReasonGet().input, 2);
}

// What --any-pcm takes that the plain mode does not, said of each file.
TEST_F(WavInfoTest, WhatOnlyTheWiderModeTakes) {
  TestFmt stereo16;
  TestFmt mono16;
  mono16.channels = 1;
  TestFmt stereo24;
  stereo24.bits = 24;
  TestFmt floatMono;
  floatMono.tag = 3;
  floatMono.channels = 1;
  floatMono.bits = 64;
  TestFmt ext16 = stereo16;
  ext16.tag = 0xFFFE;
  TestFmt ext24 = stereo24;
  ext24.tag = 0xFFFE;
  TestFmt ext32f = stereo16;
  ext32f.tag = 0xFFFE;
  ext32f.bits = 32;
  const std::string data(48, '\1');
  const struct {
    const char* name;
    std::string bytes;
    unsigned misses;
  } cases[] = {
      {"plain 16-bit stereo", WavBuilder().header().fmt(stereo16).data(data).bytes(),
       0},
      {"mono", WavBuilder().header().fmt(mono16).data(data).bytes(), kWavMissMono},
      {"24-bit", WavBuilder().header().fmt(stereo24).data(data).bytes(),
       kWavMissBits24},
      {"64-bit float mono", WavBuilder().header().fmt(floatMono).data(data).bytes(),
       kWavMissFloat64 | kWavMissMono},
      {"16-bit stereo, extensible",
       WavBuilder()
           .header()
           .chunk("fmt ", extensibleBody(ext16, 16, 3, guidOf(1)))
           .data(data)
           .bytes(),
       kWavMissExtensible},
      {"24-bit stereo, extensible (as sox writes it)",
       WavBuilder()
           .header()
           .chunk("fmt ", extensibleBody(ext24, 24, 3, guidOf(1)))
           .data(data)
           .bytes(),
       kWavMissBits24 | kWavMissExtensible},
      {"32-bit float, extensible, RF64",
       WavBuilder()
           .header("RF64")
           .chunk("fmt ", extensibleBody(ext32f, 32, 3, guidOf(3)))
           .data(data)
           .bytes(),
       kWavMissFloat32 | kWavMissExtensible | kWavMissRf64},
      {"BW64", WavBuilder().header("BW64").fmt(stereo16).data(data).bytes(),
       kWavMissBw64},
  };
  WavOptions anyPcm;
  anyPcm.anyPcm = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = path("in.wav");
    fileWrite(name, c.bytes);
    captureStdoutStart();
    captureStderrStart();
    WavInput input{name.c_str(), 1, {}};
    const int result = wavInfoRead(&input, anyPcm);
    capturedStdout();
    const std::string err = capturedStderr();
    ASSERT_EQ(0, result) << err;
    EXPECT_EQ(wavPlainMissesGet(input.info), c.misses);
  }
}

}  // namespace
