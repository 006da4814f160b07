// The merge: checks that two inspected inputs can be combined, puts the
// longer one first, writes the output header and interleaves the frames.
#ifndef DUVOX_WAVOUT_WAVOUT_H_
#define DUVOX_WAVOUT_WAVOUT_H_

#include <cstdint>
#include <cstdio>

#include "wavin/wavInfo.h"

// The two input names, first then second; they point at the caller's
// strings and are swapped together with the WavInfoPair.
struct WavNamePair {
  const char* first;
  const char* second;
};

// The two inspected inputs, in the order of the WavNamePair.
struct WavInfoPair {
  WavInfo first;
  WavInfo second;
};

// The two input streams, open for binary reading, in the same order.
struct WavFilePair {
  std::FILE* first;
  std::FILE* second;
};

// The size of the canonical header that starts every output of two
// stereo inputs of 8 or 16 bits.
constexpr int kWavHeaderSize = 44;

// Accepts the channel counts of both inputs: 2, or with --any-pcm 1 or 2.
// Returns 0, or -1 with the text written to standard error.
int wavChannelsCheck(const WavNamePair& names, const WavInfoPair& infos,
                     const WavOptions& options);

// Accepts the pair when the sample rates agree (and, without --any-pcm, bits
// per sample and byte rates), and swaps both pairs so that the input with
// more frames comes first: with equal whole frames, the one with more data
// bytes; equal sizes keep their order. Returns 0, or -1 with the first
// mismatch written to standard error and nothing swapped.
int wavFormatCheck(WavNamePair* names, WavInfoPair* infos,
                   const WavOptions& options);

// What the merge of an ordered pair writes. Two stereo inputs of the same
// 8 or 16 bits are "plain": their frames are copied as bytes and the header
// is the canonical one, its data size the longer input's own. Any other
// pair is converted, frame by frame, to the one sample format that holds
// both without loss (see wavOutFormatGet).
struct WavOutFormat {
  WavSampleFormat sampleFormat = WavSampleFormat::kNone;
  bool plain = false;
  bool rf64 = false;           // the sizes do not fit RIFF's 32 bits
  std::uint64_t frames = 0;    // frames written: the longer input's whole ones
  std::uint64_t dataSize = 0;  // as the header declares it
  int headerSize = 0;          // bytes before the first sample
};

// The output of the pair `infos`, the longer input first. The sample
// format is the wider integer of two integer inputs (8-bit unsigned made
// signed when widened), 32-bit float for a float with integers of up to 24
// bits, and 64-bit float once a 64-bit float or a 32-bit integer meets a
// float.
WavOutFormat wavOutFormatGet(const WavInfoPair& infos);

// Writes the header of the output of `infos` (see wavOutFormatGet) to
// `out`, which stands at its start, and returns the stream's position
// afterwards: the format's headerSize when the write went through
// (kWavHeaderSize for a plain pair). Writes no message.
std::int64_t wavHeaderWrite(std::FILE* out, const WavInfoPair& infos);

// Writes to standard output, before a merge that converts, one line for
// each input whose samples change format and one for a longer input that
// is mono. Writes nothing for a pair whose frames are copied as they are.
void wavConversionReport(const WavNamePair& names, const WavInfoPair& infos);

// Seeks both inputs to their data and copies the frames of infos.first to
// `out`, with the second input's left sample in the right-hand slot while
// the second input has frames (converted as wavOutFormatGet says; once the
// second has run out, the first's right sample, or silence when the first
// is mono). Returns 0, or -1 after a failed seek, read or
// write; every whole frame before the first that could not be read is
// written. Writes no message.
int wavDataWrite(WavFilePair* files, std::FILE* out, const WavInfoPair& infos);

// The copy for 8-bit and for 16-bit samples of a plain pair, and the one
// that converts any other pair; wavDataWrite picks one.
int wavDataWrite8(WavFilePair* files, std::FILE* out, const WavInfoPair& infos);
int wavDataWrite16(WavFilePair* files, std::FILE* out,
                   const WavInfoPair& infos);
int wavDataWriteConverted(WavFilePair* files, std::FILE* out,
                          const WavInfoPair& infos);

// The whole merge into the file `outName`: the pair check, the guard that
// keeps the output from naming an input, the header and the frames. Returns
// 0 when the output was written in full, else -1 with the reason written to
// standard error and recorded (wavReason.h; an input as 1 or 2 in the
// pair's order, which the pair check may have swapped). Every file it opened is
// closed on return; after a failure past the creation of the output, that file
// stays with what reached it.
int wavFileWrite(WavNamePair* names, const char* outName, WavInfoPair* infos,
                 const WavOptions& options);

// The whole run of `duvox [--any-pcm] in1 in2 out`: both inputs inspected
// and reported, the pair checked and merged into `outName`, and the
// closing line. Returns 0, or -1 with the refusal written to standard
// error and its reason recorded (wavReason.h; inputs numbered as given).
int wavMergeRun(const char* in1, const char* in2, const char* outName,
                const WavOptions& options);

#endif  // DUVOX_WAVOUT_WAVOUT_H_
