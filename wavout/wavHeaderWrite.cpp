#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/wavBytes.h"
#include "common/wavPort.h"
#include "wavout/wavOut.h"

std::int64_t wavHeaderWrite(std::FILE* out, const WavInfoPair& infos) {
  const WavOutFormat format = wavOutFormatGet(infos);
  const std::uint32_t sampleRate = infos.first.sampleRate;
  const WavFormatInfo& sample = wavFormatOf(format.sampleFormat);
  const unsigned bytesPerSample = sample.bytes;
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;
  const std::uint64_t riffSize =
      std::uint64_t(format.headerSize) - 8 + format.dataSize;

  // Long enough for the largest header: RIFF with an extensible "fmt "
  // chunk, "fact" and "data", or RF64 with "ds64" in place of "fact".
  unsigned char header[12 + 36 + 8 + kWavFmtExtensibleSize + 8];
  unsigned char* p = header;
  const auto tag = [&p](const char* id) {
    std::memcpy(p, id, 4);
    p += 4;
  };
  const auto le16 = [&p](unsigned v) {
    wavLe16Put(p, static_cast<std::uint16_t>(v));
    p += 2;
  };
  const auto le32 = [&p](std::uint32_t v) {
    wavLe32Put(p, v);
    p += 4;
  };
  const auto le64 = [&p](std::uint64_t v) {
    wavLe64Put(p, v);
    p += 8;
  };

  tag(format.rf64 ? "RF64" : "RIFF");
  // A plain data size within 36 bytes of 4 GiB leaves no room for the RIFF
  // size; the largest value stands there instead of a wrapped, tiny one.
  le32(format.rf64 ? kMax
                   : static_cast<std::uint32_t>(
                         std::min<std::uint64_t>(riffSize, kMax)));
  tag("WAVE");
  if (format.rf64) {
    tag("ds64");
    le32(28);
    le64(riffSize);
    le64(format.dataSize);
    le64(format.frames);
    le32(0);  // no table of other chunks' sizes
  }
  tag("fmt ");
  le32(sample.fmtSize);
  le16(sample.tag);
  le16(2);
  le32(sampleRate);
  // The byte rate and block align follow from the other fields; an input's
  // own, possibly inconsistent, byte rate is not copied.
  le32(bytesPerSample * 2u * sampleRate);
  le16(bytesPerSample * 2u);
  le16(sample.bits);
  if (sample.fmtSize >= 18) {
    le16(sample.fmtSize - 18);  // the extension's size
  }
  if (sample.tag == kWavTagExtensible) {
    le16(sample.validBits);
    le32(3);  // front left, front right
    le32(sample.subFormat);
    std::memcpy(p, kWavGuidTail, sizeof kWavGuidTail);
    p += sizeof kWavGuidTail;
  }
  // In RIFF every format but plain PCM says its length in frames; RF64
  // says it in "ds64", and its readers know no "fact" chunk.
  if (sample.fact && !format.rf64) {
    tag("fact");
    le32(4);
    le32(static_cast<std::uint32_t>(format.frames));
  }
  tag("data");
  le32(format.rf64 ? kMax : static_cast<std::uint32_t>(format.dataSize));

  const std::size_t size = static_cast<std::size_t>(p - header);
  if (std::fwrite(header, size, 1, out) != 1) return -1;
  return wavFileTell(out);
}
