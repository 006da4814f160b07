// The FFT's door: kissfft behind wavFft.h. The library is built in doubles
// with one code path for every platform (cmake/kissfft.cmake), so the same
// input gives the same bits everywhere.
#include "wavalign/wavFft.h"

#include <kiss_fftr.h>

#include <vector>

struct WavFft {
  kiss_fftr_cfg forward = nullptr;
  kiss_fftr_cfg inverse = nullptr;
  std::size_t size = 0;
  std::vector<kiss_fft_cpx> bins;
};

WavFft* wavFftCreate(std::size_t size) {
  if (size < 2 || size % 2 != 0 || size > (std::size_t{1} << 30)) {
    return nullptr;
  }
  auto* fft = new WavFft;
  fft->size = size;
  fft->forward = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
  fft->inverse = kiss_fftr_alloc(static_cast<int>(size), 1, nullptr, nullptr);
  if (fft->forward == nullptr || fft->inverse == nullptr) {
    wavFftDelete(fft);
    return nullptr;
  }
  fft->bins.resize(size / 2 + 1);
  return fft;
}

void wavFftDelete(WavFft* fft) {
  if (fft == nullptr) return;
  kiss_fftr_free(fft->forward);
  kiss_fftr_free(fft->inverse);
  delete fft;
}

void wavFftForward(WavFft* fft, const double* in, std::complex<double>* out) {
  kiss_fftr(fft->forward, in, fft->bins.data());
  for (std::size_t k = 0; k < fft->bins.size(); ++k) {
    out[k] = {fft->bins[k].r, fft->bins[k].i};
  }
}

void wavFftInverse(WavFft* fft, const std::complex<double>* in, double* out) {
  const std::size_t last = fft->bins.size() - 1;
  for (std::size_t k = 0; k <= last; ++k) {
    fft->bins[k].r = in[k].real();
    fft->bins[k].i = k == 0 || k == last ? 0.0 : in[k].imag();
  }
  kiss_fftri(fft->inverse, fft->bins.data(), out);
}
