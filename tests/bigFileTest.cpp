// Inputs of several GiB, made as sparse files: a header, a few marked frames
// at chosen places, and holes that read as zeros and take no disk. Sizes past
// 2 GiB must be read and printed unsigned, the chunk walk must go on past
// them, and the merge must put the right frames at the start, across the
// 2 GiB mark, where the shorter input ends, and at the end. The output is
// real data (about 3 GB, mostly zeros) and is removed with the test folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/cliRun.h"
#include "support/reportText.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

namespace {

using Range = std::pair<std::uint64_t, std::uint64_t>;  // frames [first, end)

// A marked 16-bit stereo frame: the file's tag and the channel in one byte,
// the low bits of the frame index in the other.
std::string markedFrame(int tag, std::uint64_t i) {
  return {static_cast<char>(tag * 16 + 1), static_cast<char>(i & 0xff),
          static_cast<char>(tag * 16 + 2), static_cast<char>((i >> 8) & 0xff)};
}

// Writes bytes at an offset of an existing file without touching the rest.
void filePatch(const std::string& path, std::uint64_t offset,
               const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path << " at " << offset;
}

std::string fileReadAt(const std::string& path, std::uint64_t offset,
                       std::size_t size) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  std::string out(size, '\0');
  f.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<std::size_t>(f.gcount()));
  return out;
}

class BigFileTest : public TempDirTest {
 protected:
  // A canonical 16-bit stereo file at 8000 Hz whose data chunk declares and
  // holds `dataSize` bytes, with `tail` (whole chunks) after it. The frames
  // in `marked` are written; all others are zero.
  void makeSparse(const std::string& name, int tag, std::uint32_t dataSize,
                  const std::vector<Range>& marked,
                  const std::string& tail = "") {
    const std::string head =
        WavBuilder().header().fmt(TestFmt{}).bytes() + "data" + le32(dataSize);
    const std::uint64_t end = head.size() + std::uint64_t{dataSize};
    const std::uint64_t riff = end + tail.size() - 8;
    fileWrite(path(name), head.substr(0, 4) +
                              le32(static_cast<std::uint32_t>(riff)) +
                              head.substr(8));
    std::filesystem::resize_file(path(name), end);
    for (const Range& r : marked) {
      std::string frames;
      for (std::uint64_t i = r.first; i < r.second && i < dataSize / 4; ++i) {
        frames += markedFrame(tag, i);
      }
      filePatch(path(name), head.size() + 4 * r.first, frames);
    }
    if (!tail.empty()) filePatch(path(name), end, tail);
  }
};

// 3,000,000,000 bytes of data against 2,200,000,000: both past 2 GiB, the
// shorter input runs out past the 2 GiB mark, and a LIST chunk after the
// longer input's data lies past 2 GiB too.
TEST_F(BigFileTest, MergeOfInputsPastTwoGiB) {
  constexpr std::uint32_t kLong = 3000000000u;
  constexpr std::uint32_t kShort = 2200000000u;
  constexpr std::uint64_t kLongFrames = kLong / 4;
  constexpr std::uint64_t kShortFrames = kShort / 4;
  // The frame that straddles byte 2^31 of the output (44-byte header).
  constexpr std::uint64_t kMark = ((std::uint64_t{1} << 31) - 44) / 4;
  const std::vector<Range> regions = {
      {0, 8},
      {kMark - 8, kMark + 8},
      {kShortFrames - 6, kShortFrames + 6},
      {kLongFrames - 8, kLongFrames},
  };
  makeSparse("short.wav", 2, kShort, regions);
  makeSparse("long.wav", 1, kLong, regions, "LIST" + le32(4) + "INFO");
  // The inputs take no disk: only the marked pages are allocated.
  ASSERT_EQ(std::filesystem::file_size(path("long.wav")), 44u + kLong + 12);

  const CliResult r = cliRun({"short.wav", "long.wav", "out.wav"},
                             dir_.string());
  TestFmt f;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            sjis(fileNameText("short.wav") + fmtLinesText(f) +
                 playTimeText("68750.000") + fileNameText("long.wav") +
                 fmtLinesText(f) + chunkText("LIST", 4) +
                 playTimeText("93750.000") +
                 mergedText("short.wav", "long.wav", "out.wav")));
  EXPECT_EQ(r.err, sjis(fmtLengthText(16) + dataLengthText(kShort) +
                        fmtLengthText(16) + dataLengthText(kLong)));
  EXPECT_EQ(r.err, sjis(" \"fmt \"の長さ: 16 [bytes]\n\n"
                        " \"data\" の長さ: 2200000000 [bytes]\n"
                        " \"fmt \"の長さ: 16 [bytes]\n\n"
                        " \"data\" の長さ: 3000000000 [bytes]\n"));

  const std::string out = path("out.wav");
  ASSERT_EQ(std::filesystem::file_size(out), 44u + kLong);
  EXPECT_TRUE(fileReadAt(out, 0, 44) ==
              "RIFF" + le32(kLong + 36) + "WAVE" + "fmt " + le32(16) +
                  le16(1) + le16(2) + le32(8000) + le32(32000) + le16(4) +
                  le16(16) + "data" + le32(kLong));
  // Frame by frame: the longer input's left sample, then the shorter
  // input's left sample while it lasts, then the longer input's right.
  for (const Range& range : regions) {
    const std::uint64_t first = range.first;
    const std::uint64_t end = std::min(range.second, kLongFrames);
    SCOPED_TRACE("frames from " + std::to_string(first));
    std::string want;
    for (std::uint64_t i = first; i < end; ++i) {
      const std::string l = markedFrame(1, i);
      const std::string s = markedFrame(2, i);
      want += l.substr(0, 2) + (i < kShortFrames ? s.substr(0, 2)
                                                 : l.substr(2, 2));
    }
    EXPECT_TRUE(fileReadAt(out, 44 + 4 * first, want.size()) == want);
  }
  // A frame between the marks is a hole in both inputs.
  EXPECT_TRUE(fileReadAt(out, 44 + 4 * 1000000, 4) == std::string(4, '\0'));
  std::filesystem::remove(out);
}

// The largest size a chunk can declare, odd, with its pad byte: printed as
// it stands, and the walk finds the chunk after it, past 4 GiB.
TEST_F(BigFileTest, LargestDataChunkIsWalkedPast) {
  constexpr std::uint32_t kMax = 0xffffffffu;
  makeSparse("a.wav", 1, kMax, {{0, 4}},
             std::string(1, '\0') + "LIST" + le32(4) + "INFO");
  const CliResult r = cliRun({"a.wav", "none.wav", "out.wav"}, dir_.string());
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.out, sjis(fileNameText("a.wav") + fmtLinesText(TestFmt{}) +
                        chunkText("LIST", 4) + playTimeText("134217.728")));
  EXPECT_EQ(r.err, sjis(fmtLengthText(16) +
                        "\n \"data\" の長さ: 4294967295 [bytes]\n" +
                        " none.wavをオープンできません.\n"));
  EXPECT_FALSE(exists("out.wav"));
}

// A sparse file: `head`, then `dataSize` bytes that read as zeros but for
// `patches` (offsets within the data), then `tail`.
void sparseWrite(
    const std::string& path, const std::string& head, std::uint64_t dataSize,
    const std::vector<std::pair<std::uint64_t, std::string>>& patches,
    const std::string& tail = "") {
  fileWrite(path, head);
  std::filesystem::resize_file(fsPath(path), head.size() + dataSize);
  for (const auto& p : patches)
    filePatch(path, head.size() + p.first, p.second);
  if (!tail.empty()) filePatch(path, head.size() + dataSize, tail);
}

// --any-pcm with a 16-bit mono input of 2.2 GB (sparse) and a short 16-bit
// stereo one: the output, 4.4 GB of stereo frames, is too long for RIFF and
// must be one RF64 file: "RF64", a ds64 chunk with the 64-bit sizes, the
// plain 16-byte "fmt ", "data" of size 0xFFFFFFFF. Its frames are checked at
// the start, where the shorter input ends (silence on the right after it),
// across byte 2^32 and at the end.
TEST_F(BigFileTest, AnyPcmOutputPastFourGiBIsRf64) {
  constexpr std::uint64_t kFrames = 1100000000;  // of the mono input
  constexpr std::uint64_t kLongData = 2 * kFrames;
  constexpr std::uint64_t kShortFrames = 4000;
  constexpr std::uint64_t kOutData = 4 * kFrames;
  constexpr std::uint64_t kHeader = 80;
  // The frame that straddles byte 2^32 of the output.
  constexpr std::uint64_t kMark = ((std::uint64_t{1} << 32) - kHeader) / 4;
  const std::vector<Range> regions = {{0, 8},
                                      {kShortFrames - 6, kShortFrames + 6},
                                      {kMark - 8, kMark + 8},
                                      {kFrames - 8, kFrames}};
  const auto longSample = [](std::uint64_t i) {
    return std::string{static_cast<char>(0x10 | ((i >> 8) & 0x0f)),
                       static_cast<char>(i & 0xff)};
  };
  TestFmt mono;
  mono.channels = 1;
  std::vector<std::pair<std::uint64_t, std::string>> patches;
  for (const Range& r : regions) {
    std::string samples;
    for (std::uint64_t i = r.first; i < r.second; ++i) samples += longSample(i);
    patches.emplace_back(2 * r.first, samples);
  }
  sparseWrite(path("long.wav"),
              "RIFF" + le32(static_cast<std::uint32_t>(36 + kLongData)) +
                  "WAVE" + "fmt " + le32(16) + fmtBody(mono) + "data" +
                  le32(static_cast<std::uint32_t>(kLongData)),
              kLongData, patches);
  std::string shortData;
  for (std::uint64_t i = 0; i < kShortFrames; ++i)
    shortData += markedFrame(2, i);
  WavBuilder().header().fmt(TestFmt{}).data(shortData).write(path("short.wav"));

  const CliResult r =
      cliRun({"--any-pcm", "long.wav", "short.wav", "out.wav"}, dir_.string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            sjis(fileNameText("long.wav") + fmtLinesText(mono) +
                 playTimeText("137500.000") + fileNameText("short.wav") +
                 fmtLinesText(TestFmt{}) + playTimeText("0.500") +
                 "\n変換:\n  [long.wav] モノラル: 右チャンネルは [short.wav] "
                 "の終わりから無音\n" +
                 mergedText("long.wav", "short.wav", "out.wav")));
  EXPECT_EQ(r.err, sjis(" \"fmt \"の長さ: 16 [bytes]\n\n"
                        " \"data\" の長さ: 2200000000 [bytes]\n"
                        " \"fmt \"の長さ: 16 [bytes]\n\n"
                        " \"data\" の長さ: 16000 [bytes]\n"));

  const std::string out = path("out.wav");
  ASSERT_EQ(std::filesystem::file_size(fsPath(out)), kHeader + kOutData);
  EXPECT_TRUE(fileReadAt(out, 0, kHeader) ==
              "RF64" + le32(0xffffffffu) + "WAVE" + "ds64" + le32(28) +
                  le64(kHeader - 8 + kOutData) + le64(kOutData) +
                  le64(kFrames) + le32(0) + "fmt " + le32(16) + le16(1) +
                  le16(2) + le32(8000) + le32(32000) + le16(4) + le16(16) +
                  "data" + le32(0xffffffffu));
  for (const Range& range : regions) {
    SCOPED_TRACE("frames from " + std::to_string(range.first));
    std::string want;
    for (std::uint64_t i = range.first; i < range.second; ++i) {
      want += longSample(i) + (i < kShortFrames ? markedFrame(2, i).substr(0, 2)
                                                : std::string(2, '\0'));
    }
    EXPECT_TRUE(fileReadAt(out, kHeader + 4 * range.first, want.size()) ==
                want);
  }
  std::filesystem::remove(fsPath(out));
}

// RF64 and BW64 inputs whose data size (5 GB, past 4 GiB) is only in the
// ds64 chunk: the report gives the 64-bit sizes and the playing time they
// imply, and the walk finds the chunk after the data. (The second input is
// missing, so nothing is merged.)
TEST_F(BigFileTest, AnyPcmRf64InputSizesFromDs64) {
  constexpr std::uint64_t kData = 5000000000;
  const std::string tail = "LIST" + le32(4) + "INFO";
  const std::string fmt = "fmt " + le32(16) + fmtBody(TestFmt{});
  const std::uint64_t riff = 4 + 36 + fmt.size() + 8 + kData + tail.size();
  for (const char* magic : {"RF64", "BW64"}) {
    SCOPED_TRACE(magic);
    sparseWrite(path("big.wav"),
                magic + le32(0xffffffffu) + "WAVE" + "ds64" + le32(28) +
                    le64(riff) + le64(kData) + le64(kData / 4) + le32(0) + fmt +
                    "data" + le32(0xffffffffu),
                kData, {{0, markedFrame(1, 0)}, {kData - 4, markedFrame(1, 7)}},
                tail);
    const CliResult r =
        cliRun({"--any-pcm", "big.wav", "none.wav", "out.wav"}, dir_.string());
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.out, sjis(fileNameText("big.wav") + chunkText("ds64", 28) +
                          "      RIFFの長さ (ds64): " + std::to_string(riff) +
                          " [bytes]\n"
                          "      dataの長さ (ds64): 5000000000 [bytes]\n"
                          "      サンプル数 (ds64): 1250000000\n" +
                          fmtLinesText(TestFmt{}) + chunkText("LIST", 4) +
                          playTimeText("156250.000")));
    EXPECT_EQ(r.err, sjis(" \"fmt \"の長さ: 16 [bytes]\n\n"
                          " \"data\" の長さ: 4294967295 [bytes]\n"
                          " \"data\" の長さ (ds64): 5000000000 [bytes]\n"
                          " none.wavをオープンできません.\n"));
    EXPECT_FALSE(exists("out.wav"));
  }
}

}  // namespace
