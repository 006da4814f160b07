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
};

// One input of a merge: its name (the caller's string), its place on the
// command line, 1 or 2, by which every refusal names it, and what its
// inspection found.
struct WavInput {
  const char* name = nullptr;
  int number = 0;
  WavInfo info;
};

// What makes a file that --any-pcm takes one the plain mode refuses, as
// bits of wavPlainMissesGet's answer.
enum WavPlainMiss : unsigned {
  kWavMissBits24 = 1u << 0,      // 24-bit integers
  kWavMissBits32 = 1u << 1,      // 32-bit integers
  kWavMissFloat32 = 1u << 2,     // 32-bit floats
  kWavMissFloat64 = 1u << 3,     // 64-bit floats
  kWavMissMono = 1u << 4,        // one channel
  kWavMissRf64 = 1u << 5,        // an RF64 file
  kWavMissBw64 = 1u << 6,        // a BW64 file
  kWavMissExtensible = 1u << 7,  // the extensible "fmt " chunk
};

// What in `info`, an input that --any-pcm took, the plain mode does not
// take (stereo 8 or 16-bit PCM in a RIFF file): kWavMiss bits, 0 for none.
unsigned wavPlainMissesGet(const WavInfo& info);

// Bytes per frame (one sample of every channel), from the declared sample
// size: for an accepted input, its sample format's bytes per channel.
inline std::uint64_t wavFrameBytesGet(const WavInfo& info) {
  return std::uint64_t{info.bitsPerSample / 8u} * info.channels;
}

// The start of a "fmt " body as read: 16 bytes, little-endian.
constexpr int kWavFmtSize = 16;
// The whole body of an extensible "fmt " chunk.
constexpr int kWavFmtExtensibleSize = 40;

// Inspects the file `name` and fills `info`. Writes the report (file name,
// one line per chunk, the format fields, the playing time) and any
// rejection text to standard output and standard error. Returns 0 when the
// file is one that `options` take (see WavOptions), with a "fmt " and a
// "data" chunk, else -1 with the reason recorded (wavReason.h; input 0: the
// caller knows which it is); the file is closed either way.
int wavInfoRead(const char* name, WavInfo* info, const WavOptions& options);

// Reads a "fmt " body of kWavFmtSize bytes from the current position of
// `file` into `body`, writes its six fields to standard output, and accepts
// only uncompressed PCM with 8 or 16 bits per sample. Returns 0 or -1, with
// the rejection text written to standard error. Neither seeks nor closes.
int wavFmtRead(std::FILE* file, unsigned char body[kWavFmtSize]);

#endif  // DUVOX_WAVIN_WAVINFO_H_
