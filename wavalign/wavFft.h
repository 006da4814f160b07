// The FFT of the alignment: a real sequence of one even length to its
// spectrum and back. duvox's door to the library that does the work
// (kissfft, in doubles, built with one code path for every platform:
// cmake/kissfft.cmake); nothing else of duvox includes that library's
// headers, and nothing here names it.
#ifndef DUVOX_WAVALIGN_WAVFFT_H_
#define DUVOX_WAVALIGN_WAVFFT_H_

#include <complex>
#include <cstddef>
#include <memory>

struct WavFft;

// Makes the transforms of `size` reals, an even number from 2 on. Returns
// them, or nullptr when they cannot be made (an odd size, no memory).
// Writes nothing.
WavFft* wavFftCreate(std::size_t size);

// Frees them; nullptr is ignored.
void wavFftDelete(WavFft* fft);

struct WavFftDeleter {
  void operator()(WavFft* fft) const { wavFftDelete(fft); }
};
using WavFftPtr = std::unique_ptr<WavFft, WavFftDeleter>;

// The spectrum of the `size` reals at `in`: size / 2 + 1 values into
// `out`, bin k = sum of in[n] e^(-2 pi i k n / size).
void wavFftForward(WavFft* fft, const double* in, std::complex<double>* out);

// The reals whose spectrum the size / 2 + 1 values at `in` are, times
// `size` (the transform is not scaled); the imaginary parts of the first
// and the last bin are taken as 0.
void wavFftInverse(WavFft* fft, const std::complex<double>* in, double* out);

#endif  // DUVOX_WAVALIGN_WAVFFT_H_
