/*
 * Checks two inspected inputs before a merge. wavChannelsCheck refuses channel counts that the
 * options do not allow. wavFormatCheck refuses differing rates, and without anyPcm also differing
 * bits or byte rates; otherwise it swaps names and infos together so the longer input comes first.
 * A refusal prints a message, records a reason and returns -1 without reordering.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "common/wavConsole.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "wavout/wavOut.h"

namespace {

// Whole frames and the bytes of a trailing partial frame of one input.
struct WavLength {
  std::uint64_t frames;
  std::uint64_t rest;
};

// Example: 10 data bytes with 4-byte frames give 2 frames and 2 bytes of rest. A frame size of 0
// is raised to 1, so frames is then the byte count and rest is 0.
WavLength wavLengthGet(const WavInfo& info) {
  // A record that declares no frame size counts its data bytes.
  const std::uint64_t frameBytes =
      std::max<std::uint64_t>(wavFrameBytesGet(info), 1);
  return {info.dataSize / frameBytes, info.dataSize % frameBytes};
}

}  // namespace

int wavChannelsCheck(const WavNamePair& names, const WavInfoPair& infos,
                     const WavOptions& options) {
  if (!options.anyPcm) {
    if (infos.first.channels != 2 || infos.second.channels != 2) {
      wavPrint(stderr, kTextNotStereo);
      // Input 1 is blamed whenever it is not stereo, even when input 2 is not stereo either.
      const int input = infos.first.channels != 2 ? 1 : 2;
      const unsigned channels =
          input == 1 ? infos.first.channels : infos.second.channels;
      wavReasonSet(channels == 1 ? WavReason::kMono : WavReason::kNotStereo,
                   input, channels);
      return -1;
    }
    return 0;
  }
  const std::pair<const char*, const WavInfo*> inputs[] = {
      {names.first, &infos.first}, {names.second, &infos.second}};
  // Stops at the first bad count, so input 1 is reported before input 2; i + 1 numbers them as
  // given.
  for (int i = 0; i < 2; ++i) {
    const unsigned channels = inputs[i].second->channels;
    if (channels != 1 && channels != 2) {
      wavPrint(stderr, kTextChannelsUnsupported, inputs[i].first, channels);
      wavReasonSet(WavReason::kChannels, i + 1, channels);
      return -1;
    }
  }
  return 0;
}

int wavFormatCheck(WavNamePair* names, WavInfoPair* infos,
                   const WavOptions& options) {
  if (infos->first.sampleRate != infos->second.sampleRate) {
    wavPrint(stderr, kTextRateMismatch);
    if (options.anyPcm) {
      wavPrint(stderr, kTextRatesAre,
               static_cast<unsigned long>(infos->first.sampleRate),
               static_cast<unsigned long>(infos->second.sampleRate));
    }
    wavReasonSet(WavReason::kRates, 0, infos->first.sampleRate,
                 infos->second.sampleRate);
    return -1;
  }
  // Any other difference is one that --any-pcm converts.
  if (!options.anyPcm) {
    if (infos->first.bitsPerSample != infos->second.bitsPerSample) {
      wavPrint(stderr, kTextBitsMismatch);
      wavReasonSet(WavReason::kBitsDiffer, 0, infos->first.bitsPerSample,
                   infos->second.bitsPerSample);
      return -1;
    }
    if (infos->first.byteRate != infos->second.byteRate) {
      wavPrint(stderr, kTextByteRateMismatch);
      wavReasonSet(WavReason::kByteRates, 0, infos->first.byteRate,
                   infos->second.byteRate);
      return -1;
    }
  }
  // For two inputs of one frame size this is the order of their data sizes.
  const WavLength first = wavLengthGet(infos->first);
  const WavLength second = wavLengthGet(infos->second);
  // Example: 100 frames with 3 bytes of rest beat 100 frames with 1, so the order is kept. On a
  // full tie nothing swaps and the first input stays first.
  if (first.frames < second.frames ||
      (first.frames == second.frames && first.rest < second.rest)) {
    std::swap(infos->first, infos->second);
    std::swap(names->first, names->second);
  }
  return 0;
}
