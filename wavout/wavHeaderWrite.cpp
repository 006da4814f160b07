#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/wavBytes.h"
#include "common/wavPort.h"
#include "wavout/wavOut.h"
#include "wavout/wavPlanParts.h"

int wavHeaderMake(const WavPlan& plan,
                  unsigned char header[kWavHeaderMaxSize]) {
  const std::uint32_t sampleRate = plan.longer.info.sampleRate;
  const WavFormatInfo& sample = wavFormatOf(plan.sampleFormat);
  const unsigned bytesPerSample = sample.bytes;
  constexpr std::uint32_t kMax = 0xFFFFFFFFu;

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

  // The sizes of the whole file stand in the RIFF size field, or in "ds64";
  // both are filled in once the header's length is known.
  tag(plan.rf64 ? "RF64" : "RIFF");
  unsigned char* const riffField = p;
  le32(0);
  tag("WAVE");
  unsigned char* ds64Field = nullptr;
  if (plan.rf64) {
    tag("ds64");
    le32(28);
    ds64Field = p;
    le64(0);
    le64(plan.dataSize);
    le64(plan.frames);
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
  if (sample.fact && !plan.rf64) {
    tag("fact");
    le32(4);
    le32(static_cast<std::uint32_t>(plan.frames));
  }
  tag("data");
  le32(plan.rf64 ? kMax : static_cast<std::uint32_t>(plan.dataSize));

  const int size = static_cast<int>(p - header);
  const std::uint64_t riffSize = std::uint64_t(size) - 8 + plan.dataSize;
  if (plan.rf64) {
    wavLe32Put(riffField, kMax);
    wavLe64Put(ds64Field, riffSize);
  } else {
    // A plain data size within 36 bytes of 4 GiB leaves no room for the
    // RIFF size; the largest value stands there instead of a wrapped,
    // tiny one.
    wavLe32Put(riffField, static_cast<std::uint32_t>(
                              std::min<std::uint64_t>(riffSize, kMax)));
  }
  return size;
}

std::int64_t wavHeaderWrite(std::FILE* out, const WavPlan& plan) {
  const std::size_t size = static_cast<std::size_t>(plan.headerSize);
  if (std::fwrite(plan.header, size, 1, out) != 1) return -1;
  return wavFileTell(out);
}
