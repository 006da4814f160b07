// --align as a user sees it, on sound made here: two "recorders" hear one
// source (noise bursts, speech-like bursts with pauses), each with
// a tone, a gain and a noise of its own, each starting at its own moment,
// the shorter's clock running apart. The offset and drift it reports are
// held to what the recorders were made with; the output's two channels are
// held in line by an estimate of this test's own (the lag of the best
// match of the left channel in the right, windows along the overlap);
// with two microphones in one room, placed within the acoustic path
// between them.
// And what it refuses: inputs that share no sound, a silent one, one too
// short (also one whose data chunk declares more than it holds), one
// sampled too slowly, a click track (refused, or placed right: never wrongly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/cliRun.h"
#include "support/testDir.h"
#include "support/testSignal.h"
#include "support/wavBuilder.h"

namespace {

class CliAlignTest : public TempDirTest {};

// The number after `label` in the report (Shift_JIS bytes), or NaN.
double figureAfter(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(sjis(label));
  if (at == std::string::npos) return std::nan("");
  return std::strtod(out.c_str() + at + sjis(label).size(), nullptr);
}

// The lag (in samples, with a fraction) at which `right` best matches
// `left` around frame `at`: normalised correlation of 4096 samples over
// lags -16..16, the peak refined by a parabola. This test's own estimate.
double lagAt(const std::vector<double>& left, const std::vector<double>& right,
             std::size_t at) {
  constexpr int kReach = 16;
  constexpr std::size_t kLength = 4096;
  std::vector<double> r(2 * kReach + 1);
  for (int lag = -kReach; lag <= kReach; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < kLength; ++i) {
      const double x = left[at + i];
      const double y = right[std::size_t(std::int64_t(at + i) + lag)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    r[std::size_t(lag + kReach)] =
        xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }
  const std::size_t best =
      std::size_t(std::max_element(r.begin(), r.end()) - r.begin());
  double fraction = 0;
  if (best > 0 && best + 1 < r.size()) {
    const double bend = r[best - 1] - 2 * r[best] + r[best + 1];
    if (bend < 0) fraction = 0.5 * (r[best - 1] - r[best + 1]) / bend;
  }
  // The right channel's sample that matches left[at] lies at at + lag.
  return double(best) - kReach + fraction;
}

struct Take {
  Kind kind;
  std::uint16_t channels;
  Recorder recorder;
};

TEST_F(CliAlignTest, RecordingsOfOneSourceLinedUp) {
  const struct {
    const char* name;
    Source source;
    Take longer;
    Take shorter;
  } cases[] = {
      {"noise bursts, later, 200 ppm fast",
       {Material::kNoiseBursts, 1, 60},
       {kS16, 1, {16000, 10.0, 40, 0, 0.3, 0.8, 0.002, 11}},
       {kS16, 1, {16000, 13.25, 25, 200, -0.2, 0.5, 0.004, 12}}},
      {"noise bursts, starting first, 200 ppm slow, a stereo 24-bit longer",
       {Material::kNoiseBursts, 2, 60},
       {kS24, 2, {16000, 5.0, 40, 0, -0.25, 0.9, 0.003, 21}},
       {kS16, 1, {16000, 3.5, 30, -200, 0.2, 0.4, 0.002, 22}}},
      {"speech-like, two rates and 35 ppm",
       {Material::kSpeechLike, 3, 40},
       {kS16, 2, {48000, 1.0, 14, 0, 0.2, 0.7, 0.003, 31}},
       {kS16, 1, {44100, 3.0, 10, 35, -0.15, 1.2, 0.003, 32}}},
      {"speech-like, mono 16 kHz, no drift, the shorter named first",
       {Material::kSpeechLike, 4, 60},
       {kS16, 1, {16000, 2.0, 40, 0, 0.0, 0.6, 0.001, 41}},
       {kF32, 1, {16000, 20.0, 15, 0, 0.3, 0.3, 0.004, 42}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recorder& l = c.longer.recorder;
    const Recorder& s = c.shorter.recorder;
    const std::vector<double> longer = recordingMake(l, c.source);
    const std::vector<double> shorter = recordingMake(s, c.source);
    recordingWrite(path("l.wav"), c.longer.kind, c.longer.channels, l.rate,
                   longer, std::vector<double>(longer.size(), 0.1));
    recordingWrite(path("s.wav"), c.shorter.kind, c.shorter.channels, s.rate,
                   shorter);
    const bool shorterFirst =
        c.longer.kind.bits != 16 || c.shorter.kind.isFloat;
    const CliResult r =
        shorterFirst
            ? cliRun({"--align", "s.wav", "l.wav", "out.wav"}, dir_.string())
            : cliRun({"--align", "l.wav", "s.wav", "out.wav"}, dir_.string());
    ASSERT_EQ(r.status, 0) << r.err;

    // What the recorders were made with: the shorter started s.start - l.start
    // seconds into the longer (the longer's clock is true), and its clock
    // runs s.ppm apart.
    const double trueOffset = (s.start - l.start) * l.rate;
    const double offset = figureAfter(r.out, "  [s.wav] の位置: ");
    const double frames = figureAfter(r.out, "[秒] (");
    const double drift = figureAfter(r.out, "  時計のずれ: ");
    EXPECT_NEAR(offset, (s.start - l.start), 1.0 / l.rate);
    EXPECT_NEAR(frames, trueOffset, 1.0);
    // The drift within what puts the shorter's end within a sample.
    const double span = s.seconds * l.rate;
    EXPECT_LE(std::fabs(drift - s.ppm) * 1e-6 * span, 1.0)
        << "drift " << drift << " ppm";
    EXPECT_NE(r.out.find(sjis("区間が 1 サンプル以内で一致")),
              std::string::npos);
    std::printf(
        "  [%s] offset %+.2f samples, drift %+.3f ppm (%.2f samples over "
        "the shorter)\n",
        c.name, frames - trueOffset, drift - s.ppm,
        (drift - s.ppm) * 1e-6 * span);

    // The output: its channels in line everywhere the two overlap, by this
    // test's own estimate, within a sample.
    const std::string out = fileRead(path("out.wav"));
    const Kind outKind = c.longer.kind.bits > 16 || c.shorter.kind.isFloat
                             ? (c.shorter.kind.isFloat ? kF32 : kS24)
                             : kS16;
    const std::size_t sample = outKind.bits / 8;
    const std::size_t header = outKind.isFloat ? 58 : (sample == 3 ? 80 : 44);
    const std::size_t total = (out.size() - header) / (2 * sample);
    std::vector<double> left(total), right(total);
    for (std::size_t k = 0; k < total; ++k) {
      left[k] = decodeSample(outKind, out, header + 2 * sample * k);
      right[k] = decodeSample(outKind, out, header + 2 * sample * k + sample);
    }
    const std::int64_t longerStart =
        std::max<std::int64_t>(0, -std::int64_t(std::llround(trueOffset)));
    const double begin =
        std::max(double(longerStart), trueOffset + double(longerStart)) + 64;
    const double end =
        std::min<double>(double(longerStart) + double(longer.size()),
                         trueOffset + double(longerStart) + span) -
        4096 - 64;
    int checked = 0;
    for (int w = 0; w < 16; ++w) {
      const std::size_t at = std::size_t(begin + (end - begin) * w / 15);
      // Only where there is sound to match.
      double energy = 0;
      for (std::size_t i = 0; i < 4096; ++i)
        energy += left[at + i] * left[at + i];
      if (energy < 4096 * 1e-4) continue;
      ++checked;
      EXPECT_LE(std::fabs(lagAt(left, right, at)), 1.0) << "at frame " << at;
    }
    EXPECT_GE(checked, 4);
  }
}

// Two microphones in one room, each on its own recorder near its own
// speaker, each hearing the other speaker 30 and 26 dB down, 3 and 4 ms
// later (48 and 64 samples): the shorter placed within that acoustic path,
// and no drift left.
TEST_F(CliAlignTest, TwoMicrophonesInOneRoom) {
  const Source a{Material::kSpeechLike, 8, 70};
  const Source b{Material::kSpeechLike, 9, 70};
  Recorder l{16000, 1.0, 60, 0, 0.1, 0.8, 0.001, 81};
  l.crossGain = 0.0316;
  l.crossDelay = 0.003;
  Recorder s{16000, 6.5, 45, 60, -0.1, 0.7, 0.001, 82};
  s.crossGain = 0.05;
  s.crossDelay = 0.004;
  const std::vector<double> longer = recordingMake(l, a, &b);
  const std::vector<double> shorter = recordingMake(s, b, &a);
  recordingWrite(path("l.wav"), kS16, 1, l.rate, longer);
  recordingWrite(path("s.wav"), kS16, 1, s.rate, shorter);
  const CliResult r =
      cliRun({"--align", "l.wav", "s.wav", "out.wav"}, dir_.string());
  ASSERT_EQ(r.status, 0) << r.err;

  const double acoustic = 0.004 * l.rate;
  const double trueOffset = (s.start - l.start) * l.rate;
  const double span = s.seconds * l.rate;
  EXPECT_LE(std::fabs(figureAfter(r.out, "[秒] (") - trueOffset), acoustic + 1);
  // No drift left: over the whole shorter, less than a sample.
  const double drift = figureAfter(r.out, "  時計のずれ: ");
  EXPECT_LE(std::fabs(drift - s.ppm) * 1e-6 * span, 1.0)
      << "drift " << drift << " ppm";

  // Those two bound the whole overlap: at its start within the path, and
  // the clock's error moves it by less than a sample to its end. (A lag
  // estimate on the output cannot tell here: voiced speech matches itself a
  // pitch period away, as far as the path is long.)
  std::printf("  [one room] offset %+.2f samples, drift %+.3f ppm\n",
              figureAfter(r.out, "[秒] (") - trueOffset, drift - s.ppm);
}

// What cannot be aligned is refused: exit status -1, no output, the text
// that says why and what helps.
TEST_F(CliAlignTest, Refusals) {
  const Source talk{Material::kSpeechLike, 5, 40};
  const Source other{Material::kSpeechLike, 6, 40};
  const Source silence{Material::kSilence, 0, 40};
  const Recorder a{16000, 1.0, 30, 0, 0.1, 0.8, 0.002, 51};
  const Recorder b{16000, 6.0, 20, 40, -0.1, 0.6, 0.002, 52};
  Recorder shortB = b;
  shortB.seconds = 3.0;
  const struct {
    const char* name;
    Source longerSource;
    Recorder longer;
    Source shorterSource;
    Recorder shorter;
    std::string err;  // the refusal's text, or its start
    bool exact;
  } cases[] = {
      {"two different conversations", talk, a, other, b,
       "\n[s.wav] と [l.wav] に共通の音が見つかりません (", false},
      {"a silent file", talk, a, silence, Recorder{16000, 0, 20},
       "\n[s.wav] に音がありません (-70 [dBFS] 未満). "
       "音で位置を合わせるには, "
       "両方のファイルに同じ音が入っている必要があります.\n",
       true},
      {"too short to align", talk, a, talk, shortB,
       "\n[s.wav] は 3.000 [秒] しかありません. 音で位置を合わせるには 5 "
       "秒以上必要です. --offset と --drift で指定してください.\n",
       true},
      {"sampled too slowly to align", talk, a, talk,
       Recorder{800, 6.0, 20, 40, -0.1, 0.6, 0.002, 53},
       "\n[s.wav] のサンプリング周波数は 800 [Hz] です. 音で位置を合わせるには "
       "1000 [Hz] 以上必要です. --offset と --drift で指定してください.\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recordingWrite(path("l.wav"), kS16, 1, c.longer.rate,
                   recordingMake(c.longer, c.longerSource));
    recordingWrite(path("s.wav"), kS16, 1, c.shorter.rate,
                   recordingMake(c.shorter, c.shorterSource));
    const CliResult r =
        cliRun({"--align", "l.wav", "s.wav", "out.wav"}, dir_.string());
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_FALSE(exists("out.wav"));
    const std::string want = sjis(c.err);
    const std::string tail = r.err.substr(
        r.err.rfind("\n\n") == std::string::npos ? 0 : r.err.rfind("\n["));
    if (c.exact) {
      EXPECT_EQ(tail, want);
    } else {
      EXPECT_EQ(tail.substr(0, want.size()), want);
      EXPECT_NE(tail.find(sjis("同じ場面の録音か確かめてください. "
                               "位置が分かっていれば --offset と --drift "
                               "で指定できます.\n")),
                std::string::npos);
    }
    // Nothing of the analysis's report on standard output.
    EXPECT_EQ(r.out.find(sjis("位置合わせ")), std::string::npos);
  }

  // A data chunk that declares far more than the file holds (4 GiB for 3
  // seconds): the analysis reads what is there, and says that it is too
  // short, without reserving room for what is not.
  recordingWrite(path("l.wav"), kS16, 1, a.rate, recordingMake(a, talk));
  recordingWrite(path("s.wav"), kS16, 1, shortB.rate,
                 recordingMake(shortB, talk));
  std::string bytes = fileRead(path("s.wav"));
  const std::size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  bytes.replace(data + 4, 4, "\xF0\xFF\xFF\xFF");
  fileWrite(path("s.wav"), bytes);
  const CliResult r =
      cliRun({"--align", "l.wav", "s.wav", "out.wav"}, dir_.string());
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_FALSE(exists("out.wav"));
  EXPECT_NE(r.err.find(sjis("[s.wav] は 3.000 [秒] しかありません.")),
            std::string::npos)
      << r.err;
}

// A click track, the same click every half second in both: refused as
// repeating, or aligned right; never placed a click away.
TEST_F(CliAlignTest, AClickTrackIsNeverPlacedWrongly) {
  const Source clicks{Material::kClicks, 7, 40};
  const Recorder l{16000, 1.0, 30, 0, 0.1, 0.8, 0.001, 71};
  const Recorder s{16000, 7.3, 15, 20, -0.1, 0.5, 0.001, 72};
  recordingWrite(path("l.wav"), kS16, 1, l.rate, recordingMake(l, clicks));
  recordingWrite(path("s.wav"), kS16, 1, s.rate, recordingMake(s, clicks));
  const CliResult r =
      cliRun({"--align", "l.wav", "s.wav", "out.wav"}, dir_.string());
  if (r.status == 0) {
    EXPECT_NEAR(figureAfter(r.out, "[秒] ("), (s.start - l.start) * l.rate,
                1.0);
  } else {
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_FALSE(exists("out.wav"));
    EXPECT_NE(
        r.err.find(sjis("ごとに繰り返していて, 位置が一つに決まりません. ")),
        std::string::npos)
        << r.err;
  }
}

}  // namespace
