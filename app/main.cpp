// duvox: builds one stereo WAV file out of two.
//
//   duvox [--any-pcm] [--align] [--offset=SECONDS] [--drift=PPM]
//         in1.wav in2.wav out.wav
//   duvox --help | --version
//
// main reads the command line only: the last three arguments are always the
// three names, every argument before them an option of the merge
// (wavOptionsRead); --help and --version are options only as the one
// argument. The run itself is wavMergeRun's (wavout/wavOut.h): both inputs
// inspected and reported, --align's analysis where asked, the plan (which
// input is the longer, the output's sample format, where the shorter sits
// and at what rate), the merge and the closing line. Without options both
// inputs must be stereo PCM of 8 or 16 bits agreeing in rate, sample size
// and byte rate; the output's left channel is the longer input's left
// channel, its right channel the shorter input's left channel, then the
// longer input's own right channel once the shorter one has run out.
// --any-pcm also takes 24 and 32-bit integers, floats, mono inputs and
// RF64 files, converts the pair to the one sample format that holds both
// and the shorter input to the longer's rate; --offset and --drift place
// the shorter input on the longer's timeline and bring it to the longer's
// clock, --align measures both from the sound the two share (each of the
// three implies --any-pcm). Exit status 0 on success, -1 on failure.
#include <cstdio>
#include <cstring>

#include "common/wavConsole.h"
#include "common/wavOptions.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"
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
