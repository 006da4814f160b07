// The format table's routines as the rate stage and the alignment reach
// them by a format known only at run time: each format's move into doubles
// reads samples of its own size and kind, over its own full scale.
#include "common/wavFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Little-endian bytes of `v`, `bytes` of them.
std::vector<unsigned char> leBytes(std::uint64_t v, unsigned bytes) {
  std::vector<unsigned char> out;
  for (unsigned i = 0; i < bytes; ++i) out.push_back((v >> (8 * i)) & 0xFF);
  return out;
}

TEST(WavFormatTest, EachFormatsMoveIntoDoubles) {
  // Two frames of two channels each; only the first channel is moved. The
  // first frame holds the most negative sample (integers: -2^(bits-1), 8-bit
  // ones unsigned around 0x80; floats: -1), the second the smallest step
  // above zero (integers: 1, floats: 2^-10), both as the bits of the
  // format's own layout.
  const struct {
    const char* name;
    WavSampleFormat format;
    unsigned bytes;
    std::uint64_t lowest, step;
    double lowestValue, stepValue;
  } cases[] = {
      {"8-bit", WavSampleFormat::kU8, 1, 0x00, 0x81, -1.0, std::ldexp(1, -7)},
      {"16-bit", WavSampleFormat::kS16, 2, 0x8000, 1, -1.0, std::ldexp(1, -15)},
      {"24-bit", WavSampleFormat::kS24, 3, 0x800000, 1, -1.0,
       std::ldexp(1, -23)},
      {"32-bit", WavSampleFormat::kS32, 4, 0x80000000u, 1, -1.0,
       std::ldexp(1, -31)},
      // IEEE single: sign, exponent 127 (-1.0); exponent 117 (2^-10).
      {"32-bit float", WavSampleFormat::kF32, 4, 0xBF800000u,
       std::uint64_t{117} << 23, -1.0, std::ldexp(1, -10)},
      // IEEE double: exponent 1023 (-1.0); exponent 1013 (2^-10).
      {"64-bit float", WavSampleFormat::kF64, 8, 0xBFF0000000000000u,
       std::uint64_t{1013} << 52, -1.0, std::ldexp(1, -10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> frames;
    for (const std::uint64_t sample : {c.lowest, c.step}) {
      const auto left = leBytes(sample, c.bytes);
      frames.insert(frames.end(), left.begin(), left.end());
      // The second channel: bytes the move must skip.
      frames.insert(frames.end(), c.bytes, 0x7F);
    }
    const WavDoublesGet move = wavDoublesGetOf(c.format);
    ASSERT_NE(move, nullptr);
    double got[2] = {};
    move(frames.data(), 2 * c.bytes, got, 2);
    EXPECT_EQ(got[0], c.lowestValue);
    EXPECT_EQ(got[1], c.stepValue);
  }
  EXPECT_EQ(wavDoublesGetOf(WavSampleFormat::kNone), nullptr);
}

}  // namespace
