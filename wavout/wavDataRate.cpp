// The stage of a pair of two rates: the longer input's samples as the
// converting stage moves them, and on the right the shorter input's first
// channel converted to the longer input's rate (wavRate.h), as the merge
// goes. The stage reads the shorter input itself, a chunk at a time, as
// fast as the converter asks for it; once that input has run out it drains
// the converter, and the right channel goes on as in any merge: the longer
// input's second channel, or silence after a mono one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/wavFormat.h"
#include "wavout/wavOut.h"
#include "wavout/wavPlanParts.h"
#include "wavrate/wavRate.h"

namespace {

using WavFormat = WavSampleFormat;

// Samples handed to and taken from the converter at a time: 64 KiB of
// doubles each way, besides the blocks of the copy.
constexpr std::size_t kWavRateChunk = 8192;

// Moves `count` doubles into the output's format at every `stride` bytes.
using WavDoublesPut = void (*)(const double* src, unsigned char* dst,
                               std::size_t stride, std::size_t count);

// Into an integer format: scaled by the format's full scale, 2^(bits-1)
// (exact), held to the format's range, and rounded to the nearest
// integer, ties to even, by adding and taking away 1.5 * 2^52 (exact arithmetic: no library call,
// the same on every platform). No dither: the same input gives the same
// bytes. Into a float format, as the float nearest the value.
template <WavFormat kTo>
void wavDoublesPut(const double* src, unsigned char* dst, std::size_t stride,
                   std::size_t count) {
  constexpr WavFormatInfo kRow = wavFormatOf(kTo);
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (kRow.isFloat) {
      kRow.floatPut(dst + i * stride, src[i]);
    } else {
      constexpr double kScale = kRow.scale;
      constexpr double kRound = 0x1.8p52;
      double v = src[i] * kScale;
      // (Written so that a NaN, which no integer input can give, ends low
      // rather than undefined.)
      v = v > kScale - 1.0 ? kScale - 1.0 : (v >= -kScale ? v : -kScale);
      v = (v + kRound) - kRound;
      kRow.intPut(dst + i * stride, static_cast<std::int32_t>(v));
    }
  }
}

// The move into `format`; null for kNone.
WavDoublesPut wavDoublesPutOf(WavFormat format) {
  return wavFormatVisit(format, [](auto f) -> WavDoublesPut {
    return &wavDoublesPut<decltype(f)::value>;
  });
}

// What the stage holds from one block to the next. One merge runs at a
// time, so it lives here, as the blocks do.
struct WavRateState {
  WavRatePtr rate;
  std::FILE* shorter = nullptr;
  std::uint64_t unread = 0;    // the shorter input's frames not read yet
  std::uint64_t unplaced = 0;  // converted samples not yet in a block
  bool cut = false;            // a read of the shorter input came short
  bool failed = false;         // the converter failed
  std::size_t inAt = 0;        // gRateIn[inAt, inCount): read, not converted
  std::size_t inCount = 0;
  WavDoublesGet get = nullptr;
  WavDoublesPut put = nullptr;
};

WavRateState gRate;
double gRateIn[kWavRateChunk];
double gRateOut[kWavRateChunk];

// Reads the next chunk of the shorter input's frames into gRateIn, its
// first channel as doubles.
void wavRateRefill(const WavPlan& plan) {
  const std::size_t frames = static_cast<std::size_t>(
      std::min<std::uint64_t>(gRate.unread, kWavRateChunk));
  const std::size_t got =
      std::fread(gWavSecondBlock, plan.shorterFrame, frames, gRate.shorter);
  gRate.get(gWavSecondBlock, plan.shorterFrame, gRateIn, got);
  gRate.inAt = 0;
  gRate.inCount = got;
  gRate.unread -= got;
  if (got < frames) gRate.cut = true;
}

// Up to `room` converted samples into gRateOut: fewer only where the
// shorter input was cut short (what the samples read could make), the
// converter failed, or it is drained.
std::size_t wavRatePull(const WavPlan& plan, std::size_t room) {
  std::size_t made = 0;
  while (made < room) {
    if (gRate.inAt == gRate.inCount) {
      if (gRate.cut) break;
      if (gRate.unread > 0) {
        wavRateRefill(plan);
        continue;
      }
    }
    // All read and converted: what the filter still holds.
    const bool drain = gRate.inAt == gRate.inCount;
    std::size_t used = 0;
    std::size_t got = 0;
    if (wavRateConvert(gRate.rate.get(), drain ? nullptr : gRateIn + gRate.inAt,
                       gRate.inCount - gRate.inAt, &used, gRateOut + made,
                       room - made, &got) != 0 ||
        (!drain && used == 0 && got == 0)) {
      gRate.failed = true;
      break;
    }
    gRate.inAt += used;
    made += got;
    if (drain && got == 0) break;
  }
  return made;
}

int wavStageRateStart(const WavPlan& plan, std::FILE* shorter) {
  gRate = WavRateState{};
  gRate.shorter = shorter;
  gRate.unread = plan.shorter.info.frames;
  gRate.unplaced = plan.shorterFrames;
  gRate.get = wavDoublesGetOf(plan.shorter.info.sampleFormat);
  gRate.put = wavDoublesPutOf(plan.sampleFormat);
  // An empty shorter input needs no converter.
  if (plan.shorterFrames > 0) {
    gRate.rate.reset(
        wavRateCreate(plan.shorterRate, plan.longer.info.sampleRate));
    if (!gRate.rate) return -1;
  }
  return 0;
}

void wavStageRateStop() { gRate = WavRateState{}; }

const unsigned char* wavStageRateFlow(const WavPlan& plan, WavBlockRead* read) {
  const WavStage& stage = plan.stage;
  const std::size_t outFrame = plan.outFrame;
  const std::size_t outSample = outFrame / 2;
  unsigned char* const outBlock = stage.inPlace ? gWavFirstBlock : gWavOutBlock;

  // Right: the converted samples, in the block's frames that the shorter
  // input covers, while they last.
  const std::size_t from = read->from;
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(read->to - from, gRate.unplaced));
  std::size_t placed = 0;
  while (placed < want) {
    const std::size_t made =
        wavRatePull(plan, std::min(want - placed, kWavRateChunk));
    if (made == 0) break;
    gRate.put(gRateOut, outBlock + (from + placed) * outFrame + outSample,
              outFrame, made);
    placed += made;
  }
  if (placed < want) {
    if (gRate.cut || gRate.failed) {
      // Only the frames before the first that could not be made.
      read->whole = std::min(read->whole, from + placed);
    } else {
      // Drained before its length: silence for the rest, so that the
      // frames the plan counted are all there. The converter rounds its
      // length by a division of its own: where the exact length is a half
      // (1 frame at 2 kHz is 46.5 at 93 kHz) that may fall just under it
      // and give a sample fewer.
      wavSilenceFill(outBlock + (from + placed) * outFrame + outSample,
                     outFrame, want - placed, plan.sampleFormat);
      placed = want;
    }
  }
  gRate.unplaced -= placed;
  const std::size_t whole = read->whole;
  const std::size_t end = std::min(from + placed, whole);

  // Left: the longer input's first channel.
  if (!stage.inPlace) {
    stage.fromLonger(gWavFirstBlock, plan.longerFrame, outBlock, outFrame,
                     whole);
  }
  // Right, where no converted sample stands: the longer input's own right
  // channel, or silence after a mono one.
  wavRightFill(plan, outBlock, 0, std::min(from, whole));
  wavRightFill(plan, outBlock, end, whole);
  return outBlock;
}

}  // namespace

WavStage wavStageRateGet(const WavPlan& plan) {
  const WavInfo& longer = plan.longer.info;
  WavStage stage;
  stage.start = &wavStageRateStart;
  stage.stop = &wavStageRateStop;
  stage.readsShorter = true;
  stage.fromLonger = wavSamplesMoveGet(longer.sampleFormat, plan.sampleFormat);
  // A stereo input already in the output's format is its own output block:
  // only the right-hand samples change while the converted samples last.
  stage.inPlace =
      longer.sampleFormat == plan.sampleFormat && longer.channels == 2;
  if (stage.fromLonger != nullptr &&
      wavDoublesGetOf(plan.shorter.info.sampleFormat) != nullptr &&
      wavDoublesPutOf(plan.sampleFormat) != nullptr) {
    stage.flow = &wavStageRateFlow;
  }
  return stage;
}
