// What differs between platforms, checked on whichever one the tests run:
// the platform layer (common/wavPort) and the runner's reading of text
// streams that end lines with CR LF.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/wavPort.h"
#include "support/cliRun.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

namespace {

TEST(TextStreamToLf, EveryLineFeedNeedsItsCarriageReturn) {
  const struct {
    const char* what;
    std::string raw;
    bool ok;
    std::string text;
  } cases[] = {
      {"empty", "", true, ""},
      {"no line feed", "abc", true, "abc"},
      {"CR LF lines", "a\r\n\r\nb\r\n", true, "a\n\nb\n"},
      {"Shift_JIS bytes pass", "\x83\x5c\x82\xa0\r\n\x81\x7e", true,
       "\x83\x5c\x82\xa0\n\x81\x7e"},
      {"lone CR stays", "a\rb\r\r\n", true, "a\rb\r\n"},
      {"bare LF", "a\nb", false, ""},
      {"bare LF first", "\n", false, ""},
      {"bare LF after CR LF", "a\r\nb\n", false, ""},
      {"LF CR", "a\n\r", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "untouched";
    EXPECT_EQ(textStreamToLf(c.raw, &text), c.ok);
    EXPECT_EQ(text, c.ok ? c.text : "untouched");
  }
}

class WavPortTest : public TempDirTest {};

// Positions past 2 GiB and 4 GiB, where a 32-bit long (Windows) would wrap.
// Seeking past the end needs no data there.
TEST_F(WavPortTest, SeekAndTellPast4GiB) {
  fileWrite(path("small.bin"), "0123456789");
  std::FILE* file = std::fopen(path("small.bin").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const WavFile closer(file);
  for (const std::int64_t pos :
       {std::int64_t{0x7fffffff} + 1, (std::int64_t{1} << 32) + 3,
        std::int64_t{5} << 32, std::int64_t{0x7fffffff} << 8}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(wavFileSeek(file, pos), 0);
    EXPECT_EQ(wavFileTell(file), pos);
    EXPECT_EQ(std::fgetc(file), EOF);
    std::clearerr(file);
    EXPECT_EQ(wavFileSeek(file, 7), 0);
    EXPECT_EQ(wavFileTell(file), 7);
    EXPECT_EQ(std::fgetc(file), '7');
  }
  EXPECT_EQ(wavFileSeek(file, -1), -1);
}

TEST_F(WavPortTest, FileMatchComparesFilesNotNames) {
  fileWrite(path("a.wav"), "a");
  fileWrite(path("b.wav"), "a");
  std::filesystem::create_directory(path("sub"));
  // The browser's file system (WebAssembly under node) has no hard links.
  std::error_code noLinks;
  std::filesystem::create_hard_link(path("a.wav"), path("hard.wav"), noLinks);
  std::string slashes = path("a.wav");
  for (char& c : slashes) {
    if (c == '\\') c = '/';
  }
  const struct {
    std::string other;
    int match;
  } cases[] = {
      {path("a.wav"), 1},
      {path("./a.wav"), 1},
      {path("sub/../a.wav"), 1},
      {noLinks ? path("a.wav") : path("hard.wav"), 1},
      {slashes, 1},
      {path("b.wav"), 0},  // same bytes, another file
      {path("missing.wav"), 0},
      {path("sub"), 0},
#ifdef _WIN32
      {path("A.WAV"), 1},
      {path(".\\a.wav"), 1},
      {path("SUB\\..\\a.Wav"), 1},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(wavFileMatch(path("a.wav").c_str(), c.other.c_str()), c.match);
    EXPECT_EQ(wavFileMatch(c.other.c_str(), path("a.wav").c_str()), c.match);
  }
  EXPECT_EQ(wavFileMatch(path("missing.wav").c_str(),
                         path("missing.wav").c_str()),
            0);
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

namespace {

// The Windows suite runs as on a Japanese system, where narrow names and
// texts are in code page 932. Under Wine the ANSI code page follows the
// locale (LANG=ja_JP.UTF-8), and a locale that was never generated falls
// back to another code page without a word; so the Windows test presets
// name the code page the run must have in DUVOX_EXPECT_ACP.
TEST(AnsiCodePage, IsTheOneTheRunExpects) {
  const char* expected = std::getenv("DUVOX_EXPECT_ACP");
  if (expected == nullptr || *expected == '\0') {
    GTEST_SKIP() << "DUVOX_EXPECT_ACP is not set";
  }
  char* end = nullptr;
  const unsigned long codePage = std::strtoul(expected, &end, 10);
  ASSERT_TRUE(*end == '\0' && codePage > 0)
      << "DUVOX_EXPECT_ACP is not a code page number: " << expected;
  EXPECT_EQ(GetACP(), codePage)
      << "the ANSI code page is not the expected one; under Wine, run with "
         "LANG=ja_JP.UTF-8 (a generated locale; LC_ALL unset) for 932";
}

}  // namespace
#endif
