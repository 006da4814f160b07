// duvox: builds one stereo WAV file out of two.
//
//   duvox in1.wav in2.wav out.wav
//   duvox --any-pcm in1.wav in2.wav out.wav
//   duvox --help | --version
//
// Both inputs are inspected and reported, must be stereo PCM with 8 or 16
// bits per sample and agree in rate, sample size and byte rate. The output's
// left channel is the longer input's left channel; its right channel is the
// shorter input's left channel, then the longer input's own right channel
// once the shorter one has run out. --any-pcm also takes 24 and 32-bit
// integers, floats, mono inputs and RF64 files, and converts the pair to
// the one sample format that holds both. Exit status 0 on success, -1 on
// failure.
#include <cstdio>
#include <cstring>

#include "common/wavConsole.h"
#include "common/wavOptions.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "wavin/wavInfo.h"
#include "wavout/wavOut.h"

namespace {

void printUsage() { wavPrint(stderr, kTextUsage); }

bool argIs(const char* arg, const char* option) {
  return std::strcmp(arg, option) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // On Windows, the names exactly as the user typed them.
  wavArgsGet(&argc, &argv);
  // --help and --version are options only as the one argument.
  if (argc == 2 && argIs(argv[1], "--help")) {
    wavPrint(stdout, kTextUsage);
    wavPrint(stdout, kTextOptions);
    return 0;
  }
  if (argc == 2 && argIs(argv[1], "--version")) {
    wavPrint(stdout, kTextVersion);
    return 0;
  }
  // The last three arguments are always the three names, whatever they
  // begin with; every argument before them must be an option of the merge.
  WavOptions options;
  if (argc < 4 || wavOptionsRead(argc - 4, argv + 1, &options) != 0) {
    printUsage();
    wavReasonSet(WavReason::kUsage);
    return -1;
  }
  return wavMergeRun(argv[argc - 3], argv[argc - 2], argv[argc - 1], options);
}
