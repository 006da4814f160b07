// duvox on a terminal, as a person sees it: the texts in the character set
// of the user's locale, file names as they are, each stream by its own
// kind, and a progress line during a long merge that leaves no trace. The
// expectations are the same UTF-8 texts the pipe tests convert to
// Shift_JIS, converted here by the system's iconv to the terminal's set.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cliRun.h"
#include "support/reportText.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

namespace {

// Fails the test, with the way out, when `lang` is not installed: the tool
// would fall back to the C locale without a word.
void requireLocale(const std::string& lang) {
  const locale_t l = newlocale(LC_CTYPE_MASK, lang.c_str(), nullptr);
  ASSERT_NE(l, locale_t{}) << "locale " << lang << " is not installed; "
                           << "generate it with: bash .ci/locale.sh " << lang;
  freelocale(l);
}

class CliTerminalTest : public TempDirTest {
 protected:
  CliResult run(const std::vector<std::string>& args, const std::string& lang,
                CliStream out, CliStream err) {
    return cliRunTerminal(args, dir_.string(), lang, out, err);
  }
  // Two canonical 16-bit inputs, and what merging them prints in UTF-8.
  ReportText makePair(const std::string& a, const std::string& b) {
    fileWrite(path(a), stereoWav(1, 16, 1000));
    fileWrite(path(b), stereoWav(2, 16, 400));
    const ReportText ra = canonicalReport(a, TestFmt{}, 4000);
    const ReportText rb = canonicalReport(b, TestFmt{}, 1600);
    return {ra.out + rb.out + mergedText(a, b, "out.wav"), ra.err + rb.err};
  }
};

// Both streams on terminals: converted where the locale's set shows
// Japanese, the Shift_JIS bytes as they are where it cannot.
TEST_F(CliTerminalTest, TextsInTheLocalesCharacterSet) {
  const ReportText t = makePair("a.wav", "b.wav");
  const struct {
    const char* lang;
    const char* charset;
  } cases[] = {
      {"C.UTF-8", "UTF-8"},
      {"ja_JP.UTF-8", "UTF-8"},
      {"ja_JP.EUC-JP", "EUC-JP"},
      {"ja_JP.SJIS", "CP932"},  // takes the bytes as they are
      {"C", "CP932"},  // plain ASCII shows no Japanese: bytes unchanged
      {"POSIX", "CP932"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    requireLocale(c.lang);
    const CliResult r = run({"a.wav", "b.wav", "out.wav"}, c.lang,
                            CliStream::kTerminal, CliStream::kTerminal);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, iconvTo(c.charset, t.out));
    EXPECT_EQ(r.err, iconvTo(c.charset, t.err));
  }
}

// Each stream goes by its own kind: the one on a pipe keeps the Shift_JIS
// bytes while the other, on a terminal, is converted.
TEST_F(CliTerminalTest, EachStreamByItsOwnKind) {
  const ReportText t = makePair("a.wav", "b.wav");
  requireLocale("ja_JP.UTF-8");
  CliResult r = run({"a.wav", "b.wav", "out.wav"}, "ja_JP.UTF-8",
                    CliStream::kFile, CliStream::kTerminal);
  EXPECT_EQ(r.out, sjis(t.out));
  EXPECT_EQ(r.err, t.err);
  r = run({"a.wav", "b.wav", "out.wav"}, "ja_JP.UTF-8", CliStream::kTerminal,
          CliStream::kFile);
  EXPECT_EQ(r.out, t.out);
  EXPECT_EQ(r.err, sjis(t.err));
}

// File names are bytes in the user's own character set: they reach the
// terminal untouched, in a UTF-8 and in an EUC-JP locale.
TEST_F(CliTerminalTest, NamesPassUntouched) {
  const struct {
    const char* lang;
    const char* charset;
  } cases[] = {{"ja_JP.UTF-8", "UTF-8"}, {"ja_JP.EUC-JP", "EUC-JP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    requireLocale(c.lang);
    const std::string name = iconvTo(c.charset, "音声.wav");
    const ReportText t = makePair("@", "b.wav");
    std::filesystem::rename(path("@"), path(name));
    const CliResult r = run({name, "b.wav", "out.wav"}, c.lang,
                            CliStream::kTerminal, CliStream::kTerminal);
    EXPECT_EQ(r.status, 0);
    std::string expected = iconvTo(c.charset, t.out);
    for (std::size_t at = expected.find("[@]"); at != std::string::npos;
         at = expected.find("[@]", at)) {
      expected.replace(at + 1, 1, name);
    }
    EXPECT_EQ(r.out, expected);
  }
}

// The usage text and an error text, on a terminal.
TEST_F(CliTerminalTest, UsageAndErrors) {
  requireLocale("C.UTF-8");
  CliResult r = run({}, "C.UTF-8", CliStream::kTerminal, CliStream::kTerminal);
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kUsageText);
  r = run({"none.wav", "b.wav", "out.wav"}, "C.UTF-8", CliStream::kTerminal,
          CliStream::kTerminal);
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, " none.wavをオープンできません.\n");
  fileWrite(path("mono.wav"), WavBuilder()
                                  .header()
                                  .fmt([] {
                                    TestFmt f;
                                    f.channels = 1;
                                    return f;
                                  }())
                                  .data(std::string(8, '\0'))
                                  .bytes());
  r = run({"mono.wav", "mono.wav", "out.wav"}, "C.UTF-8", CliStream::kTerminal,
          CliStream::kTerminal);
  EXPECT_EQ(r.status, kExitFailure);
  const std::string notStereo =
      "\n入力ファイルがステレオファイルでありません!\n";
  ASSERT_GE(r.err.size(), notStereo.size());
  EXPECT_EQ(r.err.substr(r.err.size() - notStereo.size()), notStereo);
}

// The screen a terminal shows after `text` (UTF-8): a carriage return moves
// to the start of the line, a line feed to the next line, and every other
// character overwrites the cells under it (two for a wide one). Trailing
// blanks and empty last lines are left off.
std::vector<std::u32string> screenOf(const std::string& text) {
  std::vector<std::u32string> lines(1);
  std::size_t col = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80   ? 1
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                                        : 4;
    char32_t c = n == 1 ? char32_t{lead} : char32_t{lead} & (0x7Fu >> n);
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n;
    if (c == U'\r') {
      col = 0;
    } else if (c == U'\n') {
      lines.emplace_back();
      col = 0;
    } else {
      const std::size_t width = c >= 0x2E80 ? 2 : 1;
      std::u32string& line = lines.back();
      if (line.size() < col + width) line.resize(col + width, U' ');
      line[col] = c;
      if (width == 2) line[col + 1] = U'\0';
      col += width;
    }
  }
  for (std::u32string& line : lines) {
    while (!line.empty() && (line.back() == U' ' || line.back() == U'\0')) {
      line.pop_back();
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A merge slowed down to several seconds (every write of the tool delayed
// by strace) shows its progress on a terminal, and the final screen is that
// of the texts alone; in the background of its terminal it draws none, and
// into files, not one byte is added.
TEST_F(CliTerminalTest, ProgressLeavesNoTrace) {
  requireLocale("C.UTF-8");
  // LeakSanitizer, where the tool is built with it, stops the process with
  // ptrace at exit, which cannot be done under strace: leaks are checked
  // in every other run.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> slow = {
      "env",
      "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0",
      "strace",
      "-f",
      "-o",
      "/dev/null",
      "-e",
      "trace=write",
      "-e",
      "inject=write:delay_exit=100000"};
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    FAIL() << "strace is needed (Debian package strace)";
  }
  // 8 MB of samples: 16 blocks, so the copy runs for about 2 s.
  const std::uint32_t frames = 2000000;
  fileWrite(path("a.wav"), stereoWav(1, 16, frames));
  fileWrite(path("b.wav"), stereoWav(2, 16, frames / 2));
  const ReportText ra = canonicalReport("a.wav", TestFmt{}, frames * 4);
  const ReportText rb = canonicalReport("b.wav", TestFmt{}, frames * 2);
  const std::string out =
      ra.out + rb.out + mergedText("a.wav", "b.wav", "out.wav");
  const std::string err = ra.err + rb.err;

  const struct {
    CliJob job;
    bool progress;
    const char* what;
  } cases[] = {
      {CliJob::kOutside, true, "not its controlling terminal"},
      {CliJob::kForeground, true, "in front: duvox a.wav b.wav out.wav"},
      {CliJob::kBackground, false, "behind: duvox a.wav b.wav out.wav &"},
  };
  std::string merged;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult r =
        cliRunTerminal({"a.wav", "b.wav", "out.wav"}, dir_.string(), "C.UTF-8",
                       CliStream::kTerminal, CliStream::kTerminal, slow, c.job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, out);
    if (c.progress) {
      EXPECT_NE(r.err.find("合成中"), std::string::npos) << "no progress shown";
      EXPECT_NE(r.err.find("/ 8.0 MB"), std::string::npos);
      EXPECT_NE(r.err, err);
      EXPECT_EQ(screenOf(r.err), screenOf(err));
    } else {
      EXPECT_EQ(r.err, err) << "not a byte but the texts";
    }
    if (merged.empty()) merged = fileRead(path("out.wav"));
    EXPECT_TRUE(fileRead(path("out.wav")) == merged);
  }

  const CliResult p =
      cliRunTerminal({"a.wav", "b.wav", "out.wav"}, dir_.string(), "C.UTF-8",
                     CliStream::kFile, CliStream::kFile, slow);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, sjis(out));
  EXPECT_EQ(p.err, sjis(err));
  EXPECT_TRUE(fileRead(path("out.wav")) == merged);
}

}  // namespace
