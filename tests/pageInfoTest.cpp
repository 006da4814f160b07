// The page's calls into duvox (web/worker/pageInfo.cpp), as the page's
// Worker makes them: the plan of a pair laid out in the fields the page
// reads, and the options given as the command line's strings.
// Built only for the page (emscripten), where those calls exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

extern "C" int duvoxPlanGet(const char* name1, const char* name2,
                            double* fields, int optionCount,
                            const char* const* options);

namespace {

// The fields duvoxPlanGet fills.
constexpr int kFields = 26;

class PageInfoTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // 16-bit mono, 100 frames; 24-bit stereo in the extensible format, 150.
    TestFmt mono;
    mono.channels = 1;
    WavBuilder()
        .header()
        .fmt(mono)
        .data(std::string(200, '\1'))
        .write(path("mono.wav"));
    TestFmt ext;
    ext.tag = 0xFFFE;
    ext.bits = 24;
    WavBuilder()
        .header()
        .chunk("fmt ", extensibleBody(ext, 24, 3, guidOf(1)))
        .data(std::string(900, '\2'))
        .write(path("ext.wav"));
    fileWrite(path("plain.wav"), stereoWav(1, 16, 10));
    mono_ = path("mono.wav");
    ext_ = path("ext.wav");
    plain_ = path("plain.wav");
  }
  std::string mono_;
  std::string ext_;
  std::string plain_;  // 16-bit stereo, as the plain mode takes it
};

TEST_F(PageInfoTest, PlanFieldsInTheUsersOrder) {
  const char* const anyPcm[] = {"--any-pcm"};
  // Input 1 and input 2 each: data offset, data size, bits, rate,
  // channels, sample format, bytes per frame, whole frames.
  const double monoFields[8] = {44, 200, 16, 8000, 1, 2, 2, 100};
  const double extFields[8] = {68, 900, 24, 8000, 2, 3, 6, 150};
  const struct {
    const char* name;
    std::string in1, in2;
    double longer;
    const double* first;
    const double* second;
  } cases[] = {
      {"the longer second", mono_, ext_, 2, monoFields, extFields},
      {"the longer first", ext_, mono_, 1, extFields, monoFields},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double fields[kFields] = {};
    ASSERT_EQ(0, duvoxPlanGet(c.in1.c_str(), c.in2.c_str(), fields, 1, anyPcm));
    EXPECT_EQ(fields[0], c.longer);
    EXPECT_EQ(fields[1], 3);    // 24-bit output
    EXPECT_EQ(fields[2], 150);  // the longer input's frames
    EXPECT_EQ(fields[3], 80);   // an extensible header with "fact"
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fields[4 + i], c.first[i]);
      EXPECT_EQ(fields[12 + i], c.second[i]);
    }
    EXPECT_EQ(fields[20], 100);  // the shorter's frames
    EXPECT_EQ(fields[21], 0);    // one rate
    EXPECT_EQ(fields[22], 0);    // not placed
    EXPECT_EQ(fields[23], 0);
    EXPECT_EQ(fields[24], 0);
    EXPECT_EQ(fields[25], 8000);
  }
}

// Placed by hand: where each input starts and the rate the shorter's
// samples were taken at. With --align, nothing is analysed here: the plan
// takes what the last merge's analysis found, and with none (no merge has
// run in this process) the pair is only checked, unplaced.
TEST_F(PageInfoTest, PlacedPlans) {
  const struct {
    const char* name;
    std::vector<const char*> options;
    double placed, longerStart, shorterStart, shorterRate, frames;
  } cases[] = {
      {"before the longer, clock fast", {"--offset=-0.5", "--drift=100"}, 1,
       4000, 0, 8000.8, 4150},
      {"after it", {"--offset=0.01"}, 1, 0, 80, 8000, 180},
      {"--align with no analysis at hand", {"--align"}, 0, 0, 0, 8000, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double fields[kFields] = {};
    ASSERT_EQ(0, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields,
                              static_cast<int>(c.options.size()),
                              c.options.data()));
    EXPECT_EQ(fields[0], 2);  // ext.wav, the longer
    EXPECT_EQ(fields[2], c.frames);
    EXPECT_EQ(fields[22], c.placed);
    EXPECT_EQ(fields[23], c.longerStart);
    EXPECT_EQ(fields[24], c.shorterStart);
    EXPECT_DOUBLE_EQ(fields[25], c.shorterRate);
  }
}

TEST_F(PageInfoTest, OptionsAsTheCommandLineGivesThem) {
  const char* const anyPcm[] = {"--any-pcm"};
  const char* const twice[] = {"--any-pcm", "--any-pcm"};
  const char* const unknown[] = {"--all"};
  double fields[kFields];
  for (double& f : fields) f = -7;
  // Refused: the plain mode's pair check, and options main would refuse;
  // the fields stay as they were.
  EXPECT_EQ(-1, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields, 0, nullptr));
  EXPECT_EQ(-1, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields, 2, twice));
  EXPECT_EQ(-1, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields, 1, unknown));
  EXPECT_EQ(-1, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields, 1, nullptr));
  for (const double f : fields) EXPECT_EQ(f, -7);

  // The plain pair with the switch, and without it (as the page asks
  // whether a switch left off would take a pair refused).
  EXPECT_EQ(0, duvoxPlanGet(plain_.c_str(), plain_.c_str(), fields, 0, nullptr));
  EXPECT_EQ(0, duvoxPlanGet(mono_.c_str(), ext_.c_str(), fields, 1, anyPcm));
}

}  // namespace
