#include "common/wavBytes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(WavBytes, ReadsAndWritesLittleEndian) {
  const unsigned char in[4] = {0x78, 0x56, 0x34, 0xf2};
  EXPECT_EQ(wavLe16Get(in), 0x5678u);
  EXPECT_EQ(wavLe16Get(in + 2), 0xf234u);
  EXPECT_EQ(wavLe32Get(in), 0xf2345678u);

  unsigned char out[6] = {};
  wavLe32Put(out, 0xfedcba98u);
  wavLe16Put(out + 4, 0xabcd);
  const unsigned char want[6] = {0x98, 0xba, 0xdc, 0xfe, 0xcd, 0xab};
  EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}

// The widths of samples and RF64 sizes: 24 bits (the top byte of a 32-bit
// value neither read nor written) and 64 bits (the high half after the low).
TEST(WavBytes, ReadsAndWrites24And64Bits) {
  const unsigned char in[8] = {0x01, 0x02, 0x83, 0x04, 0x05, 0x06, 0x07, 0xf8};
  EXPECT_EQ(wavLe24Get(in), 0x830201u);
  EXPECT_EQ(wavLe64Get(in), 0xf807060504830201u);

  unsigned char out[12];
  std::memset(out, 0xee, sizeof out);
  wavLe24Put(out, 0x99abcdefu);
  wavLe64Put(out + 3, 0x0102030405060708u);
  const unsigned char want[12] = {0xef, 0xcd, 0xab, 0x08, 0x07, 0x06,
                                  0x05, 0x04, 0x03, 0x02, 0x01, 0xee};
  EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}
