// What the page asks of an input besides the merge itself: where its
// samples lie, so that it can draw what the merge did.
#include <emscripten.h>

#include "wavin/wavInfo.h"

// Inspects the file `name` as the merge does (the page does not show the
// report this writes) and puts its data offset, data size, bits per
// sample, sample rate and channel count into fields[0..4]. Returns 0, or -1
// for a file the merge would refuse.
extern "C" EMSCRIPTEN_KEEPALIVE int duvoxInfoGet(const char* name,
                                                 double* fields) {
  WavInfo info;
  if (wavInfoRead(name, &info) != 0) return -1;
  fields[0] = static_cast<double>(info.dataOffset);
  fields[1] = info.dataSize;
  fields[2] = info.bitsPerSample;
  fields[3] = info.sampleRate;
  fields[4] = info.channels;
  return 0;
}
