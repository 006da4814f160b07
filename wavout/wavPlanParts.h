// The parts of a merge that the files of wavout/ share and wavOut.h does
// not show: the header bytes and the stages that wavPlanMake takes from
// their own files, and the blocks that the copy loop reads and the stages
// work on.
#ifndef DUVOX_WAVOUT_WAVPLANPARTS_H_
#define DUVOX_WAVOUT_WAVPLANPARTS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "wavout/wavOut.h"

// ---- the header (wavHeaderWrite.cpp) ----

// Builds the output header of `plan` (its sample format, rate, frames, data
// size, and RIFF or RF64 as plan.rf64 says) into `header`, and returns its
// size: the bytes built. The RIFF size in it is counted from them.
int wavHeaderMake(const WavPlan& plan, unsigned char header[kWavHeaderMaxSize]);

// ---- the blocks (wavDataWrite.cpp) ----

// Frames move in blocks of this many bytes per input: large reads and writes
// keep the copy near the speed of a file copy, and memory stays the same
// whatever the file sizes. A whole number of frames of any format is taken
// from each. Measured with bench/run.sh: 256 KiB blocks are a few percent
// slower, 1 MiB blocks no faster and a MiB bigger in memory.
constexpr std::size_t kWavBlockBytes = std::size_t{512} * 1024;

// One merge runs at a time, so the blocks of the two inputs live here (in
// wavDataWrite.cpp) rather than on a stack that may be only 1 MiB deep, and
// so does the output's block of the converting stages (wavDataConvert.cpp).
extern unsigned char gWavFirstBlock[kWavBlockBytes];
extern unsigned char gWavSecondBlock[kWavBlockBytes];
extern unsigned char gWavOutBlock[kWavBlockBytes];

// What one block read gave: the block's output frames that can be written
// (none past a frame that an input could not deliver whole), and the run
// of them, [from, to), that holds a frame of the shorter input: within
// `whole`, empty (from == to) where the block has none.
struct WavBlockRead {
  std::size_t whole;
  std::size_t from;
  std::size_t to;
};

// Reads the `frames` output frames from output frame `at` on: into
// gWavFirstBlock the longer input's frames, each at its output frame, and
// silent frames of its format where it has none (before it starts, after
// it ends); into gWavSecondBlock, unless the plan's stage reads it itself,
// the shorter input's frames, each at its output frame. Both inputs are
// read in order, from where they stand.
WavBlockRead wavBlockRead(WavFilePair* files, const WavPlan& plan,
                          std::uint64_t at, std::size_t frames);

// ---- the stages ----

// The byte copy of a plain pair (wavDataWrite.cpp), the converting stage of
// any other pair of one rate (wavDataConvert.cpp), and the stage that also
// converts the shorter input's rate (wavDataRate.cpp), for the plan whose
// formats, frame sizes, lengths and order are already set. A converting
// stage's flow is null where no routine moves a format into the output's
// (wavPlanMake makes no such pair).
WavStage wavStagePlainGet(const WavPlan& plan);
WavStage wavStageConvertGet(const WavPlan& plan);
WavStage wavStageRateGet(const WavPlan& plan);

// What the converting stages share (wavDataConvert.cpp): the routine that
// moves samples of `from` into `to`, or nullptr where `to` cannot hold
// every value of `from`; and `count` silent samples of `format`, `stride`
// bytes apart.
WavSamplesMove wavSamplesMoveGet(WavSampleFormat from, WavSampleFormat to);
void wavSilenceFill(unsigned char* dst, std::size_t stride, std::size_t count,
                    WavSampleFormat format);

// The right channel of the output frames from `begin` up to `end` of
// `out`, where the shorter input has no frame (before it starts, past its
// end): the longer input's own second channel, from its block
// (gWavFirstBlock; already there where the stage works in place), or
// silence after a mono one. The stages share it; an empty run does nothing.
void wavRightFill(const WavPlan& plan, unsigned char* out, std::size_t begin,
                  std::size_t end);

#endif  // DUVOX_WAVOUT_WAVPLANPARTS_H_
