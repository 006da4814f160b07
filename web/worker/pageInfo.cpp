// What the page asks of its inputs besides the merge itself: the plan that
// duvox makes for a pair (which input is the longer, where the samples lie
// and how they are stored), so that it can draw what the merge did and tell
// whether a switch left off would take a pair refused; and why the last run
// refused, or what in its files only --any-pcm takes. The options come as the command line gives them (the arguments
// before the three names) and are read by main's own reader, so a new
// option needs no code here; the pair is checked and planned by the same
// call as in the console tool.
#include <emscripten.h>

#include <string>

#include "common/wavOptions.h"
#include "common/wavReason.h"
#include "wavalign/wavAlign.h"
#include "wavin/wavInfo.h"
#include "wavout/wavOut.h"

namespace {

// Reads the `count` options at `options` as main does. False for options
// the command line would refuse (then the call they came with refuses too).
bool pageOptionsRead(int count, const char* const* options, WavOptions* read) {
  if (count < 0 || (count > 0 && options == nullptr)) return false;
  return wavOptionsRead(count, options, read) == 0;
}

// One input's data offset, data size, bits per sample, sample rate, channel
// count, sample format code, bytes per frame and whole frames, into
// fields[0..7].
void pageInfoPut(const WavInfo& info, double* fields) {
  fields[0] = static_cast<double>(info.dataOffset);
  fields[1] = static_cast<double>(info.dataSize);
  fields[2] = info.bitsPerSample;
  fields[3] = info.sampleRate;
  fields[4] = info.channels;
  fields[5] = static_cast<double>(info.sampleFormat);
  fields[6] = static_cast<double>(info.frameBytes);
  fields[7] = static_cast<double>(info.frames);
}

}  // namespace

// Inspects the pair (name1, name2) with the `optionCount` options at
// `options` (each a string as on the command line, "--any-pcm" say; the
// page does not show the reports this writes), runs the merge's pair
// check, and puts the plan made from the checked pair into fields[0..25]:
//   [0]      the longer input, as the user numbered it: 1 (name1) or 2; it
//            gives the output its left channel and its length
//   [1]      the output's sample format: 1 for 8-bit unsigned, 2, 3 and 4
//            for 16, 24 and 32-bit signed integers, 5 and 6 for 32 and
//            64-bit floats
//   [2]      the output's frames
//   [3]      the output's header size in bytes
//   [4..11]  input 1 (name1): data offset, data size, bits per sample,
//            sample rate, channel count, sample format, bytes per frame,
//            whole frames (as the inspection worked them out)
//   [12..19] input 2 (name2), the same
//   [20]     where the shorter input ends in the output, in its frames
//            (its whole frames, or, where its rate is converted to the
//            longer's, their length at that rate)
//   [21]     1 where the shorter input's rate is converted, else 0
//   [22]     1 where the shorter input is placed (--offset, --drift,
//            --align), else 0; then:
//   [23]     the output frame of the longer input's first frame
//   [24]     the output frame of the shorter input's first frame
//   [25]     the rate the shorter input's samples were taken at, in the
//            longer's seconds (its own rate with its clock's drift)
// With --align the inputs are not analysed again: the plan takes what the
// last merge's analysis found (duvoxAlignGet), as that merge did; where
// there is none (the merge refused), the pair is only checked.
// Returns 0, or -1 where the merge would refuse the pair before creating
// the output (or the command line the options); fields are then left as
// they were.
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxPlanGet(const char* name1,
                                                 const char* name2,
                                                 double* fields,
                                                 int optionCount,
                                                 const char* const* options) {
  WavOptions read;
  if (!pageOptionsRead(optionCount, options, &read)) return -1;
  if (read.align) {
    read.align = false;
    if (const WavAlignment* found = wavAlignLastGet()) {
      if (!read.offsetGiven) read.offset = found->offset;
      if (!read.driftGiven) read.drift = found->drift;
      read.offsetGiven = true;
      read.driftGiven = true;
    }
  }
  WavPlan plan;
  if (wavPlanRead(name1, name2, read, &plan) != 0) return -1;
  const bool firstLonger = plan.longer.number == 1;
  fields[0] = plan.longer.number;
  fields[1] = static_cast<double>(plan.sampleFormat);
  fields[2] = static_cast<double>(plan.frames);
  fields[3] = plan.headerSize;
  pageInfoPut(firstLonger ? plan.longer.info : plan.shorter.info, fields + 4);
  pageInfoPut(firstLonger ? plan.shorter.info : plan.longer.info, fields + 12);
  fields[20] = static_cast<double>(plan.shorterFrames);
  fields[21] = plan.rateConverted ? 1 : 0;
  fields[22] = plan.placed ? 1 : 0;
  fields[23] = static_cast<double>(plan.longerStart);
  fields[24] = static_cast<double>(plan.shorterStart);
  fields[25] = plan.shorterRate;
  return 0;
}

// Where the pair (name1, name2), refused with the `optionCount` options at
// `options`, holds files that only --any-pcm takes: records, for
// duvoxReasonGet, what each file is that those options do not take, in a
// person's words (24-bit, 32-bit float, mono, RF64, the extensible form,
// and each file's rate where the two differ; kPlainMisses). Returns 0 when it recorded that, else -1: the options
// take both files as they are (the pair was refused for something else),
// a file --any-pcm refuses too, or options the command line would refuse.
// The reports this writes are not shown.
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxMissesReasonSet(
    const char* name1, const char* name2, int optionCount,
    const char* const* options) {
  WavOptions read;
  if (!pageOptionsRead(optionCount, options, &read) || read.anyPcm) return -1;
  WavOptions wider = read;
  wider.anyPcm = true;
  WavInput in1{name1, 1, {}};
  WavInput in2{name2, 2, {}};
  if (wavInfoRead(&in1, wider) != 0 || wavInfoRead(&in2, wider) != 0) {
    return -1;
  }
  const WavInfo& first = in1.info;
  const WavInfo& second = in2.info;
  std::uint64_t misses1 = wavPlainMissesGet(first);
  std::uint64_t misses2 = wavPlainMissesGet(second);
  // Two rates are said of each file too: its rate, in the high half.
  if (first.sampleRate != second.sampleRate) {
    misses1 |= std::uint64_t{first.sampleRate} << 32;
    misses2 |= std::uint64_t{second.sampleRate} << 32;
  }
  if (misses1 == 0 && misses2 == 0) return -1;
  wavReasonSet(WavReason::kPlainMisses, 0, misses1, misses2);
  return 0;
}

// The plain line, in UTF-8 (Japanese for `lang` 0, else English), that
// says what a merge of two rates did: input `input` (1 or 2, as the user
// numbered it) was converted from `fromRate` to `toRate` Hz, and how.
// Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* duvoxRateNoteGet(int input,
                                                             double fromRate,
                                                             double toRate,
                                                             int lang) {
  static std::string line;
  line = wavRateNoteText(input, static_cast<std::uint64_t>(fromRate),
                         static_cast<std::uint64_t>(toRate),
                         lang == 0 ? WavLang::kJapanese : WavLang::kEnglish);
  return line.c_str();
}

// The reason the last run of main ended without an output, as one plain
// line in UTF-8: Japanese for `lang` 0, else English; "" after a merge
// that went through. Valid until the next call. Ask before anything else
// inspects the inputs (duvoxPlanGet records reasons too).
extern "C" EMSCRIPTEN_KEEPALIVE const char* duvoxReasonGet(int lang) {
  static std::string line;
  line = wavReasonText(wavReasonGet(),
                       lang == 0 ? WavLang::kJapanese : WavLang::kEnglish);
  return line.c_str();
}

// What the last merge's alignment by sound found, into fields[0..5]: the
// shorter input's offset in frames of the longer and in seconds, its
// clock's drift in ppm, the windows that agree, the windows compared, and
// their residual in samples. Returns 0, or -1 where the last merge found
// none (it had no --align, or refused).
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxAlignGet(double* fields) {
  const WavAlignment* found = wavAlignLastGet();
  if (found == nullptr) return -1;
  fields[0] = static_cast<double>(found->offsetFrames);
  fields[1] = found->offset;
  fields[2] = found->drift;
  fields[3] = found->agreeing;
  fields[4] = found->windows;
  fields[5] = found->residual;
  return 0;
}

// The plain line, in UTF-8 (Japanese for `lang` 0, else English), that
// says what the last merge's alignment found, the shorter input and the
// longer numbered as the user gave them; "" where it found none. Valid
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* duvoxAlignNoteGet(int shorter,
                                                              int longer,
                                                              int lang) {
  static std::string line;
  const WavAlignment* found = wavAlignLastGet();
  line = found == nullptr
             ? std::string()
             : wavAlignNoteText(shorter, longer, found->offset,
                                found->offsetFrames, found->drift,
                                found->agreeing, found->windows,
                                found->residual,
                                lang == 0 ? WavLang::kJapanese
                                          : WavLang::kEnglish);
  return line.c_str();
}
