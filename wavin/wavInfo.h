// Inspection of one input WAV file: checks the RIFF/WAVE header, walks and
// reports every chunk, reports and validates the format chunk, and notes
// where the sample data lies.
#ifndef DUVOX_WAVIN_WAVINFO_H_
#define DUVOX_WAVIN_WAVINFO_H_

#include <cstdint>
#include <cstdio>

#include "common/wavFormat.h"
#include "common/wavOptions.h"

// What the rest of the tool knows about one input.
struct WavInfo {
  std::uint32_t sampleRate = 0;     // Hz, per channel
  std::uint16_t bitsPerSample = 0;  // the container's, as declared
  std::uint64_t dataSize = 0;       // length of the data chunk (RF64: ds64)
  std::uint16_t channels = 0;
  std::uint32_t byteRate = 0;   // as the file declares it
  std::int64_t dataOffset = 0;  // first sample byte
  WavSampleFormat sampleFormat = WavSampleFormat::kNone;  // once accepted
  // How the file is made, as far as the plain mode cares: its form
  // ("RIFF", "RF64" or "BW64") and whether its "fmt " chunk is the
  // extensible one (format tag 0xFFFE).
  char form[5] = "RIFF";
  bool extensible = false;
  // Bytes per frame (one sample of every channel, each of the declared
  // bits) and the data's whole frames: 0 and 0 where a frame has no
  // bytes (no channel). Worked out once, by wavInfoFramesSet.
  std::uint64_t frameBytes = 0;
  std::uint64_t frames = 0;
};

// Sets the frame size and the whole frames of `info` from its channels,
// declared bits and data size; wavInfoRead does, once it has them all.
inline void wavInfoFramesSet(WavInfo* info) {
  info->frameBytes = std::uint64_t{info->bitsPerSample / 8u} * info->channels;
  info->frames =
      info->frameBytes > 0 ? info->dataSize / info->frameBytes : 0;
}

// One input of a merge: its name (the caller's string), its place on the
// command line, 1 or 2, by which every refusal names it, and what its
// inspection found.
struct WavInput {
  const char* name = nullptr;
  int number = 0;
  WavInfo info;
};

// What in `info`, an input that --any-pcm took, the plain mode does not
// take (stereo 8 or 16-bit PCM in a RIFF file): kWavMiss bits
// (common/wavFormat.h), 0 for none.
unsigned wavPlainMissesGet(const WavInfo& info);

// The start of a "fmt " body as read: 16 bytes, little-endian.
constexpr int kWavFmtSize = 16;
// The whole body of an extensible "fmt " chunk.
constexpr int kWavFmtExtensibleSize = 40;

// Inspects the file `input->name` and fills `input->info`. Writes the
// report (file name, one line per chunk, the format fields, the playing
// time) and any rejection text to standard output and standard error.
// Returns 0 when the file is one that `options` take (see WavOptions),
// with a "fmt " and a "data" chunk, else -1 with the reason recorded
// (wavReason.h), naming the input by `input->number`; the file is closed
// either way.
int wavInfoRead(WavInput* input, const WavOptions& options);

// Reads a "fmt " body of kWavFmtSize bytes from the current position of
// `file` into `body`, writes its six fields to standard output, and accepts
// only uncompressed PCM with 8 or 16 bits per sample. Returns 0 or -1, with
// the rejection text written to standard error and its reason recorded for
// the input numbered `input`. Neither seeks nor closes.
int wavFmtRead(std::FILE* file, unsigned char body[kWavFmtSize], int input);

#endif  // DUVOX_WAVIN_WAVINFO_H_
