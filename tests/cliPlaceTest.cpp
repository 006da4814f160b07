// --offset and --drift as a user sees them: the report's lines for the
// shorter input's place and clock, the output's length (from the earlier
// start to the later end), and every frame: left the longer input's first
// channel where it has a frame, else silence; right the shorter input's
// first channel where it has one (as it was, or with a drift or another
// rate converted: the sine it holds, at the moment its own clock gives),
// else the longer's second channel or silence. The expected frames are
// worked out here from the placement the options name.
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

class CliPlaceTest : public TempDirTest {};

struct Input {
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint32_t frames;
};

TEST_F(CliPlaceTest, TheShorterPlacedAndItsClockFollowed) {
  const struct {
    const char* name;
    Input longer;
    Input shorter;
    std::vector<std::string> options;
    std::int64_t offset;  // in the longer's frames
    double drift;         // ppm
    std::string lines;    // the report's lines after "変換:"
  } cases[] = {
      {"inside the longer",
       {2, 8000, 16000},
       {1, 8000, 4000},
       {"--offset=0.25"},
       2000,
       0,
       "  [s.wav] 開始位置 +0.250000 [秒] (+2000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"starting before the longer",
       {2, 8000, 16000},
       {1, 8000, 4000},
       {"--offset=-0.125"},
       -1000,
       0,
       "  [s.wav] 開始位置 -0.125000 [秒] (-1000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"running past the longer's end",
       {2, 8000, 16000},
       {1, 8000, 4000},
       {"--offset=1.75"},
       14000,
       0,
       "  [s.wav] 開始位置 +1.750000 [秒] (+14000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"after a gap, the longer mono",
       {1, 8000, 16000},
       {2, 8000, 4000},
       {"--offset=2.5"},
       20000,
       0,
       "  [l.wav] モノラル: 右チャンネルは [s.wav] の終わりから無音\n"
       "  [s.wav] 開始位置 +2.500000 [秒] (+20000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"fractions of a frame rounded to the nearest",
       {2, 8000, 16000},
       {1, 8000, 4000},
       {"--offset=0.00019"},
       2,
       0,
       "  [s.wav] 開始位置 +0.000250 [秒] (+2 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"a clock 200 ppm fast, placed later",
       {2, 8000, 24000},
       {1, 8000, 16000},
       {"--drift=200", "--offset=0.5"},
       4000,
       200,
       "  [s.wav] 時計のずれ +200.000 [ppm]: サンプリング周波数 8001.600 [Hz] "
       "→ 8000 [Hz] (超高品質, 直線位相)\n"
       "  [s.wav] 開始位置 +0.500000 [秒] (+4000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"a clock 200 ppm slow, starting first",
       {2, 8000, 24000},
       {1, 8000, 16000},
       {"--offset=-0.5", "--drift=-200"},
       -4000,
       -200,
       "  [s.wav] 時計のずれ -200.000 [ppm]: サンプリング周波数 7998.400 [Hz] "
       "→ 8000 [Hz] (超高品質, 直線位相)\n"
       "  [s.wav] 開始位置 -0.500000 [秒] (-4000 [フレーム]), [l.wav] "
       "の始めから\n"},
      {"two rates and a drift, the longer mono",
       {1, 48000, 96000},
       {2, 44100, 44100},
       {"--drift=-35.5", "--offset=0.75"},
       36000,
       -35.5,
       "  [l.wav] モノラル: 右チャンネルは [s.wav] の終わりから無音\n"
       "  [s.wav] 時計のずれ -35.500 [ppm]: サンプリング周波数 44098.434 [Hz] "
       "→ 48000 [Hz] (超高品質, 直線位相)\n"
       "  [s.wav] 開始位置 +0.750000 [秒] (+36000 [フレーム]), [l.wav] "
       "の始めから\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Input& l = c.longer;
    const Input& s = c.shorter;
    // Each channel a sine of its own; the shorter's first channel is the
    // one placed.
    const SineSpec longerSines[] = {{300, 0.1}, {500, 0.7}};
    const SineSpec shorterSines[] = {{1000, 0.3}, {700, 1.1}};
    const std::string longData =
        sineSamples(kS16, l.channels, l.rate, l.frames, longerSines);
    const std::string shortData =
        sineSamples(kS16, s.channels, s.rate, s.frames, shorterSines);
    const TestFmt lf = fmtOfKind(kS16, l.channels, l.rate);
    const TestFmt sf = fmtOfKind(kS16, s.channels, s.rate);
    WavBuilder().header().fmt(lf).data(longData).write(path("l.wav"));
    WavBuilder().header().fmt(sf).data(shortData).write(path("s.wav"));
    std::filesystem::remove(fsPath(path("out.wav")));

    std::vector<std::string> args = c.options;
    for (const char* name : {"l.wav", "s.wav", "out.wav"}) args.push_back(name);
    const CliResult r = cliRun(args, dir_.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const ReportText lr =
        canonicalReport("l.wav", lf, std::uint32_t(longData.size()));
    const ReportText sr =
        canonicalReport("s.wav", sf, std::uint32_t(shortData.size()));
    EXPECT_EQ(r.out, sjis(lr.out + sr.out + "\n変換:\n" + c.lines +
                          mergedText("l.wav", "s.wav", "out.wav")));
    EXPECT_EQ(r.err, sjis(lr.err + sr.err));

    // Where each input stands in the output, and the output's length.
    const std::int64_t longerStart = std::max<std::int64_t>(0, -c.offset);
    const std::int64_t shorterStart = std::max<std::int64_t>(0, c.offset);
    const double ratio = double(l.rate) / (s.rate * (1 + c.drift / 1e6));
    const bool converted = ratio != 1.0;
    const std::int64_t shorterFrames =
        converted ? std::int64_t(std::floor(s.frames * ratio + 0.5))
                  : std::int64_t{s.frames};
    const std::int64_t frames =
        std::max(longerStart + l.frames, shorterStart + shorterFrames);
    const std::string out = fileRead(path("out.wav"));
    ASSERT_EQ(out.size(), 44 + 4 * std::size_t(frames));
    EXPECT_EQ(out.substr(40, 4), le32(std::uint32_t(4 * frames)));

    // Every frame. The converted sine is checked past the filter's reach
    // from its edges (20 ms), within two 16-bit steps of its formula: its
    // first sample's moment is the placed frame, and each later sample's
    // the shorter's own time scaled by its clock.
    const std::int64_t edge = l.rate / 50;
    double worst = 0.0;
    for (std::int64_t k = 0; k < frames; ++k) {
      const double left = decodeSample(kS16, out, 44 + 4 * std::size_t(k));
      const double right = decodeSample(kS16, out, 46 + 4 * std::size_t(k));
      const std::int64_t li = k - longerStart;
      const std::int64_t si = k - shorterStart;
      const bool hasLonger = li >= 0 && li < l.frames;
      const bool hasShorter = si >= 0 && si < shorterFrames;
      const std::size_t lAt = std::size_t(li) * l.channels * 2;
      ASSERT_EQ(left, hasLonger ? decodeSample(kS16, longData, lAt) : 0.0)
          << "left, frame " << k;
      if (!hasShorter) {
        const double fallback = hasLonger && l.channels == 2
                                    ? decodeSample(kS16, longData, lAt + 2)
                                    : 0.0;
        ASSERT_EQ(right, fallback) << "right, frame " << k;
      } else if (!converted) {
        ASSERT_EQ(right, decodeSample(kS16, shortData,
                                      std::size_t(si) * s.channels * 2))
            << "right, frame " << k;
      } else if (si >= edge && si + edge < shorterFrames) {
        const double own = double(si) / ratio / s.rate;  // its own time
        worst =
            std::max(worst, std::fabs(right - sineAt(shorterSines[0], own)));
      }
    }
    EXPECT_LE(worst, 2.0 / 32768);
  }
}

// Without a placement every byte is as before: --offset=0 on a pair of one
// rate gives the frames of --any-pcm, and only the report's place line.
TEST_F(CliPlaceTest, NoOffsetNoDriftChangesNoSample) {
  const SineSpec sines[] = {{440, 0.0}, {660, 0.5}};
  WavBuilder()
      .header()
      .fmt(fmtOfKind(kS24, 2, 8000))
      .data(sineSamples(kS24, 2, 8000, 3000, sines))
      .write(path("a.wav"));
  WavBuilder()
      .header()
      .fmt(fmtOfKind(kS16, 1, 8000))
      .data(sineSamples(kS16, 1, 8000, 2000, sines))
      .write(path("b.wav"));
  const CliResult any =
      cliRun({"--any-pcm", "a.wav", "b.wav", "any.wav"}, dir_.string());
  const CliResult zero =
      cliRun({"--offset=-0", "--drift=0", "a.wav", "b.wav", "zero.wav"},
             dir_.string());
  ASSERT_EQ(any.status, 0);
  ASSERT_EQ(zero.status, 0);
  EXPECT_EQ(fileRead(path("any.wav")), fileRead(path("zero.wav")));
  const std::string place = sjis(
      "  [b.wav] 開始位置 +0.000000 [秒] (+0 [フレーム]), [a.wav] "
      "の始めから\n");
  const std::size_t at = zero.out.find(place);
  ASSERT_NE(at, std::string::npos);
  std::string anyOut = any.out;
  anyOut.replace(anyOut.rfind("any.wav"), 7, "zero.wav");
  EXPECT_EQ(zero.out.substr(0, at) + zero.out.substr(at + place.size()),
            anyOut);
}

}  // namespace
