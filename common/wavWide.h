// Products of a frame count and a sample rate, exactly: a count of up to
// 64 bits times a rate of 32 bits needs 96, more than any integer type
// every platform has (32-bit Windows has no 128-bit integers). Playing
// times are compared, and lengths converted from one rate to another, by
// these.
#ifndef DUVOX_COMMON_WAVWIDE_H_
#define DUVOX_COMMON_WAVWIDE_H_

#include <cstdint>

// A number of up to 128 bits: high * 2^64 + low.
struct WavWide {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b, exactly.
inline WavWide wavWideMul(std::uint64_t a, std::uint32_t b) {
  const std::uint64_t low = (a & 0xFFFFFFFFu) * b;
  const std::uint64_t high = (a >> 32) * b + (low >> 32);  // below 2^96 / 2^32
  return {high >> 32, high << 32 | (low & 0xFFFFFFFFu)};
}

// a + b (no carry out of 128 bits: the sums here are far below).
inline WavWide wavWideAdd(WavWide a, std::uint64_t b) {
  const std::uint64_t low = a.low + b;
  return {a.high + (low < b ? 1 : 0), low};
}

inline bool wavWideLess(WavWide a, WavWide b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// a / d, rounded down, for `a` below 2^96 and `d` not 0; the quotient must
// fit 64 bits. Long division in 32-bit digits.
inline std::uint64_t wavWideDiv(WavWide a, std::uint32_t d) {
  const std::uint32_t digits[3] = {static_cast<std::uint32_t>(a.high),
                                   static_cast<std::uint32_t>(a.low >> 32),
                                   static_cast<std::uint32_t>(a.low)};
  std::uint64_t rest = 0;
  std::uint64_t quotient = 0;
  for (const std::uint32_t digit : digits) {
    const std::uint64_t current = rest << 32 | digit;
    quotient = quotient << 32 | current / d;
    rest = current % d;
  }
  return quotient;
}

#endif  // DUVOX_COMMON_WAVWIDE_H_
