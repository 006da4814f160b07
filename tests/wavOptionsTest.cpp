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

}  // namespace
