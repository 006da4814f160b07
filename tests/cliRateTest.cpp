// Two rates merged with --any-pcm, as a user sees it: the report with its
// rate line, the output's header, the longer input's samples as they were,
// and on the right the shorter input's first channel at the longer's rate,
// checked against the formula of the sine it holds, for as long as its
// playing time lasts (counted here from the rates), then the longer's own
// right channel or silence. And a shorter input cut short while it is
// converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cliRun.h"
#include "support/reportText.h"
#include "support/testDir.h"
#include "support/testSignal.h"
#include "support/wavBuilder.h"

namespace {

double scaleOf(Kind kind) { return std::ldexp(1.0, int(kind.bits) - 1); }

// The rounding step of a sample of the kind, at the amplitude used here.
double stepOf(Kind kind) { return kind.isFloat ? 1e-7 : 1.0 / scaleOf(kind); }

// The signal of each channel, a sine: channel c at `frequency` times c + 1,
// of phase 0.3 + c. The shorter input's first channel is the one that is
// converted; the rest are copied.
SineSpec sineOf(double frequency, std::uint16_t channel) {
  return {frequency * (channel + 1), 0.3 + channel};
}

// The data of `frames` frames: channel c holds sineOf(frequency, c).
std::string sineData(Kind kind, std::uint16_t channels, std::uint32_t rate,
                     std::uint32_t frames, double frequency) {
  const SineSpec sines[2] = {sineOf(frequency, 0), sineOf(frequency, 1)};
  return sineSamples(kind, channels, rate, frames, sines);
}

// The input's frames at the other rate: its playing time, rounded to the
// nearest frame (halves up).
std::uint64_t framesAt(std::uint64_t frames, std::uint32_t from,
                       std::uint32_t to) {
  return (frames * to + from / 2) / from;
}

class CliRateTest : public TempDirTest {
 protected:
  CliResult run(const std::vector<std::string>& args) {
    return cliRun(args, dir_.string());
  }
};

// One input of a case.
struct Input {
  Kind kind;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint32_t frames;
};

TEST_F(CliRateTest, TheShorterConvertedToTheLongersRate) {
  const struct {
    const char* name;
    Input longer;
    Input shorter;
    bool longerFirst;  // the longer input named first
    Kind out;
    std::string convert;  // the report's lines after "変換:"
  } cases[] = {
      {"44.1 kHz mono into 48 kHz stereo, 16-bit",
       {kS16, 2, 48000, 24000},
       {kS16, 1, 44100, 13230},
       true,
       kS16,
       "  [s.wav] サンプリング周波数 44100 [Hz] → 48000 [Hz] (超高品質, "
       "直線位相)\n"},
      {"48 kHz 16-bit stereo into 44.1 kHz 24-bit, the longer named second",
       {kS24, 2, 44100, 22050},
       {kS16, 2, 48000, 19200},
       false,
       kS24,
       "  [s.wav] 16ビット整数 → 24ビット整数\n"
       "  [s.wav] サンプリング周波数 48000 [Hz] → 44100 [Hz] (超高品質, "
       "直線位相)\n"},
      {"22.05 kHz into 48 kHz float, the longer mono",
       {kF32, 1, 48000, 19200},
       {kS16, 1, 22050, 6615},
       true,
       kF32,
       "  [l.wav] モノラル: 右チャンネルは [s.wav] の終わりから無音\n"
       "  [s.wav] 16ビット整数 → 32ビット浮動小数点\n"
       "  [s.wav] サンプリング周波数 22050 [Hz] → 48000 [Hz] (超高品質, "
       "直線位相)\n"},
      {"16 kHz into 8 kHz",
       {kS16, 2, 8000, 4000},
       {kS16, 1, 16000, 4800},
       false,
       kS16,
       "  [s.wav] サンプリング周波数 16000 [Hz] → 8000 [Hz] (超高品質, "
       "直線位相)\n"},
      {"44.1 kHz float into 96 kHz float",
       {kF32, 2, 96000, 28800},
       {kF32, 1, 44100, 8820},
       true,
       kF32,
       "  [s.wav] サンプリング周波数 44100 [Hz] → 96000 [Hz] (超高品質, "
       "直線位相)\n"},
      {"a single frame",
       {kS16, 2, 48000, 4800},
       {kS16, 1, 44100, 1},
       true,
       kS16,
       "  [s.wav] サンプリング周波数 44100 [Hz] → 48000 [Hz] (超高品質, "
       "直線位相)\n"},
      {"40 frames, ending inside the filter",
       {kS16, 2, 48000, 4800},
       {kS16, 1, 44100, 40},
       false,
       kS16,
       "  [s.wav] サンプリング周波数 44100 [Hz] → 48000 [Hz] (超高品質, "
       "直線位相)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Input& l = c.longer;
    const Input& s = c.shorter;
    const TestFmt lf = fmtOfKind(l.kind, l.channels, l.rate);
    const TestFmt sf = fmtOfKind(s.kind, s.channels, s.rate);
    const std::string longData =
        sineData(l.kind, l.channels, l.rate, l.frames, 700);
    const std::string shortData =
        sineData(s.kind, s.channels, s.rate, s.frames, 1000);
    WavBuilder().header().fmt(lf).data(longData).write(path("l.wav"));
    WavBuilder().header().fmt(sf).data(shortData).write(path("s.wav"));
    std::filesystem::remove(fsPath(path("out.wav")));

    const std::string first = c.longerFirst ? "l.wav" : "s.wav";
    const std::string second = c.longerFirst ? "s.wav" : "l.wav";
    const CliResult r = run({"--any-pcm", first, second, "out.wav"});
    ASSERT_EQ(r.status, 0);
    const ReportText lr =
        canonicalReport("l.wav", lf, std::uint32_t(longData.size()));
    const ReportText sr =
        canonicalReport("s.wav", sf, std::uint32_t(shortData.size()));
    EXPECT_EQ(r.out, sjis((c.longerFirst ? lr.out + sr.out : sr.out + lr.out) +
                          "\n変換:\n" + c.convert +
                          mergedText(first, second, "out.wav")));
    EXPECT_EQ(r.err, sjis(c.longerFirst ? lr.err + sr.err : sr.err + lr.err));

    // The header: the longer's rate, stereo, the output's kind, the
    // longer's frames.
    const std::string out = fileRead(path("out.wav"));
    const std::size_t sample = c.out.bits / 8;
    const std::size_t frame = 2 * sample;
    const std::size_t dataSize = std::size_t{l.frames} * frame;
    ASSERT_GT(out.size(), dataSize);
    const std::size_t header = out.size() - dataSize;
    EXPECT_EQ(out.substr(header - 8, 8),
              "data" + le32(std::uint32_t(dataSize)));
    EXPECT_EQ(out.substr(22, 6), le16(2) + le32(l.rate));
    EXPECT_EQ(out.substr(34, 2), le16(std::uint16_t(c.out.bits)));

    const std::uint64_t converted = framesAt(s.frames, s.rate, l.rate);
    // Past the filter's reach from the edges (20 ms), the converted
    // samples are the sine's values at the new rate: within two steps of
    // the coarser of the two formats (the input's rounding, carried
    // through the filter, and the output's), a step of a float 1e-7.
    const double tolerance = 2.0 * std::max(stepOf(s.kind), stepOf(c.out));
    const std::uint64_t edge = l.rate / 50;
    double worst = 0.0;
    // (Sizes of test files in memory: std::size_t, 32 bits on win32.)
    for (std::size_t k = 0; k < static_cast<std::size_t>(l.frames); ++k) {
      const std::size_t at = header + k * frame;
      // Left: the longer input's first channel, as it was.
      ASSERT_EQ(decodeSample(c.out, out, at),
                decodeSample(l.kind, longData, k * l.channels * (l.kind.bits / 8)))
          << "left, frame " << k;
      const double right = decodeSample(c.out, out, at + sample);
      if (k < converted) {
        if (k >= edge && k + edge < converted) {
          const double want = sineAt(sineOf(1000, 0), double(k) / l.rate);
          worst = std::max(worst, std::fabs(right - want));
        }
      } else if (l.channels == 2) {
        // Then the longer's own right channel.
        ASSERT_EQ(right,
                  decodeSample(l.kind, longData, (k * 2 + 1) * (l.kind.bits / 8)))
            << "right, frame " << k;
      } else {
        ASSERT_EQ(right, 0.0) << "right, frame " << k;
      }
    }
    EXPECT_LE(worst, tolerance);
    // The last converted frame is the converter's, not the fallback.
    if (converted > 0 && l.channels == 2) {
      const std::size_t last = static_cast<std::size_t>(converted - 1);
      const std::size_t at = header + last * frame + sample;
      EXPECT_NE(decodeSample(c.out, out, at),
                decodeSample(l.kind, longData, (last * 2 + 1) * (l.kind.bits / 8)));
    }
  }
}

// Two inputs of the same playing time at two rates: the first named is
// the longer, and the other fills its right channel to the last frame.
TEST_F(CliRateTest, ATieGoesToTheFirstNamed) {
  const TestFmt a = fmtOfKind(kS16, 2, 48000);
  const TestFmt b = fmtOfKind(kS16, 2, 44100);
  WavBuilder()
      .header()
      .fmt(a)
      .data(sineData(kS16, 2, 48000, 4800, 500))
      .write(path("a.wav"));
  WavBuilder()
      .header()
      .fmt(b)
      .data(sineData(kS16, 2, 44100, 4410, 500))
      .write(path("b.wav"));
  const struct {
    const char* first;
    const char* second;
    std::uint32_t rate;  // the output's: the first named's
    std::uint32_t frames;
  } orders[] = {{"a.wav", "b.wav", 48000, 4800},
                {"b.wav", "a.wav", 44100, 4410}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.first);
    const CliResult r = run({"--any-pcm", o.first, o.second, "out.wav"});
    ASSERT_EQ(r.status, 0);
    const std::uint32_t from = o.rate == 48000 ? 44100 : 48000;
    EXPECT_NE(r.out.find(sjis("  [" + std::string(o.second) +
                              "] サンプリング周波数 " + std::to_string(from) +
                              " [Hz] → " + std::to_string(o.rate) + " [Hz]")),
              std::string::npos);
    const std::string out = fileRead(path("out.wav"));
    EXPECT_EQ(out.size(), 44u + 4u * o.frames);
    EXPECT_EQ(out.substr(24, 4), le32(o.rate));
    // The other input's sine (500 Hz, in both inputs' first channel) on
    // the right: in the middle as its formula says, and at the last frame
    // still the converted samples, not the first input's own right
    // channel (1000 Hz).
    const std::uint32_t middle = o.frames / 2;
    EXPECT_NEAR(decodeSample(kS16, out, 44 + 4 * middle + 2),
                sineAt(sineOf(500, 0), double(middle) / o.rate), 2.0 / 32768);
    const std::uint32_t last = o.frames - 1;
    EXPECT_GT(std::fabs(decodeSample(kS16, out, 44 + 4 * last + 2) -
                        sineAt(sineOf(500, 1), double(last) / o.rate)),
              0.05);
  }
}

// A shorter input that ends inside the data its header declares, while it
// is converted: the texts of a merge that fails, exit status -1, and an
// output with the frames whose converted samples what was read could make.
TEST_F(CliRateTest, TheShorterCutShort) {
  const TestFmt lf = fmtOfKind(kS16, 2, 48000);
  const TestFmt sf = fmtOfKind(kS16, 1, 44100);
  const std::string longData = sineData(kS16, 2, 48000, 9600, 700);
  const std::string shortData = sineData(kS16, 1, 44100, 2000, 1000);
  WavBuilder().header().fmt(lf).data(longData).write(path("l.wav"));
  WavBuilder()
      .header()
      .fmt(sf)
      .chunkDeclared("data", 2 * 4410, shortData)
      .write(path("s.wav"));
  const CliResult r = run({"--any-pcm", "l.wav", "s.wav", "out.wav"});
  EXPECT_EQ(r.status, kExitFailure);
  const ReportText lr =
      canonicalReport("l.wav", lf, std::uint32_t(longData.size()));
  const ReportText sr = canonicalReport("s.wav", sf, 2 * 4410);
  EXPECT_EQ(r.out, sjis(lr.out + sr.out +
                        "\n変換:\n  [s.wav] サンプリング周波数 44100 [Hz] → "
                        "48000 [Hz] (超高品質, 直線位相)\n"));
  EXPECT_EQ(r.err, sjis(lr.err + sr.err + "wavDataWriteでエラー発生.\n"));
  // At most the 2177 frames 2000 samples last at 48 kHz, less what the
  // filter still needed of the samples that never came (under 20 ms).
  const std::string out = fileRead(path("out.wav"));
  ASSERT_EQ((out.size() - 44) % 4, 0u);
  const std::size_t written = (out.size() - 44) / 4;
  EXPECT_LE(written, framesAt(2000, 44100, 48000));
  EXPECT_GE(written, framesAt(2000, 44100, 48000) - 960);
  EXPECT_TRUE(out.substr(0, 4) == "RIFF");
  for (std::size_t k = 0; k < written; ++k) {
    ASSERT_EQ(out.substr(44 + 4 * k, 2), longData.substr(4 * k, 2)) << k;
  }
}

}  // namespace
