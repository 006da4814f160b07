// Sound made for the tests: sample kinds and their bytes, sums of sines,
// and the made material of the alignment tests (noise bursts, chirps,
// speech-like bursts with pauses, heard by "recorders" that each have a
// tone, a gain and a noise of their own), with a known offset and clock.
#ifndef DUVOX_TESTS_SUPPORT_TESTSIGNAL_H_
#define DUVOX_TESTS_SUPPORT_TESTSIGNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/wavBuilder.h"

// A kind of sample: integers as PCM (tag 1), floats as IEEE (tag 3), both
// in a 16-byte "fmt ".
struct Kind {
  unsigned bits;
  bool isFloat;
};
constexpr Kind kS16{16, false};
constexpr Kind kS24{24, false};
constexpr Kind kF32{32, true};

TestFmt fmtOfKind(Kind kind, std::uint16_t channels, std::uint32_t rate);

// One sample of the value `v` (full scale 1), rounded to the nearest and
// held to the kind's range; and back, from the bytes at `at`.
std::string encodeSample(Kind kind, double v);
double decodeSample(Kind kind, const std::string& bytes, std::size_t at);

// A sine of half full scale: 0.5 sin(2 pi frequency t + phase).
struct SineSpec {
  double frequency;
  double phase;
};
double sineAt(const SineSpec& sine, double t);

// `frames` frames at `rate`: channel c holds sines[c] (two given).
std::string sineSamples(Kind kind, std::uint16_t channels, std::uint32_t rate,
                        std::uint32_t frames, const SineSpec* sines);

// A sound source: the signal as a function of time, in seconds, with no
// sound before 0 or after `seconds`. Made from a seed, the same on every
// platform (its own generator, std::sin and std::exp only where a last bit
// does not matter to a test).
enum class Material { kNoiseBursts, kChirps, kSpeechLike, kClicks, kSilence };
struct Source {
  Material material;
  std::uint32_t seed;
  double seconds;
};

// The source's value at `t` seconds, within about +-0.5.
double sourceAt(const Source& source, double t);

// A recorder: hears the source (or two sources, the second `crossGain`
// times as loud and `crossDelay` seconds later: the other speaker in one
// room), through a filter of its own (`tone`: a symmetric three-tap filter,
// x + tone (x[-1] + x[+1]), so of zero delay), a gain, and white noise of
// `noise` amplitude; its clock runs `ppm` parts per million fast, so its
// sample n is the moment n / (rate (1 + ppm/10^6)) of its own start; it
// starts recording at `start` seconds of the source's time.
struct Recorder {
  std::uint32_t rate;
  double start;
  double seconds;
  double ppm = 0.0;
  double tone = 0.0;
  double gain = 1.0;
  double noise = 0.0;
  std::uint32_t noiseSeed = 1;
  double crossGain = 0.0;
  double crossDelay = 0.0;
};

// What `recorder` records of `source` (and of `other`, heard crossGain
// times as loud), as samples in [-1, 1]; its first channel.
std::vector<double> recordingMake(const Recorder& recorder,
                                  const Source& source,
                                  const Source* other = nullptr);

// The samples in `kind`, `channels` channels: the first channel the
// recording, a second one (when stereo) `second`.
std::string samplesOf(Kind kind, std::uint16_t channels,
                      const std::vector<double>& first,
                      const std::vector<double>& second = {});

// A WAV file of those samples.
void recordingWrite(const std::string& path, Kind kind, std::uint16_t channels,
                    std::uint32_t rate, const std::vector<double>& first,
                    const std::vector<double>& second = {});

#endif  // DUVOX_TESTS_SUPPORT_TESTSIGNAL_H_
