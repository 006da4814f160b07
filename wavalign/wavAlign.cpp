// The alignment (wavAlign.h): features of both inputs, the coarse
// correlation of parts of them, fine correlations of windows at the full
// rate, and a straight line through those. Every figure comes from
// + - * /, sqrt and the elementary functions of wavRateMath.h, and from
// the FFT and the converter, which give the same bits everywhere, so the
// same inputs are aligned to the same figures on every platform.
#include "wavalign/wavAlign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/wavConsole.h"
#include "common/wavFormat.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "wavalign/wavFft.h"
#include "wavrate/wavRate.h"
#include "wavrate/wavRateMath.h"

namespace {

// Features: the mean square of the first channel every 10 ms, as a
// logarithm (so that a recorder's gain only adds a constant), above a
// floor 100 dB under full scale.
constexpr std::uint32_t kFeatureRate = 100;
constexpr double kEnergyFloor = 1e-10;
// An input whose loudest 10 ms stay under -70 dB full scale has no sound
// to align by.
constexpr double kSilentEnergy = 1e-7;

// The coarse pass: parts of the shorter's features, a minute each, at most
// eight of them spread over its length; each is sought along the whole of
// the longer's. A drift of up to 1000 ppm moves a part by under a feature
// within it.
constexpr std::size_t kPartFeatures = 6000;
constexpr std::size_t kPartsMax = 8;
constexpr double kDriftMax = 1000.0;
// A peak that another place, at least 100 ms away, matches this closely
// cannot be told from it.
constexpr double kAmbiguity = 0.8;
constexpr std::size_t kPeakApart = 10;
// A part's peak must stand this many times above its correlation's root
// mean square to count.
constexpr double kPartPeakMin = 8.0;

// The fine passes: windows of half a second, sought within 50 ms of where
// the coarse figures put them, then within 5 ms of where the first fine
// pass does.
constexpr double kWindowSeconds = 0.5;
constexpr double kSearchCoarse = 0.05;
constexpr double kSearchFine = 0.005;
constexpr unsigned kWindowsFirst = 16;
constexpr unsigned kWindowsSecond = 48;
// Shorter samples fed to the converter before and after a window, so that
// the window's converted samples are past its filter's edges.
constexpr std::int64_t kWindowMargin = 4096;
// A window's peak must stand this many times above its correlation's
// root mean square.
constexpr double kWindowPeakMin = 6.0;

// One input as the analysis reads it.
struct WavSource {
  const WavInput* input = nullptr;
  std::uint64_t frames = 0;
  std::size_t frameBytes = 0;
  double rate = 0.0;
  WavDoublesGet decode = nullptr;
  WavFile file;
};

WavSource wavSourceGet(const WavInput& input) {
  WavSource source;
  source.input = &input;
  source.frameBytes = static_cast<std::size_t>(input.info.frameBytes);
  source.frames = input.info.frames;
  source.rate = input.info.sampleRate;
  source.decode = wavDoublesGetOf(input.info.sampleFormat);
  return source;
}

// Bytes read at a time.
constexpr std::size_t kReadBytes = std::size_t{1} << 19;

// Opens the source's file, unbuffered (every read is a block of its own).
// Returns 0, or -1 with the text written and the reason recorded.
int wavSourceOpen(WavSource* source) {
  source->file.reset(wavFileOpenRead(source->input->name));
  if (!source->file) {
    wavPrint(stderr, kTextOpenFailed, source->input->name);
    wavReasonSet(WavReason::kInputOpen, source->input->number);
    return -1;
  }
  std::setvbuf(source->file.get(), nullptr, _IONBF, 0);
  return 0;
}

// Reads `count` first-channel samples from frame `first` on into `out`:
// fewer where the file ends first. Returns how many.
std::size_t wavSamplesRead(WavSource* source, std::uint64_t first,
                           std::size_t count, std::vector<double>* out,
                           std::vector<unsigned char>* bytes) {
  out->resize(count);
  const std::int64_t at = source->input->info.dataOffset +
                          static_cast<std::int64_t>(first * source->frameBytes);
  if (wavFileSeek(source->file.get(), at) != 0) return 0;
  bytes->resize(count * source->frameBytes);
  const std::size_t got =
      std::fread(bytes->data(), source->frameBytes, count, source->file.get());
  source->decode(bytes->data(), source->frameBytes, out->data(), got);
  return got;
}

// ---- the features ----

// Reads the whole of `source` into its features (one every 10 ms of its
// own clock), and its loudest feature's mean square into `loudest`.
// Counts the bytes read into `done` for the progress line. Returns 0, or
// -1 when the file cannot be opened.
int wavFeaturesRead(WavSource* source, std::vector<float>* features,
                    double* loudest, std::uint64_t* done) {
  if (wavSourceOpen(source) != 0) return -1;
  if (wavFileSeek(source->file.get(), source->input->info.dataOffset) != 0) {
    return 0;
  }
  const std::uint64_t rate = source->input->info.sampleRate;
  const std::size_t blockFrames = kReadBytes / source->frameBytes;
  std::vector<unsigned char> bytes(blockFrames * source->frameBytes);
  std::vector<double> samples(blockFrames);
  features->clear();
  // Room for as many features as the declared length holds, up to three
  // hours' worth: a data chunk may declare more than the file has, and the
  // vector grows past that as it must.
  const std::uint64_t hopFrames = std::max<std::uint64_t>(rate / kFeatureRate, 1);
  features->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      source->frames / hopFrames + 1, kFeatureRate * 3 * 3600)));
  *loudest = 0.0;
  double sum = 0.0;
  std::uint64_t frame = 0;
  std::uint64_t hop = 0;
  // The frame where the current feature ends: floor((hop + 1) rate / 100).
  std::uint64_t hopEnd = rate / kFeatureRate;
  std::uint64_t hopStart = 0;
  while (frame < source->frames) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(source->frames - frame, blockFrames));
    const std::size_t got =
        std::fread(bytes.data(), source->frameBytes, want, source->file.get());
    source->decode(bytes.data(), source->frameBytes, samples.data(), got);
    for (std::size_t i = 0; i < got; ++i) {
      sum += samples[i] * samples[i];
      if (frame + i + 1 == hopEnd) {
        const double energy =
            sum / static_cast<double>(hopEnd - hopStart) + kEnergyFloor;
        *loudest = std::max(*loudest, energy);
        features->push_back(static_cast<float>(wavMathLog(energy)));
        sum = 0.0;
        ++hop;
        hopStart = hopEnd;
        hopEnd = (hop + 1) * rate / kFeatureRate;
      }
    }
    frame += got;
    *done += std::uint64_t{got} * source->frameBytes;
    wavProgressUpdate(*done);
    // A data chunk declared longer than the file: what is there.
    if (got < want) {
      source->frames = frame;
      break;
    }
  }
  return 0;
}

// ---- the coarse pass ----

std::size_t wavPowerOfTwoAbove(std::size_t n) {
  std::size_t size = 2;
  while (size < n) size *= 2;
  return size;
}

// The phase transform: each bin of a cross-spectrum brought near unit
// size, so that every frequency weighs nearly alike (the magnitude to the
// power 1 - kWhitening is left: sound that fills only part of the band, a
// chirp, still stands above the noise in the rest). A bin far quieter
// than the rest is not raised to their size.
constexpr double kWhitening = 0.8;
void wavPhaseTransform(std::vector<std::complex<double>>* bins) {
  double mean = 0.0;
  for (const auto& c : *bins) mean += std::abs(c);
  mean /= static_cast<double>(bins->size());
  const double floor = 1e-3 * mean + 1e-300;
  for (auto& c : *bins) c /= wavMathPow(std::abs(c) + floor, kWhitening);
  (*bins)[0] = 0.0;
}

// Where one part of the shorter's features fits the longer's best: at
// longer feature `lag` (with a fraction), the correlation there (`peak`),
// the best of it at least kPeakApart features away (`second`, at
// `secondLag`), and how far the peak stands above the correlation's root
// mean square.
struct WavPartMatch {
  double center = 0.0;  // the part's middle, in the shorter's features
  double offset = 0.0;  // lag less the part's start
  double peak = 0.0;
  double second = 0.0;
  double secondOffset = 0.0;
  double prominence = 0.0;
  double repeat = 0.0;     // how closely it repeats itself, 0 to 1
  double repeatLag = 0.0;  // and after how many features
  bool sound = false;
};

// Parabolic interpolation of a peak at `at` of `r`: the fraction, -0.5 to
// 0.5, by which the top of the parabola through it and its neighbours
// lies beside it.
double wavPeakFraction(double before, double at, double after) {
  const double bend = before - 2.0 * at + after;
  if (bend >= 0.0) return 0.0;
  const double fraction = 0.5 * (before - after) / bend;
  return std::max(-0.5, std::min(0.5, fraction));
}

// Finds, in `r` (the correlation at each lag), the best lag, the best at
// least `apart` lags from it, and the root mean square.
struct WavPeak {
  std::size_t at = 0;
  double value = 0.0;
  std::size_t secondAt = 0;
  double second = 0.0;
  double rms = 0.0;
};

template <typename T>
WavPeak wavPeakFind(const std::vector<T>& r, std::size_t apart) {
  WavPeak peak;
  double squares = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const double v = r[i];
    squares += v * v;
    if (i == 0 || v > peak.value) {
      peak.value = v;
      peak.at = i;
    }
  }
  peak.rms = r.empty() ? 0.0 : wavMathSqrt(squares / double(r.size()));
  bool found = false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::size_t distance = i > peak.at ? i - peak.at : peak.at - i;
    if (distance < apart) continue;
    // Only a local peak: not the main peak's slope.
    const double v = r[i];
    if ((i > 0 && r[i - 1] > v) || (i + 1 < r.size() && r[i + 1] > v)) {
      continue;
    }
    if (!found || v > peak.second) {
      peak.second = v;
      peak.secondAt = i;
      found = true;
    }
  }
  return peak;
}

// Correlates the part of `shorter` from `start` (`length` features) with
// the whole of `longer`, at every lag where the part lies within it, by
// overlapping FFTs of `fft`'s size (at least twice the length).
WavPartMatch wavPartMatch(const std::vector<float>& longer,
                          const std::vector<float>& shorter, std::size_t start,
                          std::size_t length, WavFft* fft, std::size_t size) {
  WavPartMatch match;
  match.center = static_cast<double>(start) + 0.5 * double(length);
  // The part, its mean taken away; a part of one level has no sound.
  std::vector<double> part(size, 0.0);
  double mean = 0.0;
  for (std::size_t i = 0; i < length; ++i) mean += shorter[start + i];
  mean /= static_cast<double>(length);
  double spread = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    part[i] = shorter[start + i] - mean;
    spread += part[i] * part[i];
  }
  if (spread / double(length) < 1e-2) return match;
  match.sound = true;
  std::vector<std::complex<double>> partBins(size / 2 + 1);
  wavFftForward(fft, part.data(), partBins.data());
  // How closely the part repeats itself: its autocorrelation at a lag of
  // kPeakApart features or more, up to half its length, over the part's
  // energy (each lag's sum scaled up to the length). A click track repeats
  // wholly; speech hardly.
  {
    std::vector<std::complex<double>> power(partBins.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
      power[k] = std::norm(partBins[k]);
    }
    std::vector<double> self(size);
    wavFftInverse(fft, power.data(), self.data());
    for (std::size_t lag = kPeakApart; lag <= length / 2; ++lag) {
      const double v =
          self[lag] / self[0] * double(length) / double(length - lag);
      // The first lag that repeats the part closely, or the closest.
      if (self[lag - 1] <= self[lag] && self[lag + 1] <= self[lag] &&
          v > match.repeat && match.repeat < kAmbiguity) {
        match.repeat = v;
        match.repeatLag = double(lag);
      }
    }
  }

  const std::size_t lags = longer.size() - length + 1;
  std::vector<float> r(lags);
  std::vector<double> block(size);
  std::vector<std::complex<double>> bins(size / 2 + 1);
  std::vector<double> out(size);
  const std::size_t step = size - length + 1;
  for (std::size_t first = 0; first < lags; first += step) {
    for (std::size_t i = 0; i < size; ++i) {
      block[i] = first + i < longer.size() ? longer[first + i] : 0.0;
    }
    wavFftForward(fft, block.data(), bins.data());
    for (std::size_t k = 0; k < bins.size(); ++k) {
      bins[k] *= std::conj(partBins[k]);
    }
    wavPhaseTransform(&bins);
    wavFftInverse(fft, bins.data(), out.data());
    const std::size_t count = std::min(step, lags - first);
    for (std::size_t i = 0; i < count; ++i) {
      r[first + i] = static_cast<float>(out[i] / double(size));
    }
  }
  const WavPeak peak = wavPeakFind(r, kPeakApart);
  double fraction = 0.0;
  if (peak.at > 0 && peak.at + 1 < lags) {
    fraction = wavPeakFraction(r[peak.at - 1], r[peak.at], r[peak.at + 1]);
  }
  match.offset = double(peak.at) + fraction - double(start);
  match.peak = peak.value;
  match.second = peak.second;
  match.secondOffset = double(peak.secondAt) - double(start);
  match.prominence = peak.rms > 0.0 ? peak.value / peak.rms : 0.0;
  return match;
}

// ---- the fine passes ----

// One window's offset: the shorter's sample `s` (a fraction of its own
// samples) lies at the longer's sample `q`.
struct WavWindowMatch {
  double s = 0.0;
  double q = 0.0;
  bool ambiguous = false;
};

// The line q = a + rho s through the windows, and how many lie within
// `tolerance` samples of it.
struct WavLine {
  double a = 0.0;
  double rho = 1.0;
  unsigned inliers = 0;
  double rms = 0.0;
};

// The least-squares line through the windows within `tolerance` of the
// line through two of them that has the most so, over every pair (the
// windows that match a wrong place scatter; the right ones lie on one
// line), and their root mean square residual.
WavLine wavLineFit(const std::vector<WavWindowMatch>& m, double tolerance) {
  WavLine best;
  const std::size_t n = m.size();
  const auto fit = [&](double a, double rho, WavLine* line) {
    // The least squares line through the windows near (a, rho), in
    // coordinates about their middle.
    double count = 0.0, ms = 0.0, mq = 0.0;
    for (const auto& w : m) {
      if (std::fabs(w.q - (a + rho * w.s)) > tolerance) continue;
      count += 1.0;
      ms += w.s;
      mq += w.q;
    }
    if (count < 2.0) return;
    ms /= count;
    mq /= count;
    double sss = 0.0, ssq = 0.0;
    for (const auto& w : m) {
      if (std::fabs(w.q - (a + rho * w.s)) > tolerance) continue;
      sss += (w.s - ms) * (w.s - ms);
      ssq += (w.s - ms) * (w.q - mq);
    }
    if (sss <= 0.0) return;
    line->rho = ssq / sss;
    line->a = mq - line->rho * ms;
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double ds = m[j].s - m[i].s;
      if (ds == 0.0) continue;
      const double rho = (m[j].q - m[i].q) / ds;
      const double a = m[i].q - rho * m[i].s;
      unsigned count = 0;
      for (const auto& w : m) {
        if (std::fabs(w.q - (a + rho * w.s)) <= tolerance) ++count;
      }
      if (count > best.inliers) {
        best.inliers = count;
        best.a = a;
        best.rho = rho;
      }
    }
  }
  if (best.inliers < 2) return WavLine{};
  WavLine line = best;
  fit(best.a, best.rho, &line);
  // Counted again about the fitted line.
  line.inliers = 0;
  double squares = 0.0;
  for (const auto& w : m) {
    const double residual = w.q - (line.a + line.rho * w.s);
    if (std::fabs(residual) <= tolerance) {
      ++line.inliers;
      squares += residual * residual;
    }
  }
  line.rms = line.inliers > 0 ? wavMathSqrt(squares / line.inliers) : 0.0;
  return line;
}

// The state of the fine passes: both sources open, the converter for the
// shorter's windows, the FFT of a window's correlation.
struct WavFine {
  WavSource* longer;
  WavSource* shorter;
  const std::vector<float>* features;  // the shorter's
  std::vector<double> longerSamples;
  std::vector<double> shorterSamples;
  std::vector<double> converted;
  std::vector<unsigned char> bytes;
};

// The shorter's window that starts at its sample `start`, converted to the
// longer's rate at `rho` longer samples per shorter sample, from
// kWindowMargin samples before it: `count` samples from the first whose
// moment is at or past `start`, whose moment (in shorter samples) goes to
// `*first`. Returns 0, or -1 where the file ends first or the converter
// fails.
int wavWindowConvert(WavFine* fine, WavRate* rate, double rho,
                     std::int64_t start, std::size_t count, double* first) {
  const std::int64_t from = start - kWindowMargin;
  const std::size_t length = static_cast<std::size_t>(
      std::ceil(double(count) / rho) + 2.0 * kWindowMargin);
  if (wavSamplesRead(fine->shorter, static_cast<std::uint64_t>(from), length,
                     &fine->shorterSamples, &fine->bytes) < length) {
    return -1;
  }
  if (wavRateClear(rate) != 0) return -1;
  // The converted samples: output j stands at shorter sample from + j/rho.
  const std::size_t skip =
      static_cast<std::size_t>(std::ceil(double(kWindowMargin) * rho));
  fine->converted.resize(skip + count + 64);
  std::size_t made = 0;
  std::size_t used = 0;
  while (made < fine->converted.size()) {
    std::size_t took = 0;
    std::size_t gave = 0;
    const bool drain = used == length;
    if (wavRateConvert(rate,
                       drain ? nullptr : fine->shorterSamples.data() + used,
                       length - used, &took, fine->converted.data() + made,
                       fine->converted.size() - made, &gave) != 0) {
      return -1;
    }
    used += took;
    made += gave;
    if (drain && gave == 0) break;
    if (!drain && took == 0 && gave == 0) return -1;
  }
  if (made < skip + count) return -1;
  fine->converted.erase(fine->converted.begin(),
                        fine->converted.begin() + std::ptrdiff_t(skip));
  fine->converted.resize(count);
  *first = double(from) + double(skip) / rho;
  return 0;
}

// How much a window of the shorter's features from feature `at` (`length`
// of them) rises: the sum of its features' rises (its onsets, in nepers
// of energy). Silence and steady sound rise little.
double wavRiseOf(const std::vector<float>& features, std::size_t at,
                 std::size_t length) {
  double rise = 0.0;
  for (std::size_t i = at + 1; i < at + length && i < features.size(); ++i) {
    rise += std::max(0.0, double(features[i]) - double(features[i - 1]));
  }
  return rise;
}

// One fine pass: `count` windows spread along the overlap that the line
// (a, rho) gives, each the one of its stretch that rises most, sought
// within `search` seconds of where the line puts it. Appends what each
// window with sound found to `matches`. Returns 0, or -1 when the
// converter or the FFT cannot be made.
int wavFinePass(WavFine* fine, double a, double rho, double search,
                unsigned count, std::vector<WavWindowMatch>* matches) {
  const double longerRate = fine->longer->rate;
  const double shorterRate = fine->shorter->rate;
  const std::size_t window =
      static_cast<std::size_t>(std::llround(kWindowSeconds * longerRate));
  const std::int64_t reach =
      static_cast<std::int64_t>(std::ceil(search * longerRate));
  const std::size_t size =
      wavPowerOfTwoAbove(window + 2 * static_cast<std::size_t>(reach));
  WavFftPtr fft(wavFftCreate(size));
  // The shorter's rate in the longer's seconds.
  WavRatePtr rate(wavRateCreate(longerRate / rho, longerRate));
  if (!fft || !rate) return -1;

  // The overlap, in the shorter's samples, less a window and the margins.
  const double shorterFrames = double(fine->shorter->frames);
  const double longerFrames = double(fine->longer->frames);
  const double margin = double(kWindowMargin) + 1.0;
  const double windowShorter = double(window) / rho;
  double begin = std::max(margin, (double(reach) + 1.0 - a) / rho);
  double end = std::min(shorterFrames - margin,
                        (longerFrames - double(reach) - 1.0 - a) / rho) -
               windowShorter;
  if (end <= begin) return 0;
  const double stretch = (end - begin) / count;
  // Windows in features, 10 ms each.
  const double perFeature = shorterRate / kFeatureRate;
  const std::size_t windowFeatures =
      static_cast<std::size_t>(std::ceil(windowShorter / perFeature));

  // The Hann window of a window's length, and the ramp of the region's
  // ends.
  constexpr double kPi = 3.14159265358979323846;
  std::vector<double> taper(window);
  for (std::size_t i = 0; i < window; ++i) {
    taper[i] =
        0.5 - 0.5 * wavMathCos(2.0 * kPi * (double(i) + 0.5) / double(window));
  }
  std::vector<double> ramp(static_cast<std::size_t>(reach));
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] =
        0.5 - 0.5 * wavMathCos(kPi * (double(i) + 0.5) / double(ramp.size()));
  }
  std::vector<double> longerPart(size);
  std::vector<double> shorterPart(size);
  std::vector<std::complex<double>> longerBins(size / 2 + 1);
  std::vector<std::complex<double>> bins(size / 2 + 1);
  std::vector<double> r(size);
  for (unsigned w = 0; w < count; ++w) {
    // The window of the stretch that rises most.
    const double from = begin + w * stretch;
    const std::size_t firstFeature =
        static_cast<std::size_t>(std::ceil(from / perFeature));
    const std::size_t lastFeature =
        static_cast<std::size_t>((from + stretch) / perFeature);
    double bestRise = -1.0;
    std::size_t bestFeature = firstFeature;
    for (std::size_t f = firstFeature; f <= lastFeature; f += 5) {
      const double rise = wavRiseOf(*fine->features, f, windowFeatures);
      if (rise > bestRise) {
        bestRise = rise;
        bestFeature = f;
      }
    }
    // Under 20 dB of rises in half a second: no onsets to align by.
    if (bestRise < 4.6) continue;
    const std::int64_t start = std::min(static_cast<std::int64_t>(std::llround(
                                            double(bestFeature) * perFeature)),
                                        static_cast<std::int64_t>(end));

    double first = 0.0;
    if (wavWindowConvert(fine, rate.get(), rho, start, window, &first) != 0) {
      continue;
    }
    // The longer's samples around where the line puts that moment.
    const double predicted = a + rho * first;
    const std::int64_t regionStart =
        static_cast<std::int64_t>(std::floor(predicted)) - reach;
    const std::size_t regionLength = window + 2 * std::size_t(reach);
    if (regionStart < 0 ||
        wavSamplesRead(fine->longer, std::uint64_t(regionStart), regionLength,
                       &fine->longerSamples, &fine->bytes) < regionLength) {
      continue;
    }
    std::fill(longerPart.begin(), longerPart.end(), 0.0);
    std::fill(shorterPart.begin(), shorterPart.end(), 0.0);
    // Both cuts tapered (the window by a Hann window, the region's ends
    // by half of one as long as the search reaches): a cut's edge is a
    // click of all frequencies, which the phase transform would weigh as
    // much as the sound, and the two cuts' edges meet at the ends of the
    // search.
    for (std::size_t i = 0; i < window; ++i) {
      shorterPart[i] = fine->converted[i] * taper[i];
    }
    for (std::size_t i = 0; i < regionLength; ++i) {
      const std::size_t edge = std::min(i, regionLength - 1 - i);
      longerPart[i] =
          fine->longerSamples[i] * (edge < ramp.size() ? ramp[edge] : 1.0);
    }
    wavFftForward(fft.get(), longerPart.data(), longerBins.data());
    wavFftForward(fft.get(), shorterPart.data(), bins.data());
    for (std::size_t k = 0; k < bins.size(); ++k) {
      bins[k] = longerBins[k] * std::conj(bins[k]);
    }
    wavPhaseTransform(&bins);
    wavFftInverse(fft.get(), bins.data(), r.data());
    r.resize(2 * std::size_t(reach) + 1);
    const std::size_t apart =
        std::max<std::size_t>(4, static_cast<std::size_t>(longerRate / 2000));
    const WavPeak peak = wavPeakFind(r, apart);
    r.resize(size);
    if (peak.rms <= 0.0 || peak.value < kWindowPeakMin * peak.rms) continue;
    double fraction = 0.0;
    if (peak.at > 0 && peak.at < 2 * std::size_t(reach)) {
      fraction = wavPeakFraction(r[peak.at - 1], r[peak.at], r[peak.at + 1]);
    }
    WavWindowMatch match;
    match.s = first;
    match.q = double(regionStart) + double(peak.at) + fraction;
    match.ambiguous = peak.second >= kAmbiguity * peak.value;
    matches->push_back(match);
  }
  return 0;
}

// The figures of a refusal's text: seconds of the longer's timeline.
double wavSecondsOf(double frames, double rate) { return frames / rate; }

}  // namespace

namespace {

WavAlignment gLast;
bool gLastFound = false;

}  // namespace

const WavAlignment* wavAlignLastGet() { return gLastFound ? &gLast : nullptr; }

void wavAlignLastClear() { gLastFound = false; }

int wavAlignFind(const WavInput& longerInput, const WavInput& shorterInput,
                 WavAlignment* found) {
  wavAlignLastClear();
  WavSource longer = wavSourceGet(longerInput);
  WavSource shorter = wavSourceGet(shorterInput);
  if (longer.decode == nullptr || shorter.decode == nullptr) {
    wavReasonSet(WavReason::kOther);
    return -1;
  }
  // Sampled too slowly to align.
  for (const WavSource* source : {&shorter, &longer}) {
    const std::uint32_t rate = source->input->info.sampleRate;
    if (rate < kWavAlignRateMin) {
      wavPrint(stderr, kTextAlignRate, source->input->name,
               static_cast<unsigned long>(rate),
               static_cast<unsigned long>(kWavAlignRateMin));
      wavReasonSet(WavReason::kAlignRate, source->input->number, rate,
                   kWavAlignRateMin);
      return -1;
    }
  }
  // Too short to align: the shorter (by playing time) first. As declared
  // here; once read, as long as the files turned out to be.
  const auto tooShort = [&]() {
    for (const WavSource* source : {&shorter, &longer}) {
      const double seconds = double(source->frames) / source->rate;
      if (seconds < kWavAlignSecondsMin) {
        wavPrint(stderr, kTextAlignShort, source->input->name, seconds,
                 kWavAlignSecondsMin);
        wavReasonSet(WavReason::kAlignShort, source->input->number,
                     static_cast<std::uint64_t>(std::llround(seconds * 1000)),
                     static_cast<std::uint64_t>(kWavAlignSecondsMin * 1000));
        return true;
      }
    }
    return false;
  };
  if (tooShort()) return -1;

  // The features: both inputs read once, whole.
  std::vector<float> longerFeatures;
  std::vector<float> shorterFeatures;
  double longerLoudest = 0.0;
  double shorterLoudest = 0.0;
  {
    const WavProgressScope progress(
        longer.frames * longer.frameBytes + shorter.frames * shorter.frameBytes,
        WavProgressKind::kAlign);
    std::uint64_t done = 0;
    if (wavFeaturesRead(&longer, &longerFeatures, &longerLoudest, &done) != 0 ||
        wavFeaturesRead(&shorter, &shorterFeatures, &shorterLoudest, &done) !=
            0) {
      return -1;
    }
  }
  if (tooShort()) return -1;
  for (const auto& [source, loudest] : {std::pair{&longer, longerLoudest},
                                        std::pair{&shorter, shorterLoudest}}) {
    if (loudest < kSilentEnergy) {
      wavPrint(stderr, kTextAlignSilent, source->input->name);
      wavReasonSet(WavReason::kAlignSilent, source->input->number);
      return -1;
    }
  }

  // The coarse pass: parts of the shorter sought along the longer.
  // Parts of at most half the shorter, so that one lies within the longer
  // even where the shorter starts before it or ends after it.
  const std::size_t partLength = std::min(
      {kPartFeatures, shorterFeatures.size() / 2, longerFeatures.size() / 2});
  const std::size_t size = wavPowerOfTwoAbove(2 * partLength);
  WavFftPtr fft(wavFftCreate(size));
  if (!fft) {
    wavReasonSet(WavReason::kOther);
    return -1;
  }
  const std::size_t room = shorterFeatures.size() - partLength;
  const std::size_t parts = std::min(kPartsMax, room / partLength + 1);
  std::vector<WavPartMatch> matches;
  for (std::size_t p = 0; p < parts; ++p) {
    const std::size_t start = parts == 1 ? room / 2 : room * p / (parts - 1);
    const WavPartMatch match = wavPartMatch(longerFeatures, shorterFeatures,
                                            start, partLength, fft.get(), size);
    if (match.sound && match.prominence >= kPartPeakMin) {
      matches.push_back(match);
    }
  }
  // The parts that agree with the most others, as far as a drift within
  // kDriftMax lets them differ.
  std::size_t bestCount = 0;
  const WavPartMatch* anchor = nullptr;
  for (const auto& m : matches) {
    std::size_t count = 0;
    for (const auto& other : matches) {
      if (std::fabs(other.offset - m.offset) <=
          std::fabs(other.center - m.center) * kDriftMax / 1e6 + 2.0) {
        ++count;
      }
    }
    if (count > bestCount ||
        (count == bestCount && anchor != nullptr && m.peak > anchor->peak)) {
      bestCount = count;
      anchor = &m;
    }
  }
  if (anchor == nullptr) {
    wavPrint(stderr, kTextAlignNoMatch, shorter.input->name, longer.input->name,
             0u, 0u);
    wavReasonSet(WavReason::kAlignNoMatch, 0, 0, 0);
    return -1;
  }
  if (anchor->second >= kAmbiguity * anchor->peak ||
      anchor->repeat >= kAmbiguity) {
    const double apart =
        (anchor->repeat >= kAmbiguity
             ? anchor->repeatLag
             : std::fabs(anchor->secondOffset - anchor->offset)) /
        kFeatureRate;
    wavPrint(stderr, kTextAlignAmbiguous, shorter.input->name,
             longer.input->name, apart);
    wavReasonSet(WavReason::kAlignAmbiguous, 0,
                 static_cast<std::uint64_t>(std::llround(apart * 1000)));
    return -1;
  }
  // The coarse line: offset (in features) at the shorter's start, and the
  // drift from how the parts' offsets move along it.
  double sumC = 0.0, sumO = 0.0, n = 0.0;
  std::vector<const WavPartMatch*> agreeing;
  for (const auto& m : matches) {
    if (std::fabs(m.offset - anchor->offset) <=
        std::fabs(m.center - anchor->center) * kDriftMax / 1e6 + 2.0) {
      agreeing.push_back(&m);
      sumC += m.center;
      sumO += m.offset;
      n += 1.0;
    }
  }
  const double meanC = sumC / n;
  const double meanO = sumO / n;
  double scc = 0.0, sco = 0.0;
  for (const WavPartMatch* m : agreeing) {
    scc += (m->center - meanC) * (m->center - meanC);
    sco += (m->center - meanC) * (m->offset - meanO);
  }
  // Parts a minute apart or more tell the drift; closer ones only blur it.
  double slope = scc >= 6000.0 * 6000.0 ? sco / scc : 0.0;
  slope = std::max(-kDriftMax / 1e6, std::min(kDriftMax / 1e6, slope));
  // In samples: the longer's at the shorter's first, and per shorter sample.
  const double longerRate = longer.rate;
  const double shorterRate = shorter.rate;
  const double coarseA = (meanO - slope * meanC) * longerRate / kFeatureRate;
  const double coarseRho = (1.0 + slope) * longerRate / shorterRate;

  // The fine passes.
  WavFine fine{&longer, &shorter, &shorterFeatures, {}, {}, {}, {}};
  std::vector<WavWindowMatch> first;
  if (wavFinePass(&fine, coarseA, coarseRho, kSearchCoarse, kWindowsFirst,
                  &first) != 0) {
    wavReasonSet(WavReason::kOther);
    return -1;
  }
  const double firstTolerance = std::max(2.0, 2e-4 * longerRate);
  const WavLine rough = wavLineFit(first, firstTolerance);
  std::vector<WavWindowMatch> second;
  if (rough.inliers >= 2) {
    if (wavFinePass(&fine, rough.a, rough.rho, kSearchFine, kWindowsSecond,
                    &second) != 0) {
      wavReasonSet(WavReason::kOther);
      return -1;
    }
  }
  const WavLine line = wavLineFit(second, 1.0);
  unsigned ambiguous = 0;
  for (const auto& m : second) ambiguous += m.ambiguous ? 1u : 0u;
  const unsigned windows = static_cast<unsigned>(second.size());
  if (windows > 0 && ambiguous * 2 > windows) {
    wavPrint(stderr, kTextAlignAmbiguous, shorter.input->name,
             longer.input->name, 0.0);
    wavReasonSet(WavReason::kAlignAmbiguous, 0, 0);
    return -1;
  }
  if (line.inliers < 4 || line.inliers * 2 < windows) {
    wavPrint(stderr, kTextAlignNoMatch, shorter.input->name, longer.input->name,
             line.inliers, windows);
    wavReasonSet(WavReason::kAlignNoMatch, 0, line.inliers, windows);
    return -1;
  }

  // The figures as the merge takes them: the drift to a thousandth of a
  // ppm, the offset to the nearest frame.
  WavAlignment result;
  const double drift = (longerRate / (shorterRate * line.rho) - 1.0) * 1e6;
  result.drift = std::floor(drift * 1000.0 + 0.5) / 1000.0;
  result.offsetFrames = static_cast<std::int64_t>(std::floor(line.a + 0.5));
  result.offset = wavSecondsOf(double(result.offsetFrames), longerRate);
  result.windows = windows;
  result.agreeing = line.inliers;
  result.residual = line.rms;

  wavPrint(stdout, kTextAlignHead);
  wavPrint(stdout, kTextAlignOffset, shorter.input->name, result.offset,
           static_cast<long long>(result.offsetFrames), longer.input->name);
  wavPrint(stdout, kTextAlignDrift, result.drift);
  wavPrint(stdout, kTextAlignConfidence, result.agreeing, result.windows,
           result.residual);
  *found = result;
  gLast = result;
  gLastFound = true;
  return 0;
}
