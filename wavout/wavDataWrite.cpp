// The copy loop, which moves every merge block by block through the stage
// its plan chose, and the stage of a plain pair: the byte copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/wavConsole.h"
#include "common/wavPort.h"
#include "wavout/wavOut.h"
#include "wavout/wavPlanParts.h"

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

// The stage of a plain pair: the frames of the longer input, with the left
// sample of the shorter input's frame beside each in the right-hand slot
// while the shorter input has frames, in the longer input's own block.
template <typename Frame>
const unsigned char* wavStagePlainFlow(const WavPlan& /*plan*/,
                                       WavBlockRead* read) {
  // (A plain pair is never placed: its shorter input starts at frame 0.)
  wavSamplesInterleave<Frame>(gWavFirstBlock, gWavSecondBlock, read->to);
  return gWavFirstBlock;
}

// The block indexes [first, second) of the output frames from `at` to
// `at + frames` that a run of `count` frames from output frame `start`
// covers; an empty run where they do not meet.
struct WavSpan {
  std::size_t begin;
  std::size_t end;
};

WavSpan wavSpanGet(std::uint64_t at, std::size_t frames, std::uint64_t start,
                   std::uint64_t count) {
  const std::uint64_t begin = std::max(start, at);
  const std::uint64_t end = std::min(start + count, at + frames);
  if (begin >= end) return {0, 0};
  return {static_cast<std::size_t>(begin - at),
          static_cast<std::size_t>(end - at)};
}

// Starts the plan's stage, and stops it when the copy ends, however it
// ends.
class WavStageScope {
 public:
  explicit WavStageScope(const WavStage& stage) : stage_(stage) {}
  ~WavStageScope() {
    if (started_ && stage_.stop != nullptr) stage_.stop();
  }
  WavStageScope(const WavStageScope&) = delete;
  WavStageScope& operator=(const WavStageScope&) = delete;

  int start(const WavPlan& plan, std::FILE* shorter) {
    if (stage_.start != nullptr && stage_.start(plan, shorter) != 0) return -1;
    started_ = true;
    return 0;
  }

 private:
  const WavStage& stage_;
  bool started_ = false;
};

}  // namespace

WavBlockRead wavBlockRead(WavFilePair* files, const WavPlan& plan,
                          std::uint64_t at, std::size_t frames) {
  std::size_t whole = frames;
  const WavSpan longer =
      wavSpanGet(at, frames, plan.longerStart, plan.longerFrames);
  if (longer.begin > 0 || longer.end < frames) {
    // Silence where the longer input has no frame (a placed shorter input
    // runs before or past it).
    const WavSampleFormat format = plan.longer.info.sampleFormat;
    const std::size_t sample = wavSampleBytesGet(format);
    const std::size_t perFrame = plan.longerFrame / sample;
    wavSilenceFill(gWavFirstBlock, sample, longer.begin * perFrame, format);
    wavSilenceFill(gWavFirstBlock + longer.end * plan.longerFrame, sample,
                   (frames - longer.end) * perFrame, format);
  }
  if (longer.end > longer.begin) {
    const std::size_t want = longer.end - longer.begin;
    const std::size_t got =
        std::fread(gWavFirstBlock + longer.begin * plan.longerFrame,
                   plan.longerFrame, want, files->first);
    if (got < want) whole = longer.begin + got;
  }
  WavSpan shorter =
      wavSpanGet(at, frames, plan.shorterStart, plan.shorterFrames);
  if (!plan.stage.readsShorter && shorter.end > shorter.begin) {
    const std::size_t want = shorter.end - shorter.begin;
    const std::size_t got =
        std::fread(gWavSecondBlock + shorter.begin * plan.shorterFrame,
                   plan.shorterFrame, want, files->second);
    if (got < want) whole = std::min(whole, shorter.begin + got);
  }
  shorter.end = std::min(shorter.end, whole);
  shorter.begin = std::min(shorter.begin, shorter.end);
  return {whole, shorter.begin, shorter.end};
}

void wavBlocksFill(unsigned char byte) {
  std::memset(gWavFirstBlock, byte, kWavBlockBytes);
  std::memset(gWavSecondBlock, byte, kWavBlockBytes);
  std::memset(gWavOutBlock, byte, kWavBlockBytes);
}

WavStage wavStagePlainGet(const WavPlan& plan) {
  WavStage stage;
  stage.flow = plan.sampleFormat == WavSampleFormat::kU8
                   ? &wavStagePlainFlow<std::uint16_t>
                   : &wavStagePlainFlow<std::uint32_t>;
  stage.inPlace = true;
  return stage;
}

// Its output is exactly that of a loop that reads one frame of the longer
// input, then one of the shorter while the shorter has frames, and writes
// one frame: a short read writes every whole frame before the first frame
// that either input could not deliver, then fails.
int wavDataWrite(WavFilePair* files, std::FILE* out, const WavPlan& plan) {
  if (wavFileSeek(files->first, plan.longer.info.dataOffset) != 0 ||
      wavFileSeek(files->second, plan.shorter.info.dataOffset) != 0) {
    return -1;
  }
  if (plan.stage.flow == nullptr) return -1;
  WavStageScope stage(plan.stage);
  if (stage.start(plan, files->second) != 0) return -1;
  const WavProgressScope progress(plan.frames * plan.outFrame);
  std::uint64_t at = 0;
  while (at < plan.frames) {
    const std::size_t frames = static_cast<std::size_t>(
        std::min<std::uint64_t>(plan.frames - at, plan.blockFrames));
    WavBlockRead read = wavBlockRead(files, plan, at, frames);
    const unsigned char* const block = plan.stage.flow(plan, &read);
    const std::size_t whole = read.whole;
    if (whole > 0 && std::fwrite(block, plan.outFrame, whole, out) != whole) {
      return -1;
    }
    if (whole < frames) return -1;
    at += frames;
    wavProgressUpdate(at * plan.outFrame);
  }
  return 0;
}
