// The options before the three names, as main and the page read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/wavOptions.h"

namespace {

TEST(WavOptions, KnownOnesOnceEachElseRefused) {
  const struct {
    std::vector<const char*> args;
    int result;
    bool anyPcm;
  } cases[] = {
      {{}, 0, false},
      {{"--any-pcm"}, 0, true},
      {{"--any-pcm", "--any-pcm"}, -1, false},
      {{"--help"}, -1, false},  // an option only as the one argument
      {{"--any-pcm", "--version"}, -1, false},
      {{"--any"}, -1, false},
      {{"--ANY-PCM"}, -1, false},
      {{"a.wav"}, -1, false},
      {{""}, -1, false},
      // Placing the shorter input takes every PCM format.
      {{"--align"}, 0, true},
      {{"--any-pcm", "--align"}, 0, true},
      {{"--align", "--align"}, -1, false},
      {{"--align=1"}, -1, false},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* arg : c.args) trace += std::string("[") + arg + "]";
    SCOPED_TRACE(trace);
    WavOptions options;
    options.anyPcm = true;  // replaced, not added to
    const int result = wavOptionsRead(static_cast<int>(c.args.size()),
                                      c.args.data(), &options);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
      EXPECT_EQ(options.anyPcm, c.anyPcm);
    }
  }
}

// --offset=SECONDS and --drift=PPM: a decimal number, either sign, read to
// the nearest double, within its limit; anything else refuses the command
// line.
TEST(WavOptions, OffsetAndDriftValues) {
  const struct {
    const char* arg;
    int result;
    double offset;  // the value read, of --offset or of --drift
  } cases[] = {
      {"--offset=1.5", 0, 1.5},
      {"--offset=-0.25", 0, -0.25},
      {"--offset=+12", 0, 12.0},
      {"--offset=0.1", 0, 0.1},  // the double nearest a tenth
      {"--offset=.5", 0, 0.5},
      {"--offset=3.", -1, 0},
      {"--offset=86400", 0, 86400.0},
      {"--offset=-86400.000000001", -1, 0},
      {"--offset=1e3", -1, 0},
      {"--offset=0x10", -1, 0},
      {"--offset=1,5", -1, 0},
      {"--offset=", -1, 0},
      {"--offset=-", -1, 0},
      {"--offset=1.2.3", -1, 0},
      {"--offset=1234567890123456", -1, 0},  // 16 digits
      {"--offset= 1", -1, 0},
      {"--offset=inf", -1, 0},
      {"--offset", -1, 0},
      {"--drift=30", 0, 30.0},
      {"--drift=-199.875", 0, -199.875},
      {"--drift=10000", 0, 10000.0},
      {"--drift=10000.5", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const char* args[] = {c.arg};
    WavOptions options;
    ASSERT_EQ(wavOptionsRead(1, args, &options), c.result);
    if (c.result != 0) continue;
    const bool drift = std::string(c.arg).rfind("--drift=", 0) == 0;
    EXPECT_EQ(drift ? options.drift : options.offset, c.offset);
    EXPECT_EQ(options.driftGiven, drift);
    EXPECT_EQ(options.offsetGiven, !drift);
    EXPECT_TRUE(options.anyPcm);
    EXPECT_FALSE(options.align);
  }
  // Each once; both together, with --align and --any-pcm.
  const char* twice[] = {"--offset=1", "--offset=2"};
  WavOptions options;
  EXPECT_EQ(wavOptionsRead(2, twice, &options), -1);
  const char* all[] = {"--drift=-3.5", "--any-pcm", "--align", "--offset=-2"};
  ASSERT_EQ(wavOptionsRead(4, all, &options), 0);
  EXPECT_TRUE(options.align && options.anyPcm && options.offsetGiven &&
              options.driftGiven);
  EXPECT_EQ(options.offset, -2.0);
  EXPECT_EQ(options.drift, -3.5);
}

}  // namespace
