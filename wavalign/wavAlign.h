// The alignment of two recordings of one sound: where the shorter input
// sits on the longer input's timeline and how fast its clock runs against
// the longer's, measured from the sound the two share, before the merge
// is planned. The merge receives the figures as it receives --offset and
// --drift, and never learns how they were found.
//
// How: each input's first channel is read once, whole, into its energy
// every 10 ms (a feature); parts of the shorter's features a minute long
// are cross-correlated with the longer's by an FFT, with the phase
// transform (each frequency weighed alike, so that the recorders' own
// tones matter little), for where the shorter sits to about 10 ms; then
// windows of half a second along the overlap are read again at the full
// rate, the shorter's converted to the longer's clock (wavRate.h), each
// cross-correlated with the longer's samples around where it should lie,
// for its offset to a fraction of a sample, twice; a straight line through
// those gives the offset and the drift, and how many windows lie on it,
// the confidence.
#ifndef DUVOX_WAVALIGN_WAVALIGN_H_
#define DUVOX_WAVALIGN_WAVALIGN_H_

#include <cstdint>

#include "wavin/wavInfo.h"

// What the alignment found.
struct WavAlignment {
  // Where the shorter input's first frame stands, in frames of the longer
  // input from its first frame (negative: before it), and in seconds.
  std::int64_t offsetFrames = 0;
  double offset = 0.0;
  // How much faster the shorter's clock ran than the longer's, in parts
  // per million, to a thousandth: as --drift takes it.
  double drift = 0.0;
  // The confidence: of the windows compared along the overlap, how many
  // lie within one sample of the line, and their residuals' root mean
  // square, in samples of the longer input.
  unsigned windows = 0;
  unsigned agreeing = 0;
  double residual = 0.0;
};

// The shortest input the alignment takes, in seconds.
constexpr double kWavAlignSecondsMin = 5.0;
// The lowest sample rate it takes, in Hz: its features are energies of
// 10 ms, its fine windows compare samples to a fraction of one.
constexpr unsigned kWavAlignRateMin = 1000;

// Aligns `shorter` to `longer` (both inspected and accepted as a pair with
// --any-pcm, `longer` the one of them that plays longer). Reads both files
// once whole and a few seconds of each again, shows its progress, and
// writes the report of what it found to standard output. Returns 0 with
// `found` filled, or -1 with the refusal written to standard error and
// its reason recorded (wavReason.h, an input by its number): an input too
// short to align, an input with no sound, two inputs that share no sound,
// a sound that repeats too evenly to tell one place from another, or a
// file that cannot be read.
int wavAlignFind(const WavInput& longer, const WavInput& shorter,
                 WavAlignment* found);

// What the last wavAlignFind found, or null where it refused, or where
// none has run since wavAlignLastClear (which each merge calls first). The
// page asks after a merge, to show the figures and to plan its picture
// without reading the inputs again.
const WavAlignment* wavAlignLastGet();
void wavAlignLastClear();

#endif  // DUVOX_WAVALIGN_WAVALIGN_H_
