/*
 * Makes the test audio. eventsMake builds a source's seeded events (noise bursts, chirps,
 * speech-like syllables or clicks), eventsOf caches them, and sourceAt finds the event covering a
 * moment for eventAt to evaluate. recordingMake samples a source on a recorder's own clock, adds a
 * second source, filters the result, scales it and adds noise. samplesOf and recordingWrite turn
 * those doubles into sample bytes through encodeSample and a WavBuilder.
 */
#include "support/testSignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Full scale of an integer kind is 2^(bits-1): 32768 for 16 bits and 8388608 for 24.
double scaleOf(Kind kind) { return std::ldexp(1.0, int(kind.bits) - 1); }

// splitmix64: the same numbers on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    // The top 53 bits, times 2^-53, give a double in [0, 1) with no rounding, so one seed yields
    // the same values on every platform.
    return lo + (hi - lo) * double(next() >> 11) * 0x1p-53;
  }

 private:
  std::uint64_t state_;
};

// One sound event of a source: from `start` for `length` seconds, a sum of
// partials (each a frequency, a sweep in Hz per second, an amplitude and a
// phase), under an envelope with 5 ms raised-cosine ramps (a click: an
// exponential decay instead).
struct Partial {
  double frequency;
  double sweep;
  double amplitude;
  double phase;
};
struct Event {
  double start;
  double length;
  bool decays;
  std::vector<Partial> partials;
};

std::vector<Event> eventsMake(const Source& source) {
  std::vector<Event> events;
  Random random(std::uint64_t{source.seed} * 7919u +
                static_cast<std::uint64_t>(static_cast<int>(source.material)));
  // Each later event starts after the previous end plus its pause, so events come sorted by start
  // and never overlap, which sourceAt relies on.
  double t = random.uniform(0.05, 0.3);
  while (t < source.seconds) {
    Event e{t, 0.0, false, {}};
    double pause = 0.0;
    switch (source.material) {
      case Material::kNoiseBursts: {
        e.length = random.uniform(0.08, 0.4);
        for (int i = 0; i < 24; ++i) {
          e.partials.push_back({random.uniform(150, 3500), 0.0,
                                random.uniform(0.2, 1.0) / 8,
                                random.uniform(0, 2 * kPi)});
        }
        pause = random.uniform(0.1, 0.6);
        break;
      }
      case Material::kChirps: {
        e.length = random.uniform(0.2, 0.5);
        const double f0 = random.uniform(200, 3000);
        const double f1 = random.uniform(200, 3000);
        // The sweep takes the frequency from f0 at the start to f1 at the end, and eventAt
        // integrates it into the phase as 0.5 sweep u^2.
        e.partials.push_back(
            {f0, (f1 - f0) / e.length, 0.45, random.uniform(0, 2 * kPi)});
        pause = random.uniform(0.1, 0.7);
        break;
      }
      case Material::kSpeechLike: {
        // A syllable: harmonics of a voice's pitch, shaped by three
        // formants; now and then a longer pause between words.
        e.length = random.uniform(0.08, 0.3);
        const double pitch = random.uniform(100, 220);
        const double formants[3] = {random.uniform(300, 800),
                                    random.uniform(900, 2200),
                                    random.uniform(2400, 3200)};
        // Each harmonic below 3600 Hz is weighted by Gaussian bumps around the formants (widths
        // 80, 120 and 160 Hz, heights 1, 1/2 and 1/3) plus a floor of 0.004. A pitch of 100 Hz
        // gives 35 partials.
        for (double f = pitch; f < 3600; f += pitch) {
          double a = 0.0;
          for (int k = 0; k < 3; ++k) {
            const double d = (f - formants[k]) / (80.0 + 40.0 * k);
            a += std::exp(-0.5 * d * d) / (1 + k);
          }
          e.partials.push_back({f, random.uniform(-40, 40), 0.25 * a + 0.004,
                                random.uniform(0, 2 * kPi)});
        }
        pause = random.uniform(0.04, 0.25);
        if (random.uniform(0, 1) < 0.25) pause += random.uniform(0.4, 1.2);
        break;
      }
      case Material::kClicks: {
        // The same click every half second, from the first moment on.
        e.start = std::floor(t / 0.5 + 1) * 0.5;
        e.length = 0.05;
        e.decays = true;
        e.partials.push_back({2000, 0.0, 0.5, 0.0});
        pause = 0.0;
        break;
      }
      case Material::kSilence:
        return events;
    }
    // The first event that would run past the source's end closes the list, so no event is cut
    // off.
    if (e.start + e.length > source.seconds) break;
    events.push_back(e);
    t = e.start + e.length + pause;
  }
  return events;
}

// The events of each source, made once.
const std::vector<Event>& eventsOf(const Source& source) {
  // Sources with equal material, seed and length share one list. The map never erases, so returned
  // references stay valid for the whole run.
  static std::map<std::tuple<int, std::uint32_t, double>,
                  std::unique_ptr<std::vector<Event>>>
      made;
  auto& slot =
      made[std::make_tuple(int(source.material), source.seed, source.seconds)];
  if (!slot) slot = std::make_unique<std::vector<Event>>(eventsMake(source));
  return *slot;
}

double eventAt(const Event& e, double t) {
  const double u = t - e.start;
  if (u < 0 || u >= e.length) return 0.0;
  double envelope = 1.0;
  if (e.decays) {
    // With a 6 ms time constant, a click falls to about 0.0002 of its start by its 50 ms end.
    envelope = std::exp(-u / 0.006);
  } else {
    constexpr double kRamp = 0.005;
    const double edge = std::min(u, e.length - u);
    // The ramp is 0 at either edge and 1 at 5 ms in from it, and the envelope stays 1 between the
    // ramps.
    if (edge < kRamp) envelope = 0.5 - 0.5 * std::cos(kPi * edge / kRamp);
  }
  double v = 0.0;
  for (const Partial& p : e.partials) {
    v +=
        p.amplitude *
        std::sin(2 * kPi * (p.frequency * u + 0.5 * p.sweep * u * u) + p.phase);
  }
  return envelope * v;
}

}  // namespace

TestFmt fmtOfKind(Kind kind, std::uint16_t channels, std::uint32_t rate) {
  TestFmt f;
  f.tag = kind.isFloat ? 3 : 1;
  f.bits = static_cast<std::uint16_t>(kind.bits);
  f.channels = channels;
  f.rate = rate;
  return f;
}

std::string encodeSample(Kind kind, double v) {
  if (kind.isFloat) return floatBytes(v, kind.bits / 8);
  const double scale = scaleOf(kind);
  // For 16 bits, 1.0 is held to 32767 and -1.0 gives -32768.
  const double q = std::max(-scale, std::min(scale - 1, std::round(v * scale)));
  const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(q));
  // Casting through int32 keeps the two's-complement bits, and the low bits/8 bytes are the
  // little-endian sample: -1.0 in 24 bits gives 00 00 80.
  return le32(u).substr(0, kind.bits / 8);
}

double decodeSample(Kind kind, const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  if (kind.isFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  std::uint32_t u = 0;
  for (unsigned i = 0; i < kind.bits / 8; ++i) {
    u |= std::uint32_t{p[i]} << (8 * i);
  }
  const std::uint32_t sign = std::uint32_t{1} << (kind.bits - 1);
  const double v = (u & sign) ? double(u) - 2.0 * sign : double(u);
  return v / scaleOf(kind);
}

double sineAt(const SineSpec& sine, double t) {
  return 0.5 * std::sin(2 * kPi * sine.frequency * t + sine.phase);
}

std::string sineSamples(Kind kind, std::uint16_t channels, std::uint32_t rate,
                        std::uint32_t frames, const SineSpec* sines) {
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (std::uint16_t c = 0; c < channels; ++c) {
      data += encodeSample(kind, sineAt(sines[c], double(i) / rate));
    }
  }
  return data;
}

double sourceAt(const Source& source, double t) {
  if (t < 0 || t >= source.seconds) return 0.0;
  const std::vector<Event>& events = eventsOf(source);
  // The last event that starts at or before t.
  auto it =
      std::upper_bound(events.begin(), events.end(), t,
                       [](double v, const Event& e) { return v < e.start; });
  // The first event starting after t is found, so the one before it is the only one that can cover
  // t. When none starts at or before t, t is silent.
  if (it == events.begin()) return 0.0;
  return eventAt(*(it - 1), t);
}

std::vector<double> recordingMake(const Recorder& r, const Source& source,
                                  const Source* other) {
  const std::size_t frames = std::size_t(std::llround(r.seconds * r.rate));
  // The source as heard, one sample beyond each end for the filter.
  std::vector<double> heard(frames + 2);
  // A fast clock takes its samples closer together in source time: at 48000 Hz and 100 ppm, the
  // step is 1 / 48004.8 s.
  const double step = 1.0 / (r.rate * (1.0 + r.ppm / 1e6));
  for (std::size_t i = 0; i < heard.size(); ++i) {
    // heard[i] is recorder sample i - 1, so heard[1] is the first sample, at `start`, and heard[0]
    // and heard[frames + 1] are the filter's extra neighbours.
    const double t = r.start + (double(i) - 1.0) * step;
    double v = sourceAt(source, t);
    if (other != nullptr && r.crossGain != 0.0) {
      v += r.crossGain * sourceAt(*other, t - r.crossDelay);
    }
    heard[i] = v;
  }
  Random random(r.noiseSeed * 104729ull + 17);
  std::vector<double> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double filtered = heard[i + 1] + r.tone * (heard[i] + heard[i + 2]);
    // The result is not held to [-1, 1] here. encodeSample clamps the integer kinds when they are
    // written.
    out[i] = r.gain * filtered + r.noise * random.uniform(-1, 1);
  }
  return out;
}

std::string samplesOf(Kind kind, std::uint16_t channels,
                      const std::vector<double>& first,
                      const std::vector<double>& second) {
  std::string data;
  data.reserve(first.size() * channels * kind.bits / 8);
  for (std::size_t i = 0; i < first.size(); ++i) {
    data += encodeSample(kind, first[i]);
    if (channels == 2) {
      // A second channel shorter than the first is padded with 0.0. Only channels == 2 writes a
      // second sample per frame.
      data += encodeSample(kind, i < second.size() ? second[i] : 0.0);
    }
  }
  return data;
}

void recordingWrite(const std::string& path, Kind kind, std::uint16_t channels,
                    std::uint32_t rate, const std::vector<double>& first,
                    const std::vector<double>& second) {
  WavBuilder()
      .header()
      .fmt(fmtOfKind(kind, channels, rate))
      .data(samplesOf(kind, channels, first, second))
      .write(path);
}
