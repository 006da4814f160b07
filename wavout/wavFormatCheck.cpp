#include <cstdio>
#include <utility>

#include "common/wavConsole.h"
#include "common/wavText.h"
#include "wavout/wavOut.h"

int wavFormatCheck(WavNamePair* names, WavInfoPair* infos) {
  if (infos->first.sampleRate != infos->second.sampleRate) {
    wavPrint(stderr, kTextRateMismatch);
    return -1;
  }
  if (infos->first.bitsPerSample != infos->second.bitsPerSample) {
    wavPrint(stderr, kTextBitsMismatch);
    return -1;
  }
  if (infos->first.byteRate != infos->second.byteRate) {
    wavPrint(stderr, kTextByteRateMismatch);
    return -1;
  }
  if (infos->first.dataSize < infos->second.dataSize) {
    std::swap(infos->first, infos->second);
    std::swap(names->first, names->second);
  }
  return 0;
}
