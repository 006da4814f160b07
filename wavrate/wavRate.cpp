// The converter's door: libsoxr behind wavRate.h. The library is built with
// one code path for every platform (cmake/soxr.cmake), so the same input
// gives the same bits everywhere.
#include "wavrate/wavRate.h"

#include <soxr.h>

#include "common/wavWide.h"

struct WavRate {
  soxr_t soxr;
};

WavRate* wavRateCreate(double inRate, double outRate) {
  // (Written so that NaN fails too.)
  if (!(inRate > 0.0 && outRate > 0.0 && inRate <= outRate * kWavRateRatioMax &&
        outRate <= inRate * kWavRateRatioMax)) {
    return nullptr;
  }
  // Doubles in and out, one channel: duvox rounds to the output's format
  // itself, so the library adds no dither (and needs no seed).
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  // Very high quality: 28 bits of precision (a stop band 168 dB down that
  // begins at the lower rate's Nyquist frequency: no aliasing), linear
  // phase, so every frequency is delayed alike and the library takes the
  // delay away; and a pass band flat to 95% of that Nyquist frequency,
  // without the recipe's usual gentle roll-off before it (measured on sums
  // of sines: within 1e-9 of the exact values up to 95%, where sox's
  // `rate -v` is 2e-5 off at 80% and 0.14 at 95%). The high-precision
  // clock keeps a ratio that is no simple fraction (a drifting clock's)
  // exact over hours.
  soxr_quality_spec_t quality =
      soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, SOXR_HI_PREC_CLOCK);
  quality.passband_end = 0.95;
  quality.flags = (quality.flags & ~3ul) | SOXR_ROLLOFF_NONE;
  // One thread: the same order of operations on every platform.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  const soxr_t soxr =
      soxr_create(inRate, outRate, 1, &error, &io, &quality, &runtime);
  if (soxr == nullptr || error != nullptr) {
    soxr_delete(soxr);
    return nullptr;
  }
  return new WavRate{soxr};
}

int wavRateClear(WavRate* rate) {
  return soxr_clear(rate->soxr) == nullptr ? 0 : -1;
}

void wavRateDelete(WavRate* rate) {
  if (rate == nullptr) return;
  soxr_delete(rate->soxr);
  delete rate;
}

int wavRateConvert(WavRate* rate, const double* in, std::size_t inCount,
                   std::size_t* inUsed, double* out, std::size_t outRoom,
                   std::size_t* outMade) {
  std::size_t used = 0;
  std::size_t made = 0;
  // With inUsed given, the library takes only the input that outRoom
  // samples need; a null input asks for the drain.
  const soxr_error_t error =
      soxr_process(rate->soxr, in, in == nullptr ? 0 : inCount,
                   in == nullptr ? nullptr : &used, out, outRoom, &made);
  *inUsed = used;
  *outMade = made;
  return error == nullptr ? 0 : -1;
}

std::uint64_t wavRateLengthGet(std::uint64_t frames, std::uint32_t inRate,
                               std::uint32_t outRate) {
  // floor((frames * outRate + inRate / 2) / inRate): halves round up.
  return wavWideDiv(wavWideAdd(wavWideMul(frames, outRate), inRate / 2),
                    inRate);
}
