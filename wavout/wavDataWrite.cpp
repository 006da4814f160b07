#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/wavConsole.h"
#include "common/wavPort.h"
#include "wavout/wavBlock.h"
#include "wavout/wavOut.h"

unsigned char gWavFirstBlock[kWavBlockBytes];
unsigned char gWavSecondBlock[kWavBlockBytes];

namespace {

// Puts the left sample of each of the `frames` frames in `second` into the
// right-hand slot of the same frame in `first`. A frame is handled as one
// unsigned word of Frame's size, so the loop is plain loads, a shift, a mask
// and stores that the compiler turns into vector code; a sample at a time,
// the 8-bit copy would cost as much again as its reads and writes.
template <typename Frame>
void wavSamplesInterleave(unsigned char* first, const unsigned char* second,
                          std::size_t frames) {
  constexpr std::size_t kSampleBytes = sizeof(Frame) / 2;
  constexpr unsigned kSampleBits = 8 * kSampleBytes;
  // The bits that hold the left sample of a frame loaded from memory, built
  // from bytes so that it holds for either byte order. When they are the low
  // bits, a shift up moves a left sample into the right-hand slot, else a
  // shift down; either way the slot it leaves comes out zero. Both are
  // constants, so the choice is made at compile time.
  unsigned char leftBytes[sizeof(Frame)] = {};
  std::memset(leftBytes, 0xFF, kSampleBytes);
  Frame left;
  std::memcpy(&left, leftBytes, sizeof left);
  const bool leftIsLow = (left & 1u) != 0;
  for (std::size_t i = 0; i < frames; ++i) {
    Frame mine;
    Frame theirs;
    std::memcpy(&mine, first + i * sizeof(Frame), sizeof mine);
    std::memcpy(&theirs, second + i * sizeof(Frame), sizeof theirs);
    const Frame moved = leftIsLow ? static_cast<Frame>(theirs << kSampleBits)
                                  : static_cast<Frame>(theirs >> kSampleBits);
    mine = static_cast<Frame>((mine & left) | moved);
    std::memcpy(first + i * sizeof(Frame), &mine, sizeof mine);
  }
}

// The frame copy for samples of kSampleBytes bytes. Its output is exactly
// that of a loop that reads one frame of the first input, then one of the
// second while the second has frames, and writes one frame: a short read
// writes every whole frame before the first frame that either input could
// not deliver, then fails.
template <std::size_t kSampleBytes, typename Frame>
int wavFramesCopy(WavFilePair* files, std::FILE* out,
                  const WavInfoPair& infos) {
  constexpr std::size_t kFrameBytes = 2 * kSampleBytes;
  static_assert(sizeof(Frame) == kFrameBytes, "one word per frame");
  constexpr std::size_t kBlockFrames = kWavBlockBytes / kFrameBytes;
  std::uint64_t framesLeft = infos.first.dataSize / kFrameBytes;
  std::uint64_t secondLeft = infos.second.dataSize / kFrameBytes;
  const WavProgressScope progress(framesLeft * kFrameBytes);
  std::uint64_t written = 0;
  while (framesLeft > 0) {
    const std::size_t frames = static_cast<std::size_t>(
        std::min<std::uint64_t>(framesLeft, kBlockFrames));
    const WavBlockRead read =
        wavBlockRead(files, kFrameBytes, kFrameBytes, frames, &secondLeft);
    const std::size_t whole = read.whole;
    wavSamplesInterleave<Frame>(gWavFirstBlock, gWavSecondBlock, read.paired);
    if (whole > 0 &&
        std::fwrite(gWavFirstBlock, kFrameBytes, whole, out) != whole) {
      return -1;
    }
    if (whole < frames) return -1;
    framesLeft -= frames;
    written += whole * kFrameBytes;
    wavProgressUpdate(written);
  }
  return 0;
}

}  // namespace

int wavDataWrite8(WavFilePair* files, std::FILE* out,
                  const WavInfoPair& infos) {
  return wavFramesCopy<1, std::uint16_t>(files, out, infos);
}

int wavDataWrite16(WavFilePair* files, std::FILE* out,
                   const WavInfoPair& infos) {
  return wavFramesCopy<2, std::uint32_t>(files, out, infos);
}

int wavDataWrite(WavFilePair* files, std::FILE* out, const WavInfoPair& infos) {
  if (wavFileSeek(files->first, infos.first.dataOffset) != 0 ||
      wavFileSeek(files->second, infos.second.dataOffset) != 0) {
    return -1;
  }
  if (!wavOutFormatGet(infos).plain) {
    return wavDataWriteConverted(files, out, infos);
  }
  if (infos.first.bitsPerSample == 8) return wavDataWrite8(files, out, infos);
  return wavDataWrite16(files, out, infos);
}
