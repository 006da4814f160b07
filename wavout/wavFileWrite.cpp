#include <cstdio>

#include "common/wavConsole.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "wavalign/wavAlign.h"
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

void wavConversionReport(const WavPlan& plan) {
  if (plan.plain) return;
  const WavSampleFormat to = plan.sampleFormat;
  const WavInput& longer = plan.longer;
  const WavInput& shorter = plan.shorter;
  const bool longerConverted = longer.info.sampleFormat != to;
  const bool shorterConverted = shorter.info.sampleFormat != to;
  const bool longerMono = longer.info.channels == 1;
  if (!longerConverted && !shorterConverted && !longerMono &&
      !plan.rateConverted && !plan.placed) {
    return;
  }

  wavPrint(stdout, kTextConvertHead);
  const auto line = [to](const char* name, WavSampleFormat from) {
    const unsigned fromBits = wavFormatOf(from).bits;
    const unsigned toBits = wavFormatOf(to).bits;
    if (wavFormatOf(from).isFloat) {
      wavPrint(stdout, kTextConvertFloat, name, fromBits, toBits);
    } else if (wavFormatOf(to).isFloat) {
      wavPrint(stdout, kTextConvertIntFloat, name, fromBits, toBits);
    } else {
      wavPrint(stdout, kTextConvertInt, name, fromBits, toBits);
    }
  };
  if (longerConverted) line(longer.name, longer.info.sampleFormat);
  if (longerMono) wavPrint(stdout, kTextConvertMono, longer.name, shorter.name);
  if (shorterConverted) line(shorter.name, shorter.info.sampleFormat);
  if (plan.rateConverted && plan.drift == 0.0) {
    wavPrint(stdout, kTextConvertRate, shorter.name,
             static_cast<unsigned long>(shorter.info.sampleRate),
             static_cast<unsigned long>(longer.info.sampleRate));
  } else if (plan.rateConverted) {
    // A clock that ran apart: its rate in the longer's seconds.
    wavPrint(stdout, kTextConvertClock, shorter.name, plan.drift,
             plan.shorterRate,
             static_cast<unsigned long>(longer.info.sampleRate));
  }
  if (plan.placed) {
    wavPrint(stdout, kTextConvertPlace, shorter.name,
             static_cast<double>(plan.offset) /
                 static_cast<double>(longer.info.sampleRate),
             static_cast<long long>(plan.offset), longer.name);
  }
}

int wavFileWrite(const WavPlan& plan, const char* outName) {
  // "wb" empties the file it opens, so an output that is one of the inputs
  // under any name would be destroyed before it is read.
  if (wavFileMatch(outName, plan.longer.name) ||
      wavFileMatch(outName, plan.shorter.name)) {
    wavPrint(stderr, kTextOutputIsInput, outName);
    wavReasonSet(WavReason::kOutputIsInput, 0, 0, 0, outName);
    return -1;
  }
  wavConversionReport(plan);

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
  if (wavHeaderWrite(out.get(), plan) != plan.headerSize) {
    wavPrint(stderr, kTextHeaderWriteFailed, outName);
    wavReasonSet(WavReason::kOutputWrite);
    return -1;
  }

  WavFile first = wavInputOpen(plan.longer.name);
  if (!first) {
    wavPrint(stderr, kTextOpenFailed, plan.longer.name);
    wavReasonSet(WavReason::kInputOpen, plan.longer.number);
    return -1;
  }
  WavFile second = wavInputOpen(plan.shorter.name);
  if (!second) {
    wavPrint(stderr, kTextOpenFailed, plan.shorter.name);
    wavReasonSet(WavReason::kInputOpen, plan.shorter.number);
    return -1;
  }

  WavFilePair files{first.get(), second.get()};
  const int result = wavDataWrite(&files, out.get(), plan);
  // Which stream stopped a copy that failed: the output, or an input that
  // ended inside its data.
  const bool outFailed = std::ferror(out.get()) != 0;
  const auto stopped = [](std::FILE* in) {
    return std::feof(in) != 0 || std::ferror(in) != 0;
  };
  const int cut = stopped(first.get())    ? plan.longer.number
                  : stopped(second.get()) ? plan.shorter.number
                                          : 0;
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
  wavAlignLastClear();
  WavPlan plan;
  if (wavPlanRead(in1, in2, options, &plan) != 0) return -1;
  if (wavFileWrite(plan, outName) != 0) return -1;
  wavPrint(stdout, kTextMerged, in1, in2, outName);
  return 0;
}
