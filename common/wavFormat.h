// The sample formats duvox reads and writes, and everything the tool knows
// about each, in one table: its size, whether it is an integer or a float,
// its full scale, how a "fmt " chunk declares it on the way in and how the
// output's header declares it on the way out, what the plain mode says of
// an input in it, and the routines that read and write one sample. The
// inspection, the header writer, the converting stages and the conversion
// report all read it. Beside the table, wavFormatVisit turns a format known
// at run time into one known at compile time, for the templates made for
// each format: a new sample format is one row here and one case there.
// Below them, the move of one channel into doubles that the rate stage and
// the alignment both read their inputs with.
#ifndef DUVOX_COMMON_WAVFORMAT_H_
#define DUVOX_COMMON_WAVFORMAT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/wavBytes.h"

// How the samples of an accepted input, or of the output, are stored. The
// values are the codes the page receives too.
enum class WavSampleFormat : std::uint8_t {
  kNone = 0,
  kU8 = 1,   // 8-bit unsigned integers, 0x80 the middle
  kS16 = 2,  // signed integers of 16, 24 and 32 bits
  kS24 = 3,
  kS32 = 4,
  kF32 = 5,  // IEEE floats of 32 and 64 bits
  kF64 = 6,
};

// Format tags of a "fmt " chunk, and the extensible format's sub-formats.
constexpr std::uint16_t kWavTagPcm = 1;
constexpr std::uint16_t kWavTagFloat = 3;
constexpr std::uint16_t kWavTagExtensible = 0xFFFE;

// The sub-format GUIDs of the extensible format share these last 12 bytes;
// the first four bytes hold the format tag (1 PCM, 3 IEEE float).
constexpr unsigned char kWavGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// ---- one sample, read and written ----

// An integer sample as a signed value: 8-bit samples are unsigned around
// 0x80, the wider ones two's complement.
inline std::int32_t wavU8Get(const unsigned char* p) {
  return std::int32_t{p[0]} - 128;
}
inline std::int32_t wavS16Get(const unsigned char* p) {
  return static_cast<std::int16_t>(wavLe16Get(p));
}
inline std::int32_t wavS24Get(const unsigned char* p) {
  const std::int32_t v = static_cast<std::int32_t>(wavLe24Get(p));
  return v >= 0x800000 ? v - 0x1000000 : v;
}
inline std::int32_t wavS32Get(const unsigned char* p) {
  return static_cast<std::int32_t>(wavLe32Get(p));
}

// A signed value in the format's range, stored.
inline void wavU8Put(unsigned char* p, std::int32_t v) {
  p[0] = static_cast<unsigned char>(v + 128);
}
inline void wavS16Put(unsigned char* p, std::int32_t v) {
  wavLe16Put(p, static_cast<std::uint16_t>(v));
}
inline void wavS24Put(unsigned char* p, std::int32_t v) {
  wavLe24Put(p, static_cast<std::uint32_t>(v));
}
inline void wavS32Put(unsigned char* p, std::int32_t v) {
  wavLe32Put(p, static_cast<std::uint32_t>(v));
}

// A float sample as a double (exact for both widths).
inline double wavF32Get(const unsigned char* p) {
  const std::uint32_t bits = wavLe32Get(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return static_cast<double>(v);
}
inline double wavF64Get(const unsigned char* p) {
  const std::uint64_t bits = wavLe64Get(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A value stored as a float; a 32-bit float is given only values it holds
// exactly.
inline void wavF32Put(unsigned char* p, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  wavLe32Put(p, bits);
}
inline void wavF64Put(unsigned char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  wavLe64Put(p, bits);
}

// What makes a file that --any-pcm takes one the plain mode refuses, as
// bits of wavPlainMissesGet's answer (wavin/wavInfo.h): its sample format
// (the table's `plainMiss`), then what else the file is.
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

// ---- the table ----

struct WavFormatInfo {
  WavSampleFormat format;
  unsigned bytes;      // per sample: the container
  unsigned bits;       // the container's bits, as "fmt " declares them
  unsigned validBits;  // the bits the output declares valid: all of them
  bool isFloat;
  // The value of a full-scale sample: 2^(bits-1) for an integer, whose
  // samples run from -scale to scale - 1; 1 for a float. A sample moved
  // into or out of doubles is divided or multiplied by it.
  double scale;
  // The bits of the widest integer it holds exactly: its own bits for an
  // integer, the mantissa's (with its hidden bit) for a float. An integer
  // format holds another of fewer bits, a float one of no more bits than
  // this (wavFormatHolds).
  unsigned exactBits;
  unsigned char silence;  // every byte of a silent sample
  // The output's "fmt " chunk: its tag, its body's size, and for the
  // extensible format the sub-format's tag (else 0). Any format but plain
  // PCM also gets a "fact" chunk in RIFF, or readers warn.
  std::uint16_t tag;
  unsigned fmtSize;
  std::uint16_t subFormat;
  bool fact;
  // The kWavMiss bit of an input in this format, which the plain mode
  // refuses and --any-pcm takes; 0 for the plain mode's own 8 and 16 bits.
  unsigned plainMiss;
  // One sample: integers as signed values in their own range, floats as
  // doubles; the other pair is null.
  std::int32_t (*intGet)(const unsigned char*);
  void (*intPut)(unsigned char*, std::int32_t);
  double (*floatGet)(const unsigned char*);
  void (*floatPut)(unsigned char*, double);
};

// Integers of up to 16 bits are plain PCM with a 16-byte "fmt "; wider ones
// take the extensible format (40 bytes), as readers expect of them; floats
// their own tag with an empty extension (18 bytes). Indexed by the format's
// code, and in the order in which the merge of two formats looks for the
// first that holds both (wavFormatCommonGet): narrower before wider,
// integers before floats. Columns: format, bytes, bits, valid bits, float,
// full scale, exact bits, silence; tag, "fmt " size, sub-format, "fact";
// the plain mode's miss; the integer reader and writer, the float reader
// and writer.
inline constexpr WavFormatInfo kWavFormats[] = {
    {WavSampleFormat::kNone, 0, 0, 0, false, 0.0, 0, 0, 0, 0, 0, false, 0,
     nullptr, nullptr, nullptr, nullptr},
    {WavSampleFormat::kU8, 1, 8, 8, false, 0x1p7, 8, 0x80, kWavTagPcm, 16, 0,
     false, 0, wavU8Get, wavU8Put, nullptr, nullptr},
    {WavSampleFormat::kS16, 2, 16, 16, false, 0x1p15, 16, 0, kWavTagPcm, 16,
     0, false, 0, wavS16Get, wavS16Put, nullptr, nullptr},
    {WavSampleFormat::kS24, 3, 24, 24, false, 0x1p23, 24, 0,
     kWavTagExtensible, 40, kWavTagPcm, true, kWavMissBits24, wavS24Get,
     wavS24Put, nullptr, nullptr},
    {WavSampleFormat::kS32, 4, 32, 32, false, 0x1p31, 32, 0,
     kWavTagExtensible, 40, kWavTagPcm, true, kWavMissBits32, wavS32Get,
     wavS32Put, nullptr, nullptr},
    {WavSampleFormat::kF32, 4, 32, 32, true, 1.0, 24, 0, kWavTagFloat, 18, 0,
     true, kWavMissFloat32, nullptr, nullptr, wavF32Get, wavF32Put},
    {WavSampleFormat::kF64, 8, 64, 64, true, 1.0, 53, 0, kWavTagFloat, 18, 0,
     true, kWavMissFloat64, nullptr, nullptr, wavF64Get, wavF64Put},
};

// The row of `format` (kNone's row: 0 bytes, no routines).
constexpr const WavFormatInfo& wavFormatOf(WavSampleFormat format) {
  return kWavFormats[static_cast<unsigned>(format)];
}

// Bytes per sample of a format; 0 for kNone.
constexpr unsigned wavSampleBytesGet(WavSampleFormat format) {
  return wavFormatOf(format).bytes;
}

// The format of integer (isFloat false) or float samples of `bits` bits
// as a "fmt " chunk declares them, or kNone where no row has that size.
constexpr WavSampleFormat wavFormatFind(bool isFloat, unsigned bits) {
  for (const WavFormatInfo& row : kWavFormats) {
    if (row.format != WavSampleFormat::kNone && row.isFloat == isFloat &&
        row.bits == bits) {
      return row.format;
    }
  }
  return WavSampleFormat::kNone;
}

// Whether samples of `to` hold every sample of `from` exactly: the same
// format; a wider float; for an integer, a wider integer or a float whose
// mantissa takes its bits (over the full scale, a power of two, the
// quotient is exact too). Floats never become integers.
constexpr bool wavFormatHolds(WavSampleFormat from, WavSampleFormat to) {
  const WavFormatInfo& f = wavFormatOf(from);
  const WavFormatInfo& t = wavFormatOf(to);
  if (from == to) return true;
  if (from == WavSampleFormat::kNone || to == WavSampleFormat::kNone) {
    return false;
  }
  if (f.isFloat) return t.isFloat && t.bits > f.bits;
  return t.isFloat ? t.exactBits >= f.bits : t.bits > f.bits;
}

// The first format of the table that holds every sample of `a` and of `b`
// exactly: the output's format where two inputs' formats differ.
constexpr WavSampleFormat wavFormatCommonGet(WavSampleFormat a,
                                             WavSampleFormat b) {
  for (const WavFormatInfo& row : kWavFormats) {
    if (wavFormatHolds(a, row.format) && wavFormatHolds(b, row.format)) {
      return row.format;
    }
  }
  return WavSampleFormat::kNone;
}

// ---- a format at compile time ----

// A sample format as a type, for the visitor of wavFormatVisit: its
// `value` is the format, a constant the visitor can make a template of.
template <WavSampleFormat kFormat>
using WavFormatConstant = std::integral_constant<WavSampleFormat, kFormat>;

// Calls `visit` with `format` as a WavFormatConstant and returns what it
// returns, so that a routine chosen at run time is a template made for its
// format at compile time. kNone visits nothing: the result is a
// value-initialised one (a null routine). The one switch from a format to
// its templates; a new row of the table is a new case here.
template <typename Visit>
constexpr auto wavFormatVisit(WavSampleFormat format, Visit visit) {
  using Result = decltype(visit(WavFormatConstant<WavSampleFormat::kU8>{}));
  switch (format) {
    case WavSampleFormat::kU8:
      return visit(WavFormatConstant<WavSampleFormat::kU8>{});
    case WavSampleFormat::kS16:
      return visit(WavFormatConstant<WavSampleFormat::kS16>{});
    case WavSampleFormat::kS24:
      return visit(WavFormatConstant<WavSampleFormat::kS24>{});
    case WavSampleFormat::kS32:
      return visit(WavFormatConstant<WavSampleFormat::kS32>{});
    case WavSampleFormat::kF32:
      return visit(WavFormatConstant<WavSampleFormat::kF32>{});
    case WavSampleFormat::kF64:
      return visit(WavFormatConstant<WavSampleFormat::kF64>{});
    case WavSampleFormat::kNone:
      break;
  }
  return Result{};
}

// Every row stands at its own code, and the visit of each row's format
// reaches that row.
constexpr bool wavFormatTableCheck() {
  unsigned code = 0;
  for (const WavFormatInfo& row : kWavFormats) {
    if (static_cast<unsigned>(row.format) != code++) return false;
    const WavSampleFormat visited = wavFormatVisit(
        row.format, [](auto f) { return decltype(f)::value; });
    if (visited != row.format) return false;
  }
  return true;
}
static_assert(wavFormatTableCheck(),
              "each format's row at its code, and wavFormatVisit's case");

// ---- one channel into doubles ----

// Moves `count` samples, `stride` bytes apart (a frame: the first channel
// of each), into doubles: floats as they are, integers as the value over
// the format's full scale, as for a float output.
using WavDoublesGet = void (*)(const unsigned char* src, std::size_t stride,
                               double* dst, std::size_t count);

template <WavSampleFormat kFrom>
void wavDoublesGet(const unsigned char* src, std::size_t stride, double* dst,
                   std::size_t count) {
  constexpr WavFormatInfo kRow = wavFormatOf(kFrom);
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (kRow.isFloat) {
      dst[i] = kRow.floatGet(src + i * stride);
    } else {
      // A power of two: the quotient is exact, and so is the product.
      constexpr double kInverse = 1.0 / kRow.scale;
      dst[i] = static_cast<double>(kRow.intGet(src + i * stride)) * kInverse;
    }
  }
}

// The move for samples of `format`; null for kNone.
constexpr WavDoublesGet wavDoublesGetOf(WavSampleFormat format) {
  return wavFormatVisit(format, [](auto f) -> WavDoublesGet {
    return &wavDoublesGet<decltype(f)::value>;
  });
}

#endif  // DUVOX_COMMON_WAVFORMAT_H_
