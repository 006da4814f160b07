#include <cstdio>

#include "common/wavConsole.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "wavout/wavOut.h"

namespace {

// Opens an input for the block copy. Its reads go straight to the file:
// a stream buffer would only add a copy of every block.
WavFile wavInputOpen(const char* name) {
  WavFile file(wavFileOpenRead(name));
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

}  // namespace

int wavFileWrite(WavNamePair* names, const char* outName, WavInfoPair* infos,
                 const WavOptions& options) {
  if (wavFormatCheck(names, infos, options) != 0) return -1;
  // "wb" empties the file it opens, so an output that is one of the inputs
  // under any name would be destroyed before it is read.
  if (wavFileMatch(outName, names->first) ||
      wavFileMatch(outName, names->second)) {
    wavPrint(stderr, kTextOutputIsInput, outName);
    wavReasonSet(WavReason::kOutputIsInput, 0, 0, 0, outName);
    return -1;
  }
  wavConversionReport(*names, *infos);

  WavFile out(wavFileOpenWrite(outName));
  if (!out) {
    wavPrint(stderr, kTextOpenFailed, outName);
    if (*outName == '\0') {
      wavReasonSet(WavReason::kOutputUnnamed);
    } else {
      wavReasonSet(WavReason::kOutputOpen, 0, 0, 0, outName);
    }
    return -1;
  }
  // Unbuffered, the header does not put a stream buffer out of step with
  // the blocks that follow: every block is one write.
  std::setvbuf(out.get(), nullptr, _IONBF, 0);
  if (wavHeaderWrite(out.get(), *infos) != wavOutFormatGet(*infos).headerSize) {
    wavPrint(stderr, kTextHeaderWriteFailed, outName);
    wavReasonSet(WavReason::kOutputWrite);
    return -1;
  }

  WavFile first = wavInputOpen(names->first);
  if (!first) {
    wavPrint(stderr, kTextOpenFailed, names->first);
    wavReasonSet(WavReason::kInputOpen, 1);
    return -1;
  }
  WavFile second = wavInputOpen(names->second);
  if (!second) {
    wavPrint(stderr, kTextOpenFailed, names->second);
    wavReasonSet(WavReason::kInputOpen, 2);
    return -1;
  }

  WavFilePair files{first.get(), second.get()};
  const int result = wavDataWrite(&files, out.get(), *infos);
  // Which stream stopped a copy that failed: the output, or an input that
  // ended inside its data.
  const bool outFailed = std::ferror(out.get()) != 0;
  const auto stopped = [](std::FILE* in) {
    return std::feof(in) != 0 || std::ferror(in) != 0;
  };
  const int cut = stopped(first.get()) ? 1 : stopped(second.get()) ? 2 : 0;
  first.reset();
  second.reset();
  // A full disk can show only when the output is closed; that is a failure
  // too, never a success with a short file.
  const bool closed = std::fclose(out.release()) == 0;
  if (result != 0 || !closed) {
    wavPrint(stderr, kTextDataWriteFailed);
    if (outFailed || !closed) {
      wavReasonSet(WavReason::kOutputWrite);
    } else if (cut != 0) {
      wavReasonSet(WavReason::kInputCut, cut);
    } else {
      wavReasonSet(WavReason::kOther);
    }
    return -1;
  }
  return 0;
}

int wavMergeRun(const char* in1, const char* in2, const char* outName,
                const WavOptions& options) {
  wavReasonClear();
  WavNamePair names{in1, in2};
  WavInfoPair infos;
  if (wavInfoRead(in1, &infos.first, options) != 0) {
    wavReasonInputSet(1);
    return -1;
  }
  if (wavInfoRead(in2, &infos.second, options) != 0) {
    wavReasonInputSet(2);
    return -1;
  }
  // Only now, with both inputs reported in full.
  if (wavChannelsCheck(names, infos, options) != 0) return -1;
  if (wavFileWrite(&names, outName, &infos, options) != 0) {
    // The merge numbers the inputs in its own order, the longer first.
    const WavReasonRecord& reason = wavReasonGet();
    if (names.first != in1 && reason.input != 0) {
      wavReasonInputSet(3 - reason.input);
    }
    return -1;
  }
  wavPrint(stdout, kTextMerged, in1, in2, outName);
  return 0;
}
