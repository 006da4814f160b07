// Little-endian integers as they stand in RIFF files and in samples, built
// and split with shifts so the host's byte order never matters. Every width
// a WAV file holds is here: 16 and 32-bit header fields, 24-bit samples,
// 64-bit RF64 sizes and 64-bit float samples.
#ifndef DUVOX_COMMON_WAVBYTES_H_
#define DUVOX_COMMON_WAVBYTES_H_

#include <cstdint>

inline std::uint16_t wavLe16Get(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The three bytes as an unsigned value below 2^24.
inline std::uint32_t wavLe24Get(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16;
}

inline std::uint32_t wavLe32Get(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::uint64_t wavLe64Get(const unsigned char* p) {
  return std::uint64_t{wavLe32Get(p)} | std::uint64_t{wavLe32Get(p + 4)} << 32;
}

inline void wavLe16Put(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// The low three bytes of `v`.
inline void wavLe24Put(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void wavLe32Put(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void wavLe64Put(unsigned char* p, std::uint64_t v) {
  wavLe32Put(p, static_cast<std::uint32_t>(v));
  wavLe32Put(p + 4, static_cast<std::uint32_t>(v >> 32));
}

#endif  // DUVOX_COMMON_WAVBYTES_H_
