// The merge. The pair check decides whether two inspected inputs can be
// combined and which of them is the longer; the plan made from the checked
// pair then fixes the rest, once: the output's sample format and length,
// the bytes of its header, and the stage that turns each block of input
// frames into output frames. The console tool, the page and the fuzz
// target all make their plan so; the file writer and the copy loop only
// follow it.
#ifndef DUVOX_WAVOUT_WAVOUT_H_
#define DUVOX_WAVOUT_WAVOUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/wavFormat.h"
#include "common/wavOptions.h"
#include "wavin/wavInfo.h"

// The two input streams, open for binary reading, in the plan's order: the
// longer input first.
struct WavFilePair {
  std::FILE* first;
  std::FILE* second;
};

// The size of the largest header any output has (RF64, a "ds64" chunk and
// an extensible "fmt "); the plan's headerSize says each output's own.
constexpr int kWavHeaderMaxSize = 104;

struct WavPlan;
struct WavBlockRead;

// Moves `count` samples, `srcStride` bytes apart in `src`, into the
// output's sample format at every `dstStride` bytes of `dst`.
using WavSamplesMove = void (*)(const unsigned char* src, std::size_t srcStride,
                                unsigned char* dst, std::size_t dstStride,
                                std::size_t count);

// What happens to each block between its reading and its writing. The copy
// loop starts the stage, reads a block of frames from both inputs
// (wavPlanParts.h), hands it to `flow`, writes the `read->whole` output
// frames that `flow` returns, and stops the stage after the last block or
// a failure; it never asks which stage it runs. A stage is chosen for the
// pair when the plan is made: the byte copy of a plain pair, the
// converting stage with the routine for each input's samples, or the
// stage that converts the shorter input's rate as well. That one holds
// samples from one block to the next: it reads the shorter input itself
// (`readsShorter`: the loop reads none of it), and drains its converter
// once the shorter input has run out, inside the block where that
// happens, as the output goes on with the longer input's samples.
struct WavStage {
  // Before the first block: `shorter` stands at the shorter input's data.
  // Returns 0, or -1 when the stage cannot start (no memory). Null: a
  // stage with nothing to start.
  int (*start)(const WavPlan& plan, std::FILE* shorter) = nullptr;
  // Makes the block's output frames, and returns them. It may lower
  // read->whole: the frames it could make when the shorter input it reads
  // itself ended early.
  const unsigned char* (*flow)(const WavPlan& plan,
                               WavBlockRead* read) = nullptr;
  void (*stop)() = nullptr;             // after the last block; may be null
  WavSamplesMove fromLonger = nullptr;  // the converting stages' routines
  WavSamplesMove fromShorter = nullptr;
  bool inPlace = false;  // the longer input's block is the output's block
  bool readsShorter = false;
};

// Two inputs that the pair check accepted, in the merge's order. `longer`
// gives the output its left channel, its length and its rate: of two
// inputs of one rate it has more whole frames, or as many and more bytes
// left over, or the same and the first place; of two rates (--any-pcm),
// the longer playing time, or the same and the first place.
struct WavPair {
  WavInput longer;
  WavInput shorter;
};

// The plan of one merge. `longer` and `shorter` are the checked pair's
// (WavPair). Two stereo inputs of the same 8 or 16 bits and rate are
// "plain": their frames are copied as bytes, the header is the canonical
// one and declares the longer input's own data size. Any other pair is
// converted to the one sample format that holds both without loss, and the
// shorter input's first channel, where its rate differs, to the longer's
// rate.
struct WavPlan {
  WavInput longer;
  WavInput shorter;
  WavSampleFormat sampleFormat = WavSampleFormat::kNone;  // the output's
  bool plain = false;
  bool rf64 = false;           // the sizes do not fit RIFF's 32 bits
  std::uint64_t frames = 0;    // written: see below
  std::uint64_t dataSize = 0;  // as the header declares it
  // The frames of the right channel that come from the shorter input: its
  // whole frames, or where its rate differs, their number at the output's
  // rate (wavRateLengthGet; with a drift, its playing time in the longer's
  // seconds, rounded); unless placed, never more than `frames`.
  std::uint64_t shorterFrames = 0;
  // The shorter input's place and clock, as --offset and --drift give them
  // or --align measured them; the merge only follows them. Unless `placed`,
  // both inputs start at the output's first frame and the output has the
  // longer input's whole frames. Placed, the shorter's first frame stands
  // `offset` frames after the longer's first frame (before it, where
  // negative), and the output runs from the earlier start to the later
  // end: nothing of either input is lost, and a frame where an input has
  // none holds silence for it (the longer's own right channel where only
  // the shorter is absent).
  bool placed = false;
  std::int64_t offset = 0;
  std::uint64_t longerStart = 0;   // the output frame of the longer's first
  std::uint64_t shorterStart = 0;  // the output frame of the shorter's first
  std::uint64_t longerFrames = 0;  // the longer input's whole frames
  double drift = 0.0;              // parts per million
  // The rate the shorter input's samples were taken at, counted in the
  // longer's seconds: its own rate, times 1 + drift / 10^6. Where it is not
  // the longer's rate, the shorter is converted from it to the longer's.
  double shorterRate = 0.0;
  bool rateConverted = false;  // the shorter input is converted
  // Bytes per frame of each input and of the output, and the frames of
  // each block of the copy.
  std::size_t longerFrame = 0;
  std::size_t shorterFrame = 0;
  std::size_t outFrame = 0;
  std::size_t blockFrames = 0;
  // The output's header as it is written; its size is the bytes made.
  unsigned char header[kWavHeaderMaxSize] = {};
  int headerSize = 0;
  WavStage stage;
};

// The pair check: accepts the inputs `in1` and `in2` (numbered 1 and 2 as
// given) as `options` say, and puts them into `pair` in the merge's order.
// Without --any-pcm both must be stereo and agree in sample rate, bits per
// sample and byte rate; with it, each must be mono or stereo, and two
// rates must be no more than kWavRateRatioMax (wavRate.h) apart. Returns
// 0, or -1 with the first refusal written to standard error and recorded
// (wavReason.h, an input by its number); `pair` is then left as it was.
int wavPairCheck(const WavInput& in1, const WavInput& in2,
                 const WavOptions& options, WavPair* pair);

// The plan of the merge of a pair that wavPairCheck accepted with
// `options`, its shorter input placed as --offset and --drift say (with
// --align: as they say once the measured values are put in them). Refuses
// nothing.
WavPlan wavPlanMake(const WavPair& pair, const WavOptions& options);

// Inspects the files `in1` and `in2` (wavInfoRead, both reports written),
// checks the pair (wavPairCheck), with --align measures where the shorter
// input stands (wavAlignFind), and makes the plan of their merge
// (wavPlanMake). Returns 0, or -1 with the refusal written and its reason
// recorded, inputs numbered as given.
int wavPlanRead(const char* in1, const char* in2, const WavOptions& options,
                WavPlan* plan);

// Writes the plan's header bytes to `out`, which stands at its start, and
// returns the stream's position afterwards: the plan's headerSize when the
// write went through. Writes no message.
std::int64_t wavHeaderWrite(std::FILE* out, const WavPlan& plan);

// Writes to standard output, before a merge that converts, one line for
// each input whose samples change format, one for a shorter input whose
// rate is converted and one for a longer input that is mono. Writes
// nothing for a pair whose frames are copied as they are.
void wavConversionReport(const WavPlan& plan);

// The copy loop: seeks both inputs (`files`, in the plan's order) to their
// data and writes the plan's frames to `out` block by block, each block
// through the plan's stage: the longer input's left sample on the left,
// the shorter input's left sample on the right while the shorter has
// frames (converted to the longer's rate where the rates differ), then the
// longer input's right sample, or silence when it is mono. Returns 0, or
// -1 after a failed seek, read or write, or a stage that could not start;
// every whole frame before the first that could not be read is written
// (when the shorter input's rate is converted: every frame whose converted
// sample could be made from what was read). Writes no message.
int wavDataWrite(WavFilePair* files, std::FILE* out, const WavPlan& plan);

// For the tests: fills the copy's blocks (both inputs' and the converting
// stages' output block) with `byte`, so that a frame that no stage wrote
// shows in the output instead of the zeros the blocks start with. The tool
// never calls it.
void wavBlocksFill(unsigned char byte);

// The merge into the file `outName` by `plan`: the guard that keeps the
// output from naming an input, the conversion report, the header and the
// frames. Returns 0 when the output was written in full, else -1 with the
// reason written to standard error and recorded (wavReason.h, an input by
// its number). Every file it opened is closed on return; after a failure
// past the creation of the output, that file stays with what reached it.
int wavFileWrite(const WavPlan& plan, const char* outName);

// The whole run of `duvox [options] in1 in2 out`: both inputs inspected
// and reported, the plan made, the merge into `outName`, and the closing
// line. Returns 0, or -1 with the refusal written to standard error and
// its reason recorded (wavReason.h; inputs numbered as given).
int wavMergeRun(const char* in1, const char* in2, const char* outName,
                const WavOptions& options);

#endif  // DUVOX_WAVOUT_WAVOUT_H_
