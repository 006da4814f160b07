// What the page asks of its inputs besides the merge itself: where their
// samples lie and how they are stored, so that it can draw what the merge
// did, whether --any-pcm would take a pair the plain mode refuses, and why
// the last run refused.
#include <emscripten.h>

#include <string>

#include "common/wavReason.h"

#include "wavin/wavInfo.h"
#include "wavout/wavOut.h"

namespace {

WavOptions pageModeGet(int anyPcm) {
  WavOptions options;
  options.anyPcm = anyPcm != 0;
  return options;
}

// Whether `mode` takes the pair (name1, name2) as far as the merge checks
// before it creates the output.
bool pagePairTaken(const char* name1, const char* name2,
                   const WavOptions& mode) {
  WavNamePair names{name1, name2};
  WavInfoPair infos;
  return wavInfoRead(name1, &infos.first, mode) == 0 &&
         wavInfoRead(name2, &infos.second, mode) == 0 &&
         wavChannelsCheck(names, infos, mode) == 0 &&
         wavFormatCheck(&names, &infos, mode) == 0;
}

}  // namespace

// Inspects the file `name` as the merge does in the mode `anyPcm` (0: the
// plain mode; else --any-pcm; the page does not show the report this
// writes) and puts its data offset, data size, bits per sample, sample
// rate, channel count and sample format into fields[0..5]. The sample
// format is 1 for 8-bit unsigned, 2, 3 and 4 for 16, 24 and 32-bit signed
// integers, 5 and 6 for 32 and 64-bit floats. Returns 0, or -1 for a file
// the merge would refuse.
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxInfoGet(const char* name,
                                                 double* fields, int anyPcm) {
  WavInfo info;
  if (wavInfoRead(name, &info, pageModeGet(anyPcm)) != 0) return -1;
  fields[0] = static_cast<double>(info.dataOffset);
  fields[1] = static_cast<double>(info.dataSize);
  fields[2] = info.bitsPerSample;
  fields[3] = info.sampleRate;
  fields[4] = info.channels;
  fields[5] = static_cast<double>(info.sampleFormat);
  return 0;
}

// 1 when the plain mode refuses the pair (name1, name2) for what the files
// hold (their format, channels, sizes or rates) while --any-pcm takes it,
// else 0. The reports this writes are not shown.
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxAnyPcmTakes(const char* name1,
                                                     const char* name2) {
  return !pagePairTaken(name1, name2, pageModeGet(0)) &&
                 pagePairTaken(name1, name2, pageModeGet(1))
             ? 1
             : 0;
}

// The reason the last run of main ended without an output, as one plain
// line in UTF-8: Japanese for `lang` 0, else English; "" after a merge
// that went through. Valid until the next call. Ask before anything else
// inspects the inputs (duvoxInfoGet, duvoxAnyPcmTakes record reasons too).
extern "C" EMSCRIPTEN_KEEPALIVE const char* duvoxReasonGet(int lang) {
  static std::string line;
  line = wavReasonText(wavReasonGet(),
                       lang == 0 ? WavLang::kJapanese : WavLang::kEnglish);
  return line.c_str();
}
