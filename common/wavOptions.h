// What the command line asks of a merge besides its three names: the
// options that stand before them. The console tool and the page read them
// with the same call, so a new option needs no code of its own in either.
#ifndef DUVOX_COMMON_WAVOPTIONS_H_
#define DUVOX_COMMON_WAVOPTIONS_H_

// The largest offset (seconds, either sign) and drift (parts per million,
// either sign) that --offset and --drift take: a day, and a clock 1% off.
constexpr double kWavOffsetMax = 86400.0;
constexpr double kWavDriftMax = 10000.0;

// Every field is false (or 0) unless its option is given. A new option is
// a field here and a line in the table of wavOptions.cpp (and its line in
// the help text, kTextOptions).
struct WavOptions {
  // --any-pcm: also 24 and 32-bit integers, 32 and 64-bit floats, the
  // extensible format, mono and RF64/BW64 files; a pair that differs in
  // sample format is converted to the one format that holds both. Without
  // it, only stereo PCM of 8 or 16 bits in RIFF files, agreeing in rate,
  // bits and byte rate. What is accepted is merged the same way either way.
  // --align, --offset and --drift set it too.
  bool anyPcm = false;
  // --align: where the shorter input sits on the longer's timeline and how
  // fast its clock runs are measured from the sound the two share
  // (wavalign/wavAlign.h) before the merge is planned.
  bool align = false;
  // --offset=SECONDS: the moment of the longer input (from its first
  // frame) at which the shorter input's first frame stands; negative where
  // the shorter starts first. Given, it replaces what --align would
  // measure.
  bool offsetGiven = false;
  double offset = 0.0;
  // --drift=PPM: how much faster the shorter input's clock ran than the
  // longer's, in parts per million: its samples are taken at its rate times
  // 1 + PPM / 10^6 of the longer's seconds. Given, it replaces what --align
  // would measure.
  bool driftGiven = false;
  double drift = 0.0;
};

// Reads the `count` arguments at `args`, all options, into `options`, which
// starts from no option given. Returns 0, or -1 when one of them is not an
// option of the merge, comes twice, or gives a value that is no decimal
// number ([+-]digits[.digits], at most 15 digits) or lies beyond its
// limit; it writes nothing (the caller says what a wrong command line
// gets).
int wavOptionsRead(int count, const char* const* args, WavOptions* options);

#endif  // DUVOX_COMMON_WAVOPTIONS_H_
