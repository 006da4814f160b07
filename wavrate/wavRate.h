// The rate converter: one channel of samples, as doubles, from one sample
// rate to another, block by block. duvox's door to the library that does
// the work (libsoxr, its very-high-quality recipe: linear phase, no
// aliasing, 28 bits of precision); nothing else of duvox includes that
// library's header, and nothing here names it.
//
// The first sample out is at the moment of the first sample in (the
// filter's delay is taken away), and an input of n samples gives n times
// the ratio of the rates, rounded to the nearest whole sample (halves up),
// once drained: wavRateLengthGet; except that where that product is a
// half exactly, the library's own division by the ratio may put it just
// under and give a sample fewer (1 sample from 2 kHz to 93 kHz: 46).
#ifndef DUVOX_WAVRATE_WAVRATE_H_
#define DUVOX_WAVRATE_WAVRATE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

struct WavRate;

// The furthest apart two rates may be: either may be this many times the
// other. Past it the library's filters grow without bound.
constexpr double kWavRateRatioMax = 256.0;

// Makes a converter from `inRate` to `outRate` samples per second: any two
// positive rates no more than kWavRateRatioMax apart, whole or not (two
// nominal rates, or one set slightly off to follow a clock that runs
// fast). Returns it, or nullptr when it cannot be made (rates out of
// range, no memory). Writes nothing.
WavRate* wavRateCreate(double inRate, double outRate);

// Makes the converter ready for a signal of its own, as if just made: what
// its filter held is dropped, the filter itself is kept. Returns 0, or -1
// when the library fails; writes nothing.
int wavRateClear(WavRate* rate);

// Frees the converter and all it holds; nullptr is ignored.
void wavRateDelete(WavRate* rate);

struct WavRateDeleter {
  void operator()(WavRate* rate) const { wavRateDelete(rate); }
};
using WavRatePtr = std::unique_ptr<WavRate, WavRateDeleter>;

// Converts: takes samples from the `inCount` at `in`, and writes up to
// `outRoom` converted samples to `out`. It takes no more input than those
// outputs need, so whatever it leaves in `in` is for the next call; it may
// take input and give nothing yet while its filter fills. With `in`
// nullptr the input has ended: each such call gives what the filter still
// holds, until a call gives nothing. *inUsed gets the samples taken,
// *outMade the samples written. Returns 0, or -1 when the library fails
// (no memory); writes nothing.
int wavRateConvert(WavRate* rate, const double* in, std::size_t inCount,
                   std::size_t* inUsed, double* out, std::size_t outRoom,
                   std::size_t* outMade);

// The samples that `frames` samples at `inRate` become at `outRate`:
// frames * outRate / inRate rounded to the nearest whole number, halves
// up, computed exactly for any 64-bit count and 32-bit rates (`inRate`
// not 0). It is what the converter gives once drained.
std::uint64_t wavRateLengthGet(std::uint64_t frames, std::uint32_t inRate,
                               std::uint32_t outRate);

#endif  // DUVOX_WAVRATE_WAVRATE_H_
