// The rate converter behind wavrate/wavRate.h, driven as the merge drives
// it, block by block, without files: sums of sines whose exact values at
// the new rate come from their formula; the length it gives against
// wavRateLengthGet; that the blocks it is fed in change no bit; the rates
// it refuses. And the elementary functions its filters are designed with
// (wavrate/wavRateMath.h), against the C library's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/wavWide.h"
#include "wavrate/wavRate.h"
#include "wavrate/wavRateMath.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sum of sines: frequency (Hz), amplitude, phase (radians).
struct Sine {
  double frequency;
  double amplitude;
  double phase;
};

double sinesAt(const std::vector<Sine>& sines, double t) {
  double v = 0.0;
  for (const Sine& s : sines) {
    v += s.amplitude * std::sin(2.0 * kPi * s.frequency * t + s.phase);
  }
  return v;
}

// Runs `in` through a converter from `inRate` to `outRate`, `inBlock`
// samples offered and `outRoom` asked for at a time, then drains it.
std::vector<double> convert(const std::vector<double>& in, double inRate,
                            double outRate, std::size_t inBlock,
                            std::size_t outRoom) {
  WavRatePtr rate(wavRateCreate(inRate, outRate));
  EXPECT_TRUE(rate);
  std::vector<double> out;
  if (!rate) return out;
  std::vector<double> buffer(outRoom);
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t offered = std::min(inBlock, in.size() - at);
    std::size_t used = 0;
    std::size_t made = 0;
    EXPECT_EQ(0, wavRateConvert(rate.get(), in.data() + at, offered, &used,
                                buffer.data(), outRoom, &made));
    // It takes input or gives output on every call while input is left.
    EXPECT_TRUE(used > 0 || made > 0);
    if (used == 0 && made == 0) return out;
    at += used;
    out.insert(out.end(), buffer.data(), buffer.data() + made);
  }
  for (;;) {
    std::size_t used = 0;
    std::size_t made = 0;
    EXPECT_EQ(0, wavRateConvert(rate.get(), nullptr, 0, &used, buffer.data(),
                                outRoom, &made));
    if (made == 0) break;
    out.insert(out.end(), buffer.data(), buffer.data() + made);
  }
  return out;
}

// The rates duvox is asked to merge most, and the cases the issue names:
// up, down, by small and large ratios. The sines lie in the band the
// converter passes (to 95% of the lower rate's Nyquist frequency); away
// from the start and the end, where the file's sudden edges ring, each
// converted sample must be the formula's value to within 1e-8: the
// filters' 28 bits of precision (4e-9 of full scale) with room for the
// sum of several sines.
TEST(WavRateTest, SumsOfSinesComeOutAsTheirFormula) {
  const struct {
    std::uint32_t in, out;
  } cases[] = {{44100, 48000}, {48000, 44100}, {22050, 48000},
               {16000, 8000},  {44100, 96000}, {8000, 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " Hz to " + std::to_string(c.out));
    const double nyquist = std::min(c.in, c.out) / 2.0;
    const std::vector<Sine> sines = {{0.013 * nyquist, 0.3, 0.4},
                                     {0.31 * nyquist, 0.2, 1.1},
                                     {0.77 * nyquist, 0.2, 2.5},
                                     {0.93 * nyquist, 0.2, 0.7}};
    const std::size_t frames = c.in / 2;  // half a second
    std::vector<double> in(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      in[i] = sinesAt(sines, static_cast<double>(i) / c.in);
    }
    const std::vector<double> out = convert(in, c.in, c.out, 1000, 777);
    EXPECT_EQ(out.size(), wavRateLengthGet(frames, c.in, c.out));
    // 30 ms from each end: past the filter's reach.
    const std::size_t edge = c.out * 3 / 100;
    double worst = 0.0;
    for (std::size_t k = edge; k + edge < out.size(); ++k) {
      const double want = sinesAt(sines, static_cast<double>(k) / c.out);
      worst = std::max(worst, std::fabs(out[k] - want));
    }
    EXPECT_LT(worst, 1e-8);
    // No delay: the first sample is at the first input's moment, so at
    // the very start the output follows the formula too, give or take
    // the ringing of a sine that starts at once (a few percent).
    EXPECT_NEAR(out[0], sinesAt(sines, 0.0), 0.1);
  }
}

// A constant input gives that constant (the filter's gain is 1), and an
// input of a single sample gives the converter's length, not silence.
TEST(WavRateTest, ConstantsAndSingleSamples) {
  const std::vector<double> ones(20000, 0.5);
  const std::vector<double> out = convert(ones, 44100, 48000, 4096, 4096);
  ASSERT_EQ(out.size(), wavRateLengthGet(20000, 44100, 48000));
  for (std::size_t k = 2000; k + 2000 < out.size(); ++k) {
    ASSERT_NEAR(out[k], 0.5, 1e-8) << "at " << k;
  }
  const std::vector<double> one = convert({0.25}, 44100, 96000, 1, 16);
  ASSERT_EQ(one.size(), 2u);  // 96000 / 44100 = 2.18: two samples
  EXPECT_NEAR(one[0], 0.25, 0.01);
}

// The drained length is the input's length at the new rate, rounded to
// the nearest sample (halves up), for any length: short inputs that end
// inside the filter, and lengths around a block's.
TEST(WavRateTest, LengthIsTheInputsPlayingTime) {
  const struct {
    std::uint32_t in, out;
  } ratios[] = {{44100, 48000}, {48000, 44100}, {16000, 8000},
                {8000, 384000}, {384000, 8000}, {44100, 44101}};
  const std::size_t lengths[] = {1, 2, 3, 7, 31, 160, 1000, 4095, 8193, 30001};
  for (const auto& r : ratios) {
    for (const std::size_t n : lengths) {
      SCOPED_TRACE(std::to_string(n) + " samples, " + std::to_string(r.in) +
                   " Hz to " + std::to_string(r.out));
      const std::vector<double> in(n, 0.125);
      EXPECT_EQ(convert(in, r.in, r.out, 2048, 1500).size(),
                wavRateLengthGet(n, r.in, r.out));
    }
  }
}

// The merge feeds the converter in chunks of its own and asks for what its
// blocks need: how the input is cut up changes no bit of the output.
TEST(WavRateTest, BlocksChangeNoBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.9, 0.9);
  std::vector<double> in(40000);
  for (double& v : in) v = noise(random);
  const std::vector<double> whole = convert(in, 48000, 44100, 40000, 50000);
  const struct {
    std::size_t inBlock, outRoom;
  } cuts[] = {{1, 1}, {3, 1000}, {1000, 3}, {8192, 8192}, {777, 12345}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.inBlock) + " in, " +
                 std::to_string(cut.outRoom) + " out");
    const std::vector<double> out =
        convert(in, 48000, 44100, cut.inBlock, cut.outRoom);
    ASSERT_EQ(out.size(), whole.size());
    EXPECT_TRUE(out == whole);
  }
}

// Rates the converter takes and those it refuses: none, NaN, or further
// apart than kWavRateRatioMax. A ratio that is no simple fraction (a
// clock 30 parts per million fast) is taken like any other.
TEST(WavRateTest, RatesTakenAndRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double in, out;
    bool made;
  } cases[] = {
      {44100, 48000, true},
      {1000, 256000, true},
      {256000, 1000, true},
      {1000, 256001, false},
      {256001, 1000, false},
      {0, 48000, false},
      {44100, 0, false},
      {-44100, 48000, false},
      {nan, 48000, false},
      {44100, 44100 * 1.00003, true},
      {4294967295.0, 4294967294.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " to " + std::to_string(c.out));
    WavRatePtr rate(wavRateCreate(c.in, c.out));
    EXPECT_EQ(static_cast<bool>(rate), c.made);
  }
}

// Lengths and playing times compared past 64 bits, exactly (the expected
// values worked out with integers of any size).
TEST(WavRateTest, LengthsPast64Bits) {
  const struct {
    std::uint64_t frames;
    std::uint32_t in, out;
    std::uint64_t want;
  } cases[] = {
      {0, 44100, 48000, 0},
      {1, 44100, 48000, 1},
      {7, 48000, 44100, 6},  // 6.43
      {3, 16000, 8000, 2},   // 1.5: halves up
      {1, 16000, 8000, 1},   // 0.5
      {2305843009213693955u, 48000, 44100, 2118493264715081321u},
      {4611686018427387904u, 4294967295u, 4294967294u, 4611686017353646080u},
      {12345678901234567u, 8000, 384000, 592592587259259216u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames));
    EXPECT_EQ(wavRateLengthGet(c.frames, c.in, c.out), c.want);
  }
  // Playing times as the plan compares them, frames1 * rate2 against
  // frames2 * rate1: 2^64 - 2 frames at 47999 Hz play longer than 2^64 - 1
  // at 48000 Hz, by products that differ past 64 bits; equal times are
  // not less.
  const std::uint64_t most = ~std::uint64_t{0};
  EXPECT_TRUE(
      wavWideLess(wavWideMul(most, 47999), wavWideMul(most - 1, 48000)));
  EXPECT_FALSE(
      wavWideLess(wavWideMul(most - 1, 48000), wavWideMul(most, 47999)));
  EXPECT_FALSE(wavWideLess(wavWideMul(most, 48000), wavWideMul(most, 48000)));
}

// The filters' elementary functions against the C library's, over the
// ranges libsoxr calls them in and beyond: within 4 units in the last
// place (pow, whose error grows with y log x, within 64); sin and cos
// within 4 units of 1.0 as well, as some C libraries' own (Windows') lose
// that much near their zeros far from 0. And the values the filter design
// depends on exactly.
TEST(WavRateMathTest, CloseToTheCLibrary) {
  const auto ulps = [](double a, double b) {
    if (a == b || (std::isnan(a) && std::isnan(b))) return 0.0;
    const double unit =
        std::nextafter(std::fabs(b), std::numeric_limits<double>::infinity()) -
        std::fabs(b);
    return std::fabs(a - b) / unit;
  };
  // For sin and cos: the error in units of the last place of 1.0.
  const auto ulpsOfOne = [](double a, double b) {
    return std::fabs(a - b) / std::numeric_limits<double>::epsilon();
  };
  using Fn = double (*)(double);
  const struct {
    const char* name;
    Fn ours;
    Fn theirs;
    double low, high;
    bool logScale;
    bool ofOne;  // sin, cos: units of 1.0
  } functions[] = {
      {"sin", wavMathSin, [](double x) { return std::sin(x); }, -1e4, 1e4,
       false, true},
      {"cos", wavMathCos, [](double x) { return std::cos(x); }, -1e4, 1e4,
       false, true},
      {"exp", wavMathExp, [](double x) { return std::exp(x); }, -740, 709,
       false, false},
      {"log", wavMathLog, [](double x) { return std::log(x); }, 1e-300, 1e300,
       true, false},
      {"log10", wavMathLog10, [](double x) { return std::log10(x); }, 1e-30,
       1e30, true, false},
      {"atan", wavMathAtan, [](double x) { return std::atan(x); }, 1e-8, 1e8,
       true, false},
      {"asin", wavMathAsin, [](double x) { return std::asin(x); }, -1, 1, false,
       false},
      {"sqrt", wavMathSqrt, [](double x) { return std::sqrt(x); }, 0, 1e6,
       false, false},
  };
  std::mt19937_64 random(33);
  for (const auto& f : functions) {
    SCOPED_TRACE(f.name);
    std::uniform_real_distribution<double> pick(
        f.logScale ? std::log(f.low) : f.low,
        f.logScale ? std::log(f.high) : f.high);
    double worst = 0.0;
    for (int i = 0; i < 200000; ++i) {
      const double x = f.logScale ? std::exp(pick(random)) : pick(random);
      const double ours = f.ours(x);
      const double theirs = f.theirs(x);
      worst = std::max(
          worst, f.ofOne ? std::min(ulps(ours, theirs), ulpsOfOne(ours, theirs))
                         : ulps(ours, theirs));
      if (f.logScale) worst = std::max(worst, ulps(f.ours(-x), f.theirs(-x)));
    }
    EXPECT_LE(worst, 4.0);
  }
  std::uniform_real_distribution<double> base(1e-3, 100.0);
  std::uniform_real_distribution<double> power(-8.0, 8.0);
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  double worstPow = 0.0;
  double worstAtan2 = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double x = base(random);
    const double y = power(random);
    worstPow = std::max(worstPow, ulps(wavMathPow(x, y), std::pow(x, y)));
    const double a = coordinate(random);
    const double b = coordinate(random);
    worstAtan2 =
        std::max(worstAtan2, ulps(wavMathAtan2(a, b), std::atan2(a, b)));
  }
  EXPECT_LE(worstPow, 64.0);
  EXPECT_LE(worstAtan2, 4.0);

  // What the design and the FFT's tables rest on.
  EXPECT_EQ(4.0 * wavMathAtan(1.0), kPi);
  EXPECT_EQ(wavMathLog(8.0) / wavMathLog(2.0), 3.0);
  EXPECT_EQ(wavMathExp(0.0), 1.0);
  EXPECT_EQ(wavMathPow(2.0, 10.0), 1024.0);
  EXPECT_EQ(wavMathPow(-2.0, 3.0), -8.0);
  EXPECT_TRUE(std::isnan(wavMathPow(-2.0, 0.5)));
  EXPECT_EQ(wavMathSin(0.0), 0.0);
  EXPECT_EQ(wavMathCos(0.0), 1.0);
  EXPECT_EQ(wavMathAtan2(0.0, -1.0), kPi);
  EXPECT_EQ(wavMathAtan2(-1.0, 0.0), -kPi / 2);
  EXPECT_EQ(wavMathLog(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(wavMathLog(-1.0)));
  EXPECT_EQ(wavMathExp(-800.0), 0.0);
  EXPECT_EQ(wavMathExp(800.0), std::numeric_limits<double>::infinity());
  EXPECT_NEAR(wavMathExp(-730.0) / std::exp(-730.0), 1.0, 1e-6);  // subnormal
}

}  // namespace
