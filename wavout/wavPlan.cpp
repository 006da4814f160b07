// The pair check and the plan made from the checked pair: every decision
// about a pair is taken here, once, before the output is created.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/wavConsole.h"
#include "common/wavReason.h"
#include "common/wavText.h"
#include "common/wavWide.h"
#include "wavalign/wavAlign.h"
#include "wavout/wavOut.h"
#include "wavout/wavPlanParts.h"
#include "wavrate/wavRate.h"

namespace {

// Accepts the channel counts of both inputs: 2, or with --any-pcm 1 or 2.
// Returns 0, or -1 with the text written to standard error.
int wavChannelsCheck(const WavInput& in1, const WavInput& in2,
                     const WavOptions& options) {
  if (!options.anyPcm) {
    if (in1.info.channels != 2 || in2.info.channels != 2) {
      wavPrint(stderr, kTextNotStereo);
      const WavInput& odd = in1.info.channels != 2 ? in1 : in2;
      const unsigned channels = odd.info.channels;
      wavReasonSet(channels == 1 ? WavReason::kMono : WavReason::kNotStereo,
                   odd.number, channels);
      return -1;
    }
    return 0;
  }
  for (const WavInput* in : {&in1, &in2}) {
    const unsigned channels = in->info.channels;
    if (channels != 1 && channels != 2) {
      wavPrint(stderr, kTextChannelsUnsupported, in->name, channels);
      wavReasonSet(WavReason::kChannels, in->number, channels);
      return -1;
    }
  }
  return 0;
}

// Accepts two inputs whose sample rates agree (and, without --any-pcm,
// whose bits per sample and byte rates agree too); with --any-pcm, rates
// that differ by no more than the converter takes. Returns 0, or -1 with
// the first mismatch written to standard error, `first` and `second` in
// the order given.
int wavFormatCheck(const WavInfo& first, const WavInfo& second,
                   const WavOptions& options) {
  if (options.anyPcm && first.sampleRate != second.sampleRate) {
    const double a = first.sampleRate;
    const double b = second.sampleRate;
    if (a == 0.0 || b == 0.0 || a > b * kWavRateRatioMax ||
        b > a * kWavRateRatioMax) {
      wavPrint(stderr, kTextRateRange,
               static_cast<unsigned long>(first.sampleRate),
               static_cast<unsigned long>(second.sampleRate),
               static_cast<unsigned>(kWavRateRatioMax));
      wavReasonSet(WavReason::kRateRange, 0, first.sampleRate,
                   second.sampleRate,
                   std::to_string(static_cast<unsigned>(kWavRateRatioMax)));
      return -1;
    }
  } else if (first.sampleRate != second.sampleRate) {
    wavPrint(stderr, kTextRateMismatch);
    wavReasonSet(WavReason::kRates, 0, first.sampleRate, second.sampleRate);
    return -1;
  }
  // Any other difference is one that --any-pcm converts.
  if (!options.anyPcm) {
    if (first.bitsPerSample != second.bitsPerSample) {
      wavPrint(stderr, kTextBitsMismatch);
      wavReasonSet(WavReason::kBitsDiffer, 0, first.bitsPerSample,
                   second.bitsPerSample);
      return -1;
    }
    if (first.byteRate != second.byteRate) {
      wavPrint(stderr, kTextByteRateMismatch);
      wavReasonSet(WavReason::kByteRates, 0, first.byteRate, second.byteRate);
      return -1;
    }
  }
  return 0;
}

// Whether the second input is the longer: of one rate, the one with more
// whole frames, or as many and more bytes left over; of two rates, the
// longer playing time, frames1 / rate1 < frames2 / rate2, compared
// exactly. A tie leaves the first the longer. Both inputs passed the
// checks: each frame has bytes.
bool wavSecondLonger(const WavInfo& first, const WavInfo& second) {
  if (first.sampleRate == second.sampleRate) {
    return first.frames < second.frames ||
           (first.frames == second.frames &&
            first.dataSize % first.frameBytes <
                second.dataSize % second.frameBytes);
  }
  return wavWideLess(wavWideMul(first.frames, second.sampleRate),
                     wavWideMul(second.frames, first.sampleRate));
}

}  // namespace

int wavPairCheck(const WavInput& in1, const WavInput& in2,
                 const WavOptions& options, WavPair* pair) {
  if (wavChannelsCheck(in1, in2, options) != 0) return -1;
  if (wavFormatCheck(in1.info, in2.info, options) != 0) return -1;
  // For two inputs of one frame size and rate this is the order of their
  // data sizes.
  const bool secondLonger = wavSecondLonger(in1.info, in2.info);
  pair->longer = secondLonger ? in2 : in1;
  pair->shorter = secondLonger ? in1 : in2;
  return 0;
}

WavPlan wavPlanMake(const WavPair& pair, const WavOptions& options) {
  WavPlan made;
  made.longer = pair.longer;
  made.shorter = pair.shorter;
  const WavInfo& longer = made.longer.info;
  const WavInfo& shorter = made.shorter.info;

  // The shorter input's clock, and where it stands.
  made.placed = options.offsetGiven || options.driftGiven || options.align;
  made.drift = options.drift;
  made.shorterRate =
      static_cast<double>(shorter.sampleRate) * (1.0 + options.drift / 1e6);
  made.offset = static_cast<std::int64_t>(
      std::llround(options.offset * static_cast<double>(longer.sampleRate)));
  made.longerStart = made.offset < 0 ? std::uint64_t(-made.offset) : 0;
  made.shorterStart = made.offset > 0 ? std::uint64_t(made.offset) : 0;

  made.rateConverted =
      made.shorterRate != static_cast<double>(longer.sampleRate);
  made.plain = !made.rateConverted && !made.placed && longer.channels == 2 &&
               shorter.channels == 2 &&
               longer.bitsPerSample == shorter.bitsPerSample &&
               (longer.bitsPerSample == 8 || longer.bitsPerSample == 16);
  made.longerFrames = longer.frames;
  made.longerFrame = static_cast<std::size_t>(longer.frameBytes);
  made.shorterFrame = static_cast<std::size_t>(shorter.frameBytes);
  if (!made.rateConverted) {
    made.shorterFrames = shorter.frames;
  } else if (options.drift == 0.0) {
    made.shorterFrames =
        wavRateLengthGet(shorter.frames, shorter.sampleRate, longer.sampleRate);
  } else {
    // Its playing time in the longer's seconds, at the longer's rate.
    made.shorterFrames = static_cast<std::uint64_t>(std::floor(
        static_cast<double>(shorter.frames) *
            static_cast<double>(longer.sampleRate) / made.shorterRate +
        0.5));
  }
  if (made.placed) {
    made.frames = std::max(made.longerStart + made.longerFrames,
                           made.shorterStart + made.shorterFrames);
  } else {
    made.frames = made.longerFrames;
    made.shorterFrames = std::min(made.shorterFrames, made.frames);
  }
  if (made.plain) {
    // The 8/16-bit formats of the plain mode, from the declared bits.
    made.sampleFormat = wavFormatFind(false, longer.bitsPerSample);
    made.dataSize = longer.dataSize;
  } else {
    made.sampleFormat =
        wavFormatCommonGet(longer.sampleFormat, shorter.sampleFormat);
    made.dataSize = made.frames * 2 * wavSampleBytesGet(made.sampleFormat);
  }
  made.outFrame = 2 * std::size_t{wavSampleBytesGet(made.sampleFormat)};
  made.blockFrames =
      kWavBlockBytes / std::max({made.longerFrame, made.shorterFrame,
                                 made.outFrame, std::size_t{1}});
  made.stage = made.plain           ? wavStagePlainGet(made)
               : made.rateConverted ? wavStageRateGet(made)
                                    : wavStageConvertGet(made);

  // RIFF while the file's size fits its 32 bits, else RF64. A plain pair's
  // data size always fits the data chunk's own field: its RIFF size then
  // stops at the largest value, as it always has.
  constexpr std::uint64_t kRiffMax = 0xFFFFFFFFu;
  made.headerSize = wavHeaderMake(made, made.header);
  made.rf64 = made.plain ? made.dataSize > kRiffMax
                         : std::uint64_t(made.headerSize) - 8 + made.dataSize >
                               kRiffMax;
  if (made.rf64) made.headerSize = wavHeaderMake(made, made.header);
  return made;
}

int wavPlanRead(const char* in1, const char* in2, const WavOptions& options,
                WavPlan* plan) {
  WavInput first{in1, 1, {}};
  WavInput second{in2, 2, {}};
  if (wavInfoRead(&first, options) != 0) return -1;
  if (wavInfoRead(&second, options) != 0) return -1;
  // Only now, with both inputs reported in full.
  WavPair pair;
  if (wavPairCheck(first, second, options, &pair) != 0) return -1;
  if (!options.align) {
    *plan = wavPlanMake(pair, options);
    return 0;
  }
  // --align: the checked pair measured in its order; what the analysis
  // found places the shorter input as --offset and --drift would, where
  // they are not given.
  WavAlignment found;
  if (wavAlignFind(pair.longer, pair.shorter, &found) != 0) return -1;
  WavOptions placed = options;
  if (!placed.offsetGiven) placed.offset = found.offset;
  if (!placed.driftGiven) placed.drift = found.drift;
  *plan = wavPlanMake(pair, placed);
  return 0;
}
