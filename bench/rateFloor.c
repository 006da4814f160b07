/* The floor of a two-rate merge, for bench/bench.py: libsoxr alone
 * converting one channel of a canonical 16-bit WAV file (44-byte header)
 * from its rate to another, with duvox's recipe (wavrate/wavRate.cpp),
 * reading the file in blocks and throwing the output away.
 *
 *   rateFloor IN.wav OUT_RATE [vhq]
 *
 * "vhq" takes the library's very-high-quality recipe as it comes, without
 * duvox's wider flat pass band. Built twice by bench/run.sh: against
 * duvox's own build of the library (one code path, cmake/soxr.cmake) and
 * against Debian's shared libsoxr0 (its SIMD chosen at run time). */
#include <soxr.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FRAMES 65536

int main(int argc, char **argv) {
  static unsigned char block[FRAMES * 8];
  static double in[FRAMES];
  static double out[FRAMES * 4];
  FILE *f;
  unsigned char header[44];
  unsigned channels, frame;
  double inRate, outRate;
  soxr_io_spec_t io;
  soxr_quality_spec_t quality;
  soxr_runtime_spec_t runtime;
  soxr_error_t error = NULL;
  soxr_t soxr;
  size_t got, used, made, i;
  unsigned long long total = 0;

  if (argc < 3 || !(f = fopen(argv[1], "rb")) ||
      fread(header, 44, 1, f) != 1) {
    fprintf(stderr, "usage: rateFloor IN.wav OUT_RATE [vhq]\n");
    return 2;
  }
  channels = header[22] | header[23] << 8;
  inRate = header[24] | header[25] << 8 | header[26] << 16 |
           (unsigned long)header[27] << 24;
  frame = 2 * channels;
  outRate = atof(argv[2]);
  io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, SOXR_HI_PREC_CLOCK);
  if (argc < 4 || strcmp(argv[3], "vhq") != 0) {
    quality.passband_end = 0.95;
    quality.flags = (quality.flags & ~3ul) | SOXR_ROLLOFF_NONE;
  }
  runtime = soxr_runtime_spec(1);
  soxr = soxr_create(inRate, outRate, 1, &error, &io, &quality, &runtime);
  if (!soxr) {
    fprintf(stderr, "rateFloor: %s\n", error);
    return 1;
  }
  while ((got = fread(block, frame, FRAMES, f)) > 0) {
    size_t at = 0;
    for (i = 0; i < got; ++i) {
      in[i] = (short)(block[i * frame] | block[i * frame + 1] << 8) / 32768.0;
    }
    while (at < got) {
      soxr_process(soxr, in + at, got - at, &used, out, FRAMES * 4, &made);
      at += used;
      total += made;
    }
  }
  do {
    soxr_process(soxr, NULL, 0, NULL, out, FRAMES * 4, &made);
    total += made;
  } while (made > 0);
  fclose(f);
  soxr_delete(soxr);
  printf("%llu\n", total);
  return 0;
}
