#include "wavin/wavInfo.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "common/wavBytes.h"
#include "common/wavConsole.h"
#include "common/wavPort.h"
#include "common/wavReason.h"
#include "common/wavText.h"

namespace {

constexpr int kWavRiffHeaderSize = 12;
constexpr int kWavChunkHeaderSize = 8;

// The byte rate used for the playing time. A declared rate of 0 would divide
// by zero; the rate implied by the other fields stands in for it then.
double wavByteRateGet(const WavInfo& info) {
  if (info.byteRate != 0) return info.byteRate;
  return static_cast<double>(info.sampleRate) * info.channels *
         (info.bitsPerSample / 8);
}

// The position of the chunk header after a body that ends at `end`. A chunk
// of odd size is followed by a pad byte, but some writers omit it. A chunk
// identifier never starts with a zero byte, so a zero there is the pad and is
// skipped, and anything else already starts the next header.
std::int64_t wavPadSkip(std::FILE* file, std::int64_t end) {
  unsigned char pad = 0;
  if (wavFileSeek(file, end) == 0 && std::fread(&pad, 1, 1, file) == 1 &&
      pad == 0) {
    return end + 1;
  }
  return end;
}

// Reads `size` bytes of the file's header or a chunk body into `body` as
// one item; bytes cut short by the end of the file get the read-failure
// text, the reason for the input numbered `input`, and false.
bool wavBodyRead(std::FILE* file, unsigned char* body, std::size_t size,
                 int input) {
  if (std::fread(body, size, 1, file) == 1) return true;
  wavPrint(stderr, kTextReadFailed, static_cast<long long>(wavFileTell(file)));
  wavReasonSet(WavReason::kInputShort, input);
  return false;
}

// A four-byte tag as the reason quotes it: printable ASCII as it is, any
// other byte as '?'.
std::string wavTagGet(const unsigned char* tag) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += tag[i] >= 0x20 && tag[i] < 0x7F ? static_cast<char>(tag[i]) : '?';
  }
  return text;
}

// The six fields of a "fmt " body, one line each.
void wavFmtReport(const unsigned char* body) {
  wavPrint(stdout, kTextFormatTagLine, unsigned{wavLe16Get(body)});
  wavPrint(stdout, kTextChannelsLine, unsigned{wavLe16Get(body + 2)});
  wavPrint(stdout, kTextSampleRateLine,
           static_cast<unsigned long>(wavLe32Get(body + 4)));
  wavPrint(stdout, kTextByteRateLine,
           static_cast<unsigned long>(wavLe32Get(body + 8)));
  wavPrint(stdout, kTextBlockAlignLine, unsigned{wavLe16Get(body + 12)});
  wavPrint(stdout, kTextBitsLine, unsigned{wavLe16Get(body + 14)});
}

// The refusal of a format tag that is neither PCM nor, with --any-pcm
// (`anyPcm`), IEEE float: what duvox takes, the tag, and with --any-pcm what
// to convert to; the reason for the input numbered `input`.
void wavNotPcmRefuse(unsigned formatTag, bool anyPcm, int input) {
  wavPrint(stderr, kTextNotPcm);
  wavPrint(stderr, kTextFormatTag, formatTag);
  if (anyPcm) wavPrint(stderr, kTextAnyPcmHint);
  wavReasonSet(WavReason::kNotPcm, input, formatTag);
}

// The sample format for an integer or a float `kind` of `bits` bits, or
// kNone, with the refusal written, for a size no format has (the reason
// for the input numbered `input`).
WavSampleFormat wavSampleFormatFind(unsigned kind, unsigned bits, int input) {
  const WavSampleFormat format = wavFormatFind(kind == kWavTagFloat, bits);
  if (format != WavSampleFormat::kNone) return format;
  if (kind == kWavTagPcm) {
    wavPrint(stderr, kTextNotIntBits);
    wavReasonSet(WavReason::kIntBits, input, bits);
  } else {
    wavPrint(stderr, kTextNotFloatBits);
    wavReasonSet(WavReason::kFloatBits, input, bits);
  }
  wavPrint(stderr, kTextBits, static_cast<int>(bits));
  wavPrint(stderr, kTextAnyPcmHint);
  return WavSampleFormat::kNone;
}

// With --any-pcm: what the "fmt " chunk of `size` bytes, whose first
// kWavFmtSize bytes are in `body` (and reported), declares. The extension of
// an extensible chunk is read from `file` and reported too. Returns the
// sample format, or kNone with the refusal written (the reason for the
// input numbered `input`).
WavSampleFormat wavFmtAnyRead(std::FILE* file, std::uint32_t size,
                              unsigned char body[kWavFmtExtensibleSize],
                              int input) {
  const unsigned formatTag = wavLe16Get(body);
  const unsigned bits = wavLe16Get(body + 14);
  unsigned kind = formatTag;
  if (formatTag == kWavTagExtensible) {
    constexpr int kRest = kWavFmtExtensibleSize - kWavFmtSize;
    if (size < kWavFmtExtensibleSize) {
      wavPrint(stderr, kTextFmtShort);
      wavReasonSet(WavReason::kFmtShort, input);
      return WavSampleFormat::kNone;
    }
    if (!wavBodyRead(file, body + kWavFmtSize, kRest, input)) {
      return WavSampleFormat::kNone;
    }
    // cbSize (2 bytes), valid bits, channel mask, sub-format GUID.
    const unsigned validBits = wavLe16Get(body + 18);
    const std::uint32_t guid1 = wavLe32Get(body + 24);
    wavPrint(stdout, kTextValidBitsLine, validBits);
    wavPrint(stdout, kTextChannelMaskLine,
             static_cast<unsigned long>(wavLe32Get(body + 20)));
    wavPrint(stdout, kTextSubFormatLine, static_cast<unsigned long>(guid1));
    kind = guid1;
    if (std::memcmp(body + 28, kWavGuidTail, sizeof kWavGuidTail) != 0 ||
        (kind != kWavTagPcm && kind != kWavTagFloat)) {
      const unsigned char* g = body + 24;
      wavPrint(stderr, kTextNotPcm);
      wavPrint(stderr, kTextSubFormat, static_cast<unsigned long>(guid1),
               unsigned{wavLe16Get(g + 4)}, unsigned{wavLe16Get(g + 6)},
               unsigned{g[8]} << 8 | g[9], unsigned{g[10]} << 8 | g[11],
               static_cast<unsigned long>(std::uint32_t{g[12]} << 24 |
                                          std::uint32_t{g[13]} << 16 |
                                          std::uint32_t{g[14]} << 8 | g[15]));
      wavPrint(stderr, kTextAnyPcmHint);
      wavReasonSet(WavReason::kSubFormat, input);
      return WavSampleFormat::kNone;
    }
    // No valid bits given means all of the container's.
    if (validBits > bits) {
      wavPrint(stderr, kTextValidBitsTooMany, validBits, bits);
      wavReasonSet(WavReason::kValidBits, input, validBits, bits);
      return WavSampleFormat::kNone;
    }
  }
  if (kind != kWavTagPcm && kind != kWavTagFloat) {
    wavNotPcmRefuse(formatTag, true, input);
    return WavSampleFormat::kNone;
  }
  return wavSampleFormatFind(kind, bits, input);
}

// Reads and reports a "fmt " chunk of `size` bytes (at least kWavFmtSize)
// from the stream's position and fills the format fields of `info` when
// `options` take the format. Returns 0, or -1 with the refusal written (the
// reason for the input numbered `input`).
int wavFmtChunkRead(std::FILE* file, std::uint32_t size,
                    const WavOptions& options, WavInfo* info, int input) {
  unsigned char body[kWavFmtExtensibleSize];
  WavSampleFormat format = WavSampleFormat::kNone;
  if (!options.anyPcm) {
    if (wavFmtRead(file, body, input) != 0) return -1;
    format = wavFormatFind(false, wavLe16Get(body + 14));
  } else {
    if (!wavBodyRead(file, body, kWavFmtSize, input)) return -1;
    wavFmtReport(body);
    format = wavFmtAnyRead(file, size, body, input);
    if (format == WavSampleFormat::kNone) return -1;
  }
  info->channels = wavLe16Get(body + 2);
  info->sampleRate = wavLe32Get(body + 4);
  info->byteRate = wavLe32Get(body + 8);
  info->bitsPerSample = wavLe16Get(body + 14);
  info->sampleFormat = format;
  info->extensible = wavLe16Get(body) == kWavTagExtensible;
  return 0;
}

// The sizes an RF64 file keeps in its "ds64" chunk.
struct WavDs64 {
  bool seen = false;
  std::uint64_t riffSize = 0;
  std::uint64_t dataSize = 0;
  std::uint64_t frames = 0;
};

// Reads and reports the three sizes of a "ds64" body of `size` bytes at
// the stream's position. A body too short to hold them is left unread.
void wavDs64Read(std::FILE* file, std::uint32_t size, WavDs64* ds64) {
  constexpr std::uint32_t kDs64Size = 24;
  unsigned char body[kDs64Size];
  if (size < kDs64Size || std::fread(body, sizeof body, 1, file) != 1) return;
  ds64->seen = true;
  ds64->riffSize = wavLe64Get(body);
  ds64->dataSize = wavLe64Get(body + 8);
  ds64->frames = wavLe64Get(body + 16);
  wavPrint(stdout, kTextDs64RiffLine,
           static_cast<unsigned long long>(ds64->riffSize));
  wavPrint(stdout, kTextDs64DataLine,
           static_cast<unsigned long long>(ds64->dataSize));
  wavPrint(stdout, kTextDs64FramesLine,
           static_cast<unsigned long long>(ds64->frames));
}

}  // namespace

int wavFmtRead(std::FILE* file, unsigned char body[kWavFmtSize], int input) {
  if (!wavBodyRead(file, body, kWavFmtSize, input)) return -1;
  const unsigned formatTag = wavLe16Get(body);
  const unsigned bitsPerSample = wavLe16Get(body + 14);
  wavFmtReport(body);
  if (formatTag != kWavTagPcm) {
    wavNotPcmRefuse(formatTag, false, input);
    return -1;
  }
  if (bitsPerSample != 8 && bitsPerSample != 16) {
    wavPrint(stderr, kTextNot8Or16Bits);
    wavPrint(stderr, kTextBits, static_cast<int>(bitsPerSample));
    wavReasonSet(WavReason::kBits, input, bitsPerSample);
    return -1;
  }
  return 0;
}

int wavInfoRead(WavInput* input, const WavOptions& options) {
  const char* const name = input->name;
  const int number = input->number;
  WavInfo* const info = &input->info;
  *info = WavInfo{};
  // A folder, like a missing file, is an input that cannot be opened.
  WavFile file(wavFileOpenRead(name));
  if (!file) {
    wavPrint(stderr, kTextInputOpenFailed, name);
    wavReasonSet(WavReason::kInputOpen, number);
    return -1;
  }
  wavPrint(stdout, kTextFileName, name);

  unsigned char riff[kWavRiffHeaderSize];
  if (!wavBodyRead(file.get(), riff, sizeof riff, number)) return -1;
  // "WAVE" is looked for first, so a file with neither tag is told it lacks
  // "WAVE"; a big-endian RIFX file has "WAVE" and is told it is not RIFF.
  if (std::memcmp(riff + 8, "WAVE", 4) != 0) {
    wavPrint(stderr, kTextWaveMissing);
    wavReasonSet(WavReason::kNotWav, number);
    return -1;
  }
  // RF64 and BW64 files keep their sizes past 4 GiB in a "ds64" chunk.
  const bool rf64 = options.anyPcm && (std::memcmp(riff, "RF64", 4) == 0 ||
                                       std::memcmp(riff, "BW64", 4) == 0);
  if (std::memcmp(riff, "RIFF", 4) != 0 && !rf64) {
    wavPrint(stderr, kTextNotRiff);
    wavReasonSet(WavReason::kNotRiff, number, 0, 0, wavTagGet(riff));
    return -1;
  }
  std::memcpy(info->form, riff, 4);

  // Every chunk is reported; the last "fmt " and the last "data" set the
  // fields. Sizes are unsigned and positions 64-bit, so the next header
  // always lies past the current one and the walk ends at the end of the
  // file. A header that cannot be read whole is that end.
  bool fmtSeen = false;
  bool dataSeen = false;
  WavDs64 ds64;
  std::int64_t pos = kWavRiffHeaderSize;
  unsigned char header[kWavChunkHeaderSize];
  while (wavFileSeek(file.get(), pos) == 0 &&
         std::fread(header, sizeof header, 1, file.get()) == 1) {
    const std::uint32_t size = wavLe32Get(header + 4);
    std::uint64_t bodySize = size;
    const std::int64_t body = pos + kWavChunkHeaderSize;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      wavPrint(stderr, kTextFmtLength, static_cast<unsigned long>(size));
      // A shorter body cannot hold the six fields; reading 16 bytes anyway
      // would take them from the next chunk.
      if (size < kWavFmtSize) {
        wavPrint(stderr, kTextFmtShort);
        wavReasonSet(WavReason::kFmtShort, number);
        return -1;
      }
      if (wavFmtChunkRead(file.get(), size, options, info, number) != 0) {
        return -1;
      }
      fmtSeen = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      wavPrint(stderr, kTextDataLength, static_cast<unsigned long>(size));
      // In an RF64 file the largest size says: see "ds64".
      if (rf64 && size == 0xFFFFFFFFu) {
        if (!ds64.seen) {
          wavPrint(stderr, kTextDs64Missing);
          wavReasonSet(WavReason::kDs64Missing, number);
          return -1;
        }
        bodySize = ds64.dataSize;
        wavPrint(stderr, kTextDs64DataLength,
                 static_cast<unsigned long long>(bodySize));
      }
      info->dataSize = bodySize;
      info->dataOffset = body;
      dataSeen = true;
    } else {
      wavPrint(stdout, kTextChunkLength, header[0], header[1], header[2],
               header[3], static_cast<unsigned long>(size));
      if (rf64 && std::memcmp(header, "ds64", 4) == 0) {
        wavDs64Read(file.get(), size, &ds64);
      }
    }
    // A body that reaches past the largest position ends the walk.
    if (bodySize > static_cast<std::uint64_t>(
                       std::numeric_limits<std::int64_t>::max() - body))
      break;
    pos = body + static_cast<std::int64_t>(bodySize);
    if (bodySize % 2 != 0) pos = wavPadSkip(file.get(), pos);
  }
  file.reset();

  // The merge needs the fields of both chunks; a file without one is no
  // usable WAV file.
  if (!fmtSeen) {
    wavPrint(stderr, kTextFmtMissing);
    wavReasonSet(WavReason::kFmtMissing, number);
    return -1;
  }
  if (!dataSeen) {
    wavPrint(stderr, kTextDataMissing);
    wavReasonSet(WavReason::kDataMissing, number);
    return -1;
  }
  wavInfoFramesSet(info);
  const double byteRate = wavByteRateGet(*info);
  wavPrint(stdout, kTextPlayTime,
           byteRate > 0 ? static_cast<double>(info->dataSize) / byteRate : 0.0);
  return 0;
}

unsigned wavPlainMissesGet(const WavInfo& info) {
  unsigned misses = wavFormatOf(info.sampleFormat).plainMiss;
  if (info.channels == 1) misses |= kWavMissMono;
  if (std::memcmp(info.form, "RF64", 4) == 0) misses |= kWavMissRf64;
  if (std::memcmp(info.form, "BW64", 4) == 0) misses |= kWavMissBw64;
  if (info.extensible) misses |= kWavMissExtensible;
  return misses;
}
