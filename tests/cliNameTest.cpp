// File names beyond ASCII and beyond the old 260-character limit: each
// reaches exactly the file the user named, on every platform, and is shown
// in the texts as the platform writes names to a pipe: the bytes given on
// POSIX; on Windows the ANSI code page, '?' for what it cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cliRun.h"
#include "support/reportText.h"
#include "support/testDir.h"
#include "support/wavBuilder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A name as the user types it (UTF-8 here) and as a Windows system with
// code page 932 writes it to a pipe, written out by hand.
struct Name {
  const char* what;
  std::string given;
  std::string shown932;
};

const Name kNames[] = {
    {"accented Latin", "Café.wav", "Caf?.wav"},
    {"Hangul", "한국어.wav", "???.wav"},
    {"Greek with a tonos", "Ελλάδα.wav", "Ελλ?δα.wav"},
    {"beyond the BMP", "🎵 song.wav", "? song.wav"},
    {"Japanese", "テスト音声.wav", "テスト音声.wav"},
};

// The bytes standing for `name` in duvox's texts on this platform.
std::string shownBytes(const Name& name) {
#ifdef _WIN32
  return sjis(name.shown932);
#else
  return name.given;
#endif
}

// Puts the shown bytes of each name in place of its marker ("@1@", "@2@",
// ...) in a text that sjis() has converted: the markers are ASCII, so the
// conversion leaves them as they are, and the names never pass through it.
std::string named(std::string text, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string marker = "@" + std::to_string(i + 1) + "@";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + names[i].size())) {
      text.replace(at, marker.size(), names[i]);
    }
  }
  return text;
}

class CliNameTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
#ifdef _WIN32
    if (GetACP() != 932) {
      GTEST_SKIP() << "the expected names are those of code page 932; this "
                      "system's ANSI code page is "
                   << GetACP();
    }
#endif
  }
  CliResult run(const std::vector<std::string>& args) {
    return cliRun(args, dir_.u8string());
  }
  // A canonical 16-bit input of `dataSize` bytes; returns its samples.
  std::string makeInput(const std::string& name, int tag,
                        std::uint32_t dataSize) {
    std::string samples = testSamples(tag, 16, dataSize / 4 + 1);
    samples.resize(dataSize);
    WavBuilder().header().fmt(TestFmt{}).data(samples).write(path(name));
    return samples;
  }
  // The names in the test's folder, in UTF-8, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      found.push_back(e.path().filename().u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // What a merge of the two canonical inputs into `out` must write, with the
  // inputs' names as markers @1@ and @2@ and the output's as @3@.
  static ReportText mergeText(std::uint32_t size1, std::uint32_t size2) {
    const ReportText a = canonicalReport("@1@", TestFmt{}, size1);
    const ReportText b = canonicalReport("@2@", TestFmt{}, size2);
    return {sjis(a.out + b.out + mergedText("@1@", "@2@", "@3@")),
            sjis(a.err + b.err)};
  }
};

// Each name as the first input (the longer one), with an output named alike:
// the files named are read and written, no other file appears, and the
// texts show the names.
TEST_F(CliNameTest, NamesBeyondAsciiReachTheirFiles) {
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string out = "出力 " + n.given;
    const Name outName{n.what, out, "出力 " + n.shown932};
    const std::string d1 = makeInput(n.given, 1, 400);
    const std::string d2 = makeInput("b.wav", 2, 200);
    const CliResult r = run({n.given, "b.wav", out});
    EXPECT_EQ(r.status, 0);
    const ReportText t = mergeText(400, 200);
    const std::vector<std::string> names = {shownBytes(n), "b.wav",
                                            shownBytes(outName)};
    EXPECT_EQ(r.out, named(t.out, names));
    EXPECT_EQ(r.err, named(t.err, names));
    ASSERT_TRUE(exists(out));
    EXPECT_TRUE(fileRead(path(out)).substr(44) == mergeModel(d1, d2, 16));
    std::vector<std::string> expected = {n.given, "b.wav", out};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(), expected);
  }
}

// The same names as the second input, which is the longer one here: the
// merge swaps them and reopens the named file.
TEST_F(CliNameTest, NamedSecondInputIsReopened) {
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.what);
    const std::string d1 = makeInput("a.wav", 1, 200);
    const std::string d2 = makeInput(n.given, 2, 400);
    const CliResult r = run({"a.wav", n.given, "out.wav"});
    EXPECT_EQ(r.status, 0);
    const ReportText t = mergeText(200, 400);
    const std::vector<std::string> names = {"a.wav", shownBytes(n), "out.wav"};
    EXPECT_EQ(r.out, named(t.out, names));
    EXPECT_EQ(r.err, named(t.err, names));
    EXPECT_TRUE(fileRead(path("out.wav")).substr(44) == mergeModel(d2, d1, 16));
  }
}

// An output whose name differs from an existing file's only in accents: a
// best-fit conversion would write over Resume.wav.
TEST_F(CliNameTest, OutputBesideItsLookAlike) {
  const std::string d1 = makeInput("a.wav", 1, 400);
  const std::string d2 = makeInput("b.wav", 2, 200);
  fileWrite(path("Resume.wav"), "not to be touched");
  const CliResult r = run({"a.wav", "b.wav", "Résumé.wav"});
  EXPECT_EQ(r.status, 0);
  const ReportText t = mergeText(400, 200);
  const std::vector<std::string> names = {
      "a.wav", "b.wav", shownBytes({"", "Résumé.wav", "R?sum?.wav"})};
  EXPECT_EQ(r.out, named(t.out, names));
  EXPECT_EQ(fileRead(path("Resume.wav")), "not to be touched");
  EXPECT_TRUE(fileRead(path("Résumé.wav")).substr(44) ==
              mergeModel(d1, d2, 16));
  EXPECT_EQ(listing(), (std::vector<std::string>{"Resume.wav", "Résumé.wav",
                                                 "a.wav", "b.wav"}));
}

// The guard that keeps an output from emptying an input, for such names:
// the same name and other spellings of it.
TEST_F(CliNameTest, OutputThatIsANamedInputIsRefused) {
  std::filesystem::create_directory(fsPath(path("sub")));
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.what);
    makeInput(n.given, 1, 400);
    makeInput("b.wav", 2, 200);
    const std::string before = fileRead(path(n.given));
    const ReportText a = canonicalReport("@1@", TestFmt{}, 400);
    const ReportText b = canonicalReport("b.wav", TestFmt{}, 200);
    const std::string prefixes[] = {"", "./", "sub/../"};
    for (const std::string& prefix : prefixes) {
      SCOPED_TRACE(prefix);
      const CliResult r = run({n.given, "b.wav", prefix + n.given});
      EXPECT_EQ(r.status, kExitFailure);
      EXPECT_EQ(r.out, named(sjis(a.out + b.out), {shownBytes(n)}));
      EXPECT_EQ(r.err, named(sjis(a.err + b.err + "出力ファイル @2@" +
                                  " が入力ファイルと同じです.\n"),
                             {shownBytes(n), sjis(prefix) + shownBytes(n)}));
      EXPECT_TRUE(fileRead(path(n.given)) == before);
    }
  }
}

// A folder and a file name that together exceed 260 characters, as the
// inputs and as the output, relative and absolute.
TEST_F(CliNameTest, LongPaths) {
  const std::string folder = std::string(150, 'd');
  std::filesystem::create_directory(fsPath(path(folder)));
  const std::string in1 = folder + "/" + std::string(120, 'i') + "1.wav";
  const std::string in2 = folder + "/" + std::string(120, 'i') + "2.wav";
  const std::string outs[] = {
      folder + "/" + std::string(120, 'o') + ".wav",
      path(folder + "/" + std::string(110, 'p') + ".wav")};
  ASSERT_GT(in1.size(), 260u);
  const std::string d1 = makeInput(in1, 1, 400);
  const std::string d2 = makeInput(in2, 2, 200);
  for (const std::string& out : outs) {
    SCOPED_TRACE(out);
    const CliResult r = run({in2, in1, out});
    EXPECT_EQ(r.status, 0);
    const ReportText a = canonicalReport(in2, TestFmt{}, 200);
    const ReportText b = canonicalReport(in1, TestFmt{}, 400);
    EXPECT_EQ(r.out, sjis(a.out + b.out + mergedText(in2, in1, out)));
    EXPECT_EQ(r.err, sjis(a.err + b.err));
    EXPECT_TRUE(fileRead(out.front() == 'd' ? path(out) : out).substr(44) ==
                mergeModel(d1, d2, 16));
  }
  // And the guard sees through a long name too.
  const CliResult r = run({in1, in2, "./" + in1});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_TRUE(fileRead(path(in1)).substr(44) == d1);
}

}  // namespace
