/*
 * Builds WAV bytes for the tests and models what duvox should output. WavBuilder appends a header,
 * chunks and raw bytes in call order, and it patches the RIFF size only when bytes() is taken. The
 * sample helpers make recognizable values per file, channel and frame and convert samples between
 * kinds. anyPcmModel, placedModel and mergeModel build the expected two-channel output from their
 * inputs. fileRead and fileWrite move whole files, on Windows through wide long-path names.
 */
#include "support/wavBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

std::uint32_t TestFmt::byteRateValue() const {
  // A negative byteRate is derived: 44100 Hz, 2 channels and 16 bits give 176400. Any other value
  // is written as given, so a test can write a header that disagrees.
  return byteRate >= 0 ? static_cast<std::uint32_t>(byteRate)
                       : rate * channels * (bits / 8u);
}

std::uint16_t TestFmt::blockAlignValue() const {
  return static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign
                                                    : channels * (bits / 8));
}

std::string le16(std::uint16_t v) {
  return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v & 0xffff)) +
         le16(static_cast<std::uint16_t>(v >> 16));
}

std::string le64(std::uint64_t v) {
  return le32(static_cast<std::uint32_t>(v)) +
         le32(static_cast<std::uint32_t>(v >> 32));
}

std::string fmtBody(const TestFmt& f) {
  return le16(f.tag) + le16(f.channels) + le32(f.rate) +
         le32(f.byteRateValue()) + le16(f.blockAlignValue()) + le16(f.bits);
}

// The tag's four little-endian bytes are followed by a fixed twelve-byte tail, 16 bytes in all.
std::string guidOf(std::uint32_t tag) {
  return le32(tag) +
         std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
}

std::string extensibleBody(const TestFmt& f, std::uint16_t validBits,
                           std::uint32_t mask, const std::string& guid) {
  // The 16-byte body is followed by 22, the byte count after it (2 valid bits, 4 mask, 16 guid),
  // for 40 bytes in all.
  return fmtBody(f) + le16(22) + le16(validBits) + le32(mask) + guid;
}

WavBuilder& WavBuilder::header(const std::string& riff,
                               const std::string& wave) {
  riffSizeFill_ = true;
  bytes_ += riff + le32(0) + wave;
  return *this;
}

WavBuilder& WavBuilder::chunk(const std::string& id, const std::string& body,
                              bool pad) {
  chunkDeclared(id, static_cast<std::uint32_t>(body.size()), body);
  // The pad byte follows an odd body but is not counted in the declared size. pad = false leaves
  // it out.
  if (pad && body.size() % 2 != 0) bytes_ += '\0';
  return *this;
}

WavBuilder& WavBuilder::chunkDeclared(const std::string& id, std::uint32_t size,
                                      const std::string& body) {
  bytes_ += id + le32(size) + body;
  return *this;
}

WavBuilder& WavBuilder::fmt(const TestFmt& f, std::uint32_t size) {
  std::string body = fmtBody(f);
  // Resizing truncates the body or pads it with zeros to `size`, which becomes the declared size.
  body.resize(size, '\0');
  return chunk("fmt ", body);
}

WavBuilder& WavBuilder::data(const std::string& samples, bool pad) {
  return chunk("data", samples, pad);
}

WavBuilder& WavBuilder::raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

std::string WavBuilder::bytes() const {
  std::string out = bytes_;
  if (riffSizeFill_ && out.size() >= 8) {
    // Only the copy is patched, so more can be appended and bytes() taken again. A 44-byte file
    // gets 36 at offset 4, and the size check keeps the replace within a short buffer.
    out.replace(4, 4, le32(static_cast<std::uint32_t>(out.size() - 8)));
  }
  return out;
}

void WavBuilder::write(const std::string& path) const {
  fileWrite(path, bytes());
}

std::string testSamples(int tag, std::uint16_t bits, std::uint32_t frames) {
  std::string out;
  for (std::uint32_t i = 0; i < frames; ++i) {
    if (bits == 8) {
      // With 8 bits, tag 1 puts the left channel in 64..95 and the right in 96..127, so each tag
      // and channel has its own range.
      const int base = tag * 64 % 256;
      out += static_cast<char>(base + static_cast<int>(i % 32));
      out += static_cast<char>((base + 32 + static_cast<int>(i % 32)) % 256);
    } else {
      // The tag goes in the top four bits, bit 11 is clear on the left and set on the right, and
      // the frame modulo 2048 goes below. Tag 2, frame 5 gives 0x2005 and 0x2805.
      const auto t = static_cast<std::uint16_t>(tag << 12);
      out += le16(static_cast<std::uint16_t>(t | (i & 0x7ff)));
      out += le16(static_cast<std::uint16_t>(t | 0x800 | (i & 0x7ff)));
    }
  }
  return out;
}

namespace {

// One sample value as an integer in its own format's range, for building
// inputs: distinct for each file, channel and frame.
std::int64_t sampleValue(int file, int channel, std::uint32_t frame,
                         unsigned bits) {
  const std::int64_t span = std::int64_t{1} << (bits - 1);
  const std::int64_t v =
      (std::int64_t{file} * 7919 + channel * 104729 + frame * 7727) %
      (2 * span);
  // With file 0, channel 0, frame 0 and 16 bits, the result is -32768.
  return v - span;
}

// The signed value of the integer sample of `bits` bits at `p`.
std::int64_t intValue(const char* p, unsigned bits) {
  std::uint64_t u = 0;
  for (unsigned b = 0; b < bits / 8; ++b) {
    u |= std::uint64_t{static_cast<unsigned char>(p[b])} << (8 * b);
  }
  // 8-bit samples are unsigned around 128. Wider ones are sign-extended by hand: the 24-bit bytes
  // 00 00 80 give 0x800000 - 0x1000000 = -8388608.
  if (bits == 8) return static_cast<std::int64_t>(u) - 128;
  const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  return (u & sign) != 0 ? static_cast<std::int64_t>(u) -
                               static_cast<std::int64_t>(sign << 1)
                         : static_cast<std::int64_t>(u);
}

// The sample at `p` of the kind `from` as a sample of the kind `to`.
std::string sampleAs(const char* p, TestSampleKind from, TestSampleKind to) {
  if (from.isFloat == to.isFloat && from.bits == to.bits) {
    return std::string(p, from.bits / 8);
  }
  if (from.isFloat) {  // 32-bit to 64-bit
    std::uint32_t u = 0;
    for (unsigned b = 0; b < 4; ++b) {
      u |= std::uint32_t{static_cast<unsigned char>(p[b])} << (8 * b);
    }
    float f;
    std::memcpy(&f, &u, 4);
    return floatBytes(static_cast<double>(f), 8);
  }
  const std::int64_t v = intValue(p, from.bits);
  if (to.isFloat) {
    return floatBytes(
        static_cast<double>(v) /
            static_cast<double>(std::int64_t{1} << (from.bits - 1)),
        to.bits / 8);
  }
  // Widening moves the value into the top bits: 16-bit -1 becomes 24-bit -256, bytes 00 FF FF.
  const std::int64_t wide = v * (std::int64_t{1} << (to.bits - from.bits));
  std::string s;
  for (unsigned b = 0; b < to.bits / 8; ++b) {
    s += static_cast<char>(static_cast<std::uint64_t>(wide) >> (8 * b));
  }
  return s;
}

}  // namespace

std::string intSamples(int file, unsigned bits, unsigned channels,
                       std::uint32_t frames) {
  std::string s;
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (unsigned c = 0; c < channels; ++c) {
      std::int64_t v = sampleValue(file, static_cast<int>(c), i, bits);
      if (bits == 8) v += 128;
      for (unsigned b = 0; b < bits / 8; ++b) {
        s += static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * b));
      }
    }
  }
  return s;
}

std::string floatBytes(double v, unsigned bytes) {
  std::string s(bytes, '\0');
  // A count of 4 rounds to the nearest float. Any other count writes the double's 8 bytes.
  if (bytes == 4) {
    const float f = static_cast<float>(v);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    s = le32(u);
  } else {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    s = le64(u);
  }
  return s;
}

std::string anyPcmModel(const std::string& longer, TestSampleKind longerKind,
                        unsigned longerChannels, const std::string& shorter,
                        TestSampleKind shorterKind, unsigned shorterChannels,
                        TestSampleKind out) {
  const std::size_t longerSample = longerKind.bits / 8;
  const std::size_t longerFrame = longerSample * longerChannels;
  const std::size_t shorterFrame = shorterKind.bits / 8 * shorterChannels;
  const std::size_t frames = longer.size() / longerFrame;
  const std::size_t shorterFrames = shorter.size() / shorterFrame;
  // Silence is 0x80 for 8-bit output, which is unsigned, and zero bytes otherwise.
  const std::string silence(out.bits / 8, out.bits == 8 ? '\x80' : '\0');
  std::string s;
  for (std::size_t i = 0; i < frames; ++i) {
    const char* frame = longer.data() + i * longerFrame;
    s += sampleAs(frame, longerKind, out);
    // Each output frame has two samples: the longer's first channel, then the shorter's first
    // channel while it lasts. After that comes the longer's own second channel when stereo, or
    // else silence.
    if (i < shorterFrames) {
      s += sampleAs(shorter.data() + i * shorterFrame, shorterKind, out);
    } else if (longerChannels == 2) {
      s += sampleAs(frame + longerSample, longerKind, out);
    } else {
      s += silence;
    }
  }
  return s;
}

std::vector<double> firstChannelOf(const std::string& data,
                                   TestSampleKind kind, unsigned channels) {
  const std::size_t sample = kind.bits / 8;
  const std::size_t frame = sample * channels;
  std::vector<double> values;
  for (std::size_t at = 0; at + frame <= data.size(); at += frame) {
    const char* p = data.data() + at;
    if (!kind.isFloat) {
      values.push_back(static_cast<double>(intValue(p, kind.bits)) /
                       static_cast<double>(std::int64_t{1} << (kind.bits - 1)));
    } else if (kind.bits == 32) {
      std::uint32_t u = 0;
      for (unsigned b = 0; b < 4; ++b) {
        u |= std::uint32_t{static_cast<unsigned char>(p[b])} << (8 * b);
      }
      float f;
      std::memcpy(&f, &u, 4);
      values.push_back(f);
    } else {
      std::uint64_t u = 0;
      for (unsigned b = 0; b < 8; ++b) {
        u |= std::uint64_t{static_cast<unsigned char>(p[b])} << (8 * b);
      }
      double d;
      std::memcpy(&d, &u, 8);
      values.push_back(d);
    }
  }
  return values;
}

namespace {

// The double `v` as one sample of the kind `to`: a float as the nearest
// float; an integer of n bits as v * 2^(n-1) held to the format's range and
// rounded to the nearest integer, ties to even (the default rounding mode).
std::string doubleAs(double v, TestSampleKind to) {
  if (to.isFloat) return floatBytes(v, to.bits / 8);
  const double scale = static_cast<double>(std::int64_t{1} << (to.bits - 1));
  const double held = std::min(std::max(v * scale, -scale), scale - 1.0);
  // In 16 bits, 0.5 gives 16384, a scaled 2.5 gives 2 under the default mode, and 1.0 is held to
  // 32767.
  auto value = static_cast<std::int64_t>(std::nearbyint(held));
  if (to.bits == 8) value += 128;
  std::string s;
  for (unsigned b = 0; b < to.bits / 8; ++b) {
    s += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * b));
  }
  return s;
}

}  // namespace

std::string placedModel(const TestPlacedInput& longer,
                        const TestPlacedInput& shorter, TestSampleKind out,
                        const std::vector<double>* converted) {
  const std::size_t longerSample = longer.kind.bits / 8;
  const std::size_t longerFrame = longerSample * longer.channels;
  const std::size_t shorterFrame = shorter.kind.bits / 8 * shorter.channels;
  // Inputs sit at their start frames. With the longer at 0 for 100 frames and the shorter at 30
  // for 50, the output is 100 frames, with the shorter in frames 30 to 79.
  std::uint64_t frames = std::max(longer.start + longer.frames,
                                  shorter.start + shorter.frames);
  // An input cut short: nothing from its first missing frame on.
  for (const TestPlacedInput* in : {&longer, &shorter}) {
    const std::uint64_t held =
        in->data.size() / (in->kind.bits / 8 * in->channels);
    // Converted samples replace the shorter's bytes, so the shorter's byte count does not cut the
    // output.
    if (in == &shorter && converted != nullptr) continue;
    // If the longer holds only 60 of its 100 declared frames, the output stops at frame 60.
    if (held < in->frames) frames = std::min(frames, in->start + held);
  }
  const std::string silence(out.bits / 8, out.bits == 8 ? '\x80' : '\0');
  std::string s;
  for (std::uint64_t i = 0; i < frames; ++i) {
    const bool hasLonger =
        i >= longer.start && i < longer.start + longer.frames;
    const bool hasShorter =
        i >= shorter.start && i < shorter.start + shorter.frames;
    const char* frame =
        hasLonger ? longer.data.data() + (i - longer.start) * longerFrame
                  : nullptr;
    s += hasLonger ? sampleAs(frame, longer.kind, out) : silence;
    if (hasShorter && converted != nullptr) {
      const std::uint64_t k = i - shorter.start;
      s += k < converted->size()
               ? doubleAs((*converted)[static_cast<std::size_t>(k)], out)
               : silence;
    } else if (hasShorter) {
      s += sampleAs(shorter.data.data() + (i - shorter.start) * shorterFrame,
                    shorter.kind, out);
    } else if (hasLonger && longer.channels == 2) {
      s += sampleAs(frame + longerSample, longer.kind, out);
    } else {
      s += silence;
    }
  }
  return s;
}

std::string stereoWav(int tag, std::uint16_t bits, std::uint32_t frames,
                      std::uint32_t rate) {
  TestFmt f;
  f.bits = bits;
  f.rate = rate;
  return WavBuilder()
      .header()
      .fmt(f)
      .data(testSamples(tag, bits, frames))
      .bytes();
}

std::string mergeModel(const std::string& firstData,
                       const std::string& secondData, std::uint16_t bits) {
  const std::size_t sample = bits / 8;
  const std::size_t frame = 2 * sample;
  // Both inputs are stereo of `bits`. The output keeps the first input's frame count and left
  // channel, and its right channel is the second input's left while that lasts, then the first's
  // own right.
  const std::size_t frames = firstData.size() / frame;
  const std::size_t secondFrames = secondData.size() / frame;
  std::string out;
  for (std::size_t i = 0; i < frames; ++i) {
    out += firstData.substr(i * frame, sample);
    out += i < secondFrames ? secondData.substr(i * frame, sample)
                            : firstData.substr(i * frame + sample, sample);
  }
  return out;
}

std::filesystem::path fsPath(const std::string& name) {
  return std::filesystem::u8path(name);
}

#ifdef _WIN32
std::wstring wideGet(const std::string& utf8) {
  // A zero-length conversion reports 0, which would otherwise be taken as failure.
  if (utf8.empty()) return L"";
  const int size = static_cast<int>(utf8.size());
  // This first call only measures. MB_ERR_INVALID_CHARS makes invalid UTF-8 fail, which throws.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    size, nullptr, 0);
  if (n <= 0) throw std::runtime_error("not UTF-8: " + utf8);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                      wide.data(), n);
  return wide;
}

std::wstring widePath(const std::string& name) {
  const std::wstring wide = wideGet(name);
  wchar_t full[32768];
  const DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  if (n == 0 || n >= 32768 || n < 248) return wide;
  return L"\\\\?\\" + std::wstring(full, n);
}

namespace {
std::FILE* fileOpen(const std::string& path, const wchar_t* mode) {
  return _wfopen(widePath(path).c_str(), mode);
}
}  // namespace
#else
namespace {
std::FILE* fileOpen(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}
}  // namespace
#endif

#ifdef _WIN32
// _wfopen wants a wide mode string, so the literal gets an L.
#define DUVOX_MODE(m) L##m
#else
#define DUVOX_MODE(m) m
#endif

std::string fileRead(const std::string& path) {
  std::FILE* in = fileOpen(path, DUVOX_MODE("rb"));
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
    bytes.append(block, got);
  }
  // ferror tells an error from end of file, and the file is closed before any throw.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void fileWrite(const std::string& path, const std::string& bytes) {
  std::FILE* out = fileOpen(path, DUVOX_MODE("wb"));
  if (!out) throw std::runtime_error("cannot write " + path);
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose is checked because buffered bytes may fail only when they are flushed at close.
  if (std::fclose(out) != 0 || !written) {
    throw std::runtime_error("cannot write " + path);
  }
}
