// The block reads that both frame copies make (wavDataWrite.cpp for a
// plain pair, wavDataConvert.cpp for any other); not part of wavOut.h.
#ifndef DUVOX_WAVOUT_WAVBLOCK_H_
#define DUVOX_WAVOUT_WAVBLOCK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "wavout/wavOut.h"

// Frames move in blocks of this many bytes per input: large reads and writes
// keep the copy near the speed of a file copy, and memory stays the same
// whatever the file sizes. A whole number of frames of any format is taken
// from each. Measured with bench/run.sh: 256 KiB blocks are a few percent
// slower, 1 MiB blocks no faster and a MiB bigger in memory.
constexpr std::size_t kWavBlockBytes = std::size_t{512} * 1024;

// One merge runs at a time, so the blocks of the two inputs live here (in
// wavDataWrite.cpp) rather than on a stack that may be only 1 MiB deep.
extern unsigned char gWavFirstBlock[kWavBlockBytes];
extern unsigned char gWavSecondBlock[kWavBlockBytes];

// What one block read gave: the frames of the first input that can be
// written (none past a frame that either input could not deliver whole),
// and how many of them have a frame of the second input beside them.
struct WavBlockRead {
  std::size_t whole;
  std::size_t paired;
};

// Reads up to `frames` frames of `firstFrame` bytes from the first input
// into gWavFirstBlock, and as many as the second input still has
// (`*secondLeft`, counted down) of `secondFrame` bytes into gWavSecondBlock.
inline WavBlockRead wavBlockRead(WavFilePair* files, std::size_t firstFrame,
                                 std::size_t secondFrame, std::size_t frames,
                                 std::uint64_t* secondLeft) {
  std::size_t whole =
      std::fread(gWavFirstBlock, firstFrame, frames, files->first);
  const std::size_t paired =
      static_cast<std::size_t>(std::min<std::uint64_t>(*secondLeft, frames));
  if (paired > 0) {
    const std::size_t got =
        std::fread(gWavSecondBlock, secondFrame, paired, files->second);
    if (got < paired) whole = std::min(whole, got);
    *secondLeft -= paired;
  }
  return {whole, std::min(whole, paired)};
}

#endif  // DUVOX_WAVOUT_WAVBLOCK_H_
