// What the command line asks of a merge besides its three names: the
// options that stand before them. The console tool and the page read them
// with the same call, so a new option needs no code of its own in either.
#ifndef DUVOX_COMMON_WAVOPTIONS_H_
#define DUVOX_COMMON_WAVOPTIONS_H_

// Every field is false unless its option is given. A new option is a field
// here and a line in the table of wavOptions.cpp (and its line in the help
// text, kTextOptions).
struct WavOptions {
  // --any-pcm: also 24 and 32-bit integers, 32 and 64-bit floats, the
  // extensible format, mono and RF64/BW64 files; a pair that differs in
  // sample format is converted to the one format that holds both. Without
  // it, only stereo PCM of 8 or 16 bits in RIFF files, agreeing in rate,
  // bits and byte rate. What is accepted is merged the same way either way.
  bool anyPcm = false;
};

// Reads the `count` arguments at `args`, all options, into `options`, which
// starts from no option given. Returns 0, or -1 when one of them is not an
// option of the merge or comes twice; it writes nothing (the caller says
// what a wrong command line gets).
int wavOptionsRead(int count, const char* const* args, WavOptions* options);

#endif  // DUVOX_COMMON_WAVOPTIONS_H_
