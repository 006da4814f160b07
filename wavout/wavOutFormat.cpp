#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/wavConsole.h"
#include "common/wavText.h"
#include "wavout/wavOut.h"

namespace {

// The one sample format that holds every sample of `a` and of `b` exactly.
WavSampleFormat wavCommonFormatGet(WavSampleFormat a, WavSampleFormat b) {
  const bool aFloat = wavFormatOf(a).isFloat;
  const bool bFloat = wavFormatOf(b).isFloat;
  if (!aFloat && !bFloat) {
    // Integers: the wider; the enumeration runs from narrow to wide.
    return std::max(a, b);
  }
  if (a == WavSampleFormat::kF64 || b == WavSampleFormat::kF64) {
    return WavSampleFormat::kF64;
  }
  // A 32-bit float holds integers of up to 24 bits exactly, not 32.
  const WavSampleFormat other = a == WavSampleFormat::kF32 ? b : a;
  return other == WavSampleFormat::kS32 ? WavSampleFormat::kF64
                                        : WavSampleFormat::kF32;
}

}  // namespace

WavOutFormat wavOutFormatGet(const WavInfoPair& infos) {
  const WavInfo& first = infos.first;
  const WavInfo& second = infos.second;
  WavOutFormat format;
  format.plain = first.channels == 2 && second.channels == 2 &&
                 first.bitsPerSample == second.bitsPerSample &&
                 (first.bitsPerSample == 8 || first.bitsPerSample == 16);
  if (format.plain) {
    // The 8/16-bit formats of the plain mode, from the declared bits.
    format.sampleFormat = wavFormatFind(false, first.bitsPerSample);
    format.frames = first.dataSize / wavFrameBytesGet(first);
    format.dataSize = first.dataSize;
  } else {
    format.sampleFormat =
        wavCommonFormatGet(first.sampleFormat, second.sampleFormat);
    const std::uint64_t frameBytes = wavFrameBytesGet(first);
    format.frames = frameBytes > 0 ? first.dataSize / frameBytes : 0;
    format.dataSize =
        format.frames * 2 * wavSampleBytesGet(format.sampleFormat);
  }
  const WavFormatInfo& out = wavFormatOf(format.sampleFormat);
  const unsigned fact = out.fact ? 12 : 0;
  format.headerSize = static_cast<int>(12 + 8 + out.fmtSize + fact + 8);
  // A plain pair's data size always fits the data chunk's own field: its
  // RIFF size then stops at the largest value, as it always has.
  constexpr std::uint64_t kRiffMax = 0xFFFFFFFFu;
  format.rf64 =
      format.plain
          ? format.dataSize > kRiffMax
          : std::uint64_t(format.headerSize) - 8 + format.dataSize > kRiffMax;
  // RF64 keeps the number of frames in "ds64", and its readers know no
  // "fact" chunk.
  if (format.rf64) format.headerSize += 8 + 28 - static_cast<int>(fact);
  return format;
}

void wavConversionReport(const WavNamePair& names, const WavInfoPair& infos) {
  const WavOutFormat format = wavOutFormatGet(infos);
  if (format.plain) return;
  const WavSampleFormat to = format.sampleFormat;
  const bool firstConverted = infos.first.sampleFormat != to;
  const bool secondConverted = infos.second.sampleFormat != to;
  const bool firstMono = infos.first.channels == 1;
  if (!firstConverted && !secondConverted && !firstMono) return;

  wavPrint(stdout, kTextConvertHead);
  const auto line = [to](const char* name, WavSampleFormat from) {
    const unsigned fromBits = wavFormatOf(from).bits;
    const unsigned toBits = wavFormatOf(to).bits;
    if (wavFormatOf(from).isFloat) {
      wavPrint(stdout, kTextConvertFloat, name, fromBits, toBits);
    } else if (wavFormatOf(to).isFloat) {
      wavPrint(stdout, kTextConvertIntFloat, name, fromBits, toBits);
    } else {
      wavPrint(stdout, kTextConvertInt, name, fromBits, toBits);
    }
  };
  if (firstConverted) line(names.first, infos.first.sampleFormat);
  if (firstMono) wavPrint(stdout, kTextConvertMono, names.first, names.second);
  if (secondConverted) line(names.second, infos.second.sampleFormat);
}
