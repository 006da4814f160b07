// The converting stage, for a pair that is not plain: the inputs may differ
// in sample format and either may be mono. Every sample is moved into the
// output's format by a routine chosen for its pair of formats when the plan
// is made, so the stage runs without a branch per sample.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/wavFormat.h"
#include "wavout/wavOut.h"
#include "wavout/wavPlanParts.h"

unsigned char gWavOutBlock[kWavBlockBytes];

namespace {

using WavFormat = WavSampleFormat;

// Moves `count` samples, `srcStride` bytes apart in `src`, to every
// `dstStride` bytes of `dst`, from kFrom into kTo, which holds every value
// of kFrom: integers are widened by shifting them up, an integer becomes a
// float as the value over its full scale, 2^(bits-1) (exact: a power of
// two and no more bits than the float's mantissa), a 32-bit float becomes a 64-bit one.
// Each sample is read and written by its format's routines (wavFormat.h),
// which the compiler puts inline: both formats are known here.
template <WavFormat kFrom, WavFormat kTo>
void wavSamplesConvert(const unsigned char* src, std::size_t srcStride,
                       unsigned char* dst, std::size_t dstStride,
                       std::size_t count) {
  constexpr WavFormatInfo kFromRow = wavFormatOf(kFrom);
  constexpr WavFormatInfo kToRow = wavFormatOf(kTo);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* s = src + i * srcStride;
    unsigned char* d = dst + i * dstStride;
    if constexpr (kFrom == kTo) {
      std::memcpy(d, s, kToRow.bytes);
    } else if constexpr (kFromRow.isFloat) {
      static_assert(kToRow.isFloat, "floats only widen");
      kToRow.floatPut(d, kFromRow.floatGet(s));
    } else if constexpr (kToRow.isFloat) {
      constexpr double kInverse = 1.0 / kFromRow.scale;
      kToRow.floatPut(d, static_cast<double>(kFromRow.intGet(s)) * kInverse);
    } else {
      static_assert(kToRow.bits > kFromRow.bits, "integers only widen");
      constexpr unsigned kShift = kToRow.bits - kFromRow.bits;
      kToRow.intPut(
          d, static_cast<std::int32_t>(
                 static_cast<std::uint32_t>(kFromRow.intGet(s)) << kShift));
    }
  }
}

template <WavFormat kFrom, WavFormat kTo>
constexpr WavSamplesMove wavConverterOf() {
  // Only the pairs a plan makes: the output's format holds the input's.
  if constexpr (wavFormatHolds(kFrom, kTo)) {
    return &wavSamplesConvert<kFrom, kTo>;
  } else {
    return nullptr;
  }
}

}  // namespace

WavSamplesMove wavSamplesMoveGet(WavFormat from, WavFormat to) {
  return wavFormatVisit(from, [to](auto kFrom) {
    return wavFormatVisit(to, [](auto kTo) {
      return wavConverterOf<decltype(kFrom)::value, decltype(kTo)::value>();
    });
  });
}

void wavSilenceFill(unsigned char* dst, std::size_t stride, std::size_t count,
                    WavFormat format) {
  const WavFormatInfo& row = wavFormatOf(format);
  for (std::size_t i = 0; i < count; ++i) {
    std::memset(dst + i * stride, row.silence, row.bytes);
  }
}

void wavRightFill(const WavPlan& plan, unsigned char* out, std::size_t begin,
                  std::size_t end) {
  if (end <= begin) return;
  const WavStage& stage = plan.stage;
  const std::size_t outSample = plan.outFrame / 2;
  if (plan.longer.info.channels == 2) {
    if (!stage.inPlace) {
      const std::size_t longerSample =
          wavSampleBytesGet(plan.longer.info.sampleFormat);
      stage.fromLonger(gWavFirstBlock + begin * plan.longerFrame + longerSample,
                       plan.longerFrame,
                       out + begin * plan.outFrame + outSample, plan.outFrame,
                       end - begin);
    }
  } else {
    wavSilenceFill(out + begin * plan.outFrame + outSample, plan.outFrame,
                   end - begin, plan.sampleFormat);
  }
}

namespace {

// The converting stage: each block's frames moved into the output's format
// by the routines chosen for the pair.
const unsigned char* wavStageConvertFlow(const WavPlan& plan,
                                         WavBlockRead* read) {
  const WavStage& stage = plan.stage;
  const std::size_t outFrame = plan.outFrame;
  const std::size_t outSample = outFrame / 2;
  unsigned char* const outBlock = stage.inPlace ? gWavFirstBlock : gWavOutBlock;
  const std::size_t whole = read->whole;
  if (!stage.inPlace) {
    stage.fromLonger(gWavFirstBlock, plan.longerFrame, outBlock, outFrame,
                     whole);
  }
  stage.fromShorter(gWavSecondBlock + read->from * plan.shorterFrame,
                    plan.shorterFrame,
                    outBlock + read->from * outFrame + outSample, outFrame,
                    read->to - read->from);
  // Where the shorter input has no frame: the longer input's own right
  // channel, or silence after a mono one.
  wavRightFill(plan, outBlock, 0, read->from);
  wavRightFill(plan, outBlock, read->to, whole);
  return outBlock;
}

}  // namespace

WavStage wavStageConvertGet(const WavPlan& plan) {
  const WavInfo& longer = plan.longer.info;
  WavStage stage;
  stage.fromLonger = wavSamplesMoveGet(longer.sampleFormat, plan.sampleFormat);
  stage.fromShorter =
      wavSamplesMoveGet(plan.shorter.info.sampleFormat, plan.sampleFormat);
  // A stereo input already in the output's format is its own output block:
  // only the right-hand samples change while the shorter input lasts.
  stage.inPlace =
      longer.sampleFormat == plan.sampleFormat && longer.channels == 2;
  if (stage.fromLonger != nullptr && stage.fromShorter != nullptr) {
    stage.flow = &wavStageConvertFlow;
  }
  return stage;
}
