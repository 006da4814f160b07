// Writes the seed corpus of both fuzz targets: small WAV files the way real
// writers make them, and the ways they come broken.
//
//   duvox_fuzz_seeds DIR    # writes DIR/info/* and DIR/merge/*
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/wavBuilder.h"

namespace {

using Seed = std::pair<std::string, std::string>;  // name, bytes

// Builds the single-file seeds: well-formed files in several chunk layouts, and broken ones with a
// cut or repeated fmt, no data, sizes larger than the bytes held, another magic or form type, or
// no RIFF at all. Each TestFmt starts from its defaults and sets only the fields named after it,
// so each seed departs from the default format in just those fields.
std::vector<Seed> infoSeeds() {
  TestFmt pcm16;
  TestFmt pcm8;
  pcm8.bits = 8;
  TestFmt mono;
  mono.channels = 1;
  TestFmt mp3;
  mp3.tag = 0x55;
  TestFmt bits24;
  bits24.bits = 24;
  TestFmt rate0;
  // A byte rate of zero, with the rest of the format left at its defaults.
  rate0.byteRate = 0;
  TestFmt float32;
  float32.tag = 3;
  float32.bits = 32;
  TestFmt mono24;
  mono24.channels = 1;
  mono24.bits = 24;
  TestFmt ext24;
  ext24.tag = 0xFFFE;
  ext24.bits = 24;
  // cbSize, valid bits, channel mask, the PCM sub-format.
  const std::string extension = le16(22) + le16(24) + le32(3) + guidOf(1);
  // One data body is reused under many different fmt chunks, so the same bytes get read as mono,
  // 24-bit, float or compressed sound.
  const std::string s16 = testSamples(1, 16, 16);
  // Each name becomes a file name in the output directory, so the names must differ from one
  // another and be valid file names.
  return {
      {"pcm16", stereoWav(1, 16, 16)},
      {"pcm8", stereoWav(2, 8, 24)},
      {"mono", WavBuilder().header().fmt(mono).data(s16).bytes()},
      {"chunks", WavBuilder()
                     .header()
                     .chunk("LIST", std::string(26, 'L'))
                     .chunk("odd1", "abc", true)
                     .fmt(pcm16, 18)
                     .chunk("odd2", "x", false)
                     .data(s16)
                     .chunk("id3 ", std::string(7, 'i'), true)
                     .bytes()},
      {"data-first", WavBuilder().header().data(s16).fmt(pcm8).bytes()},
      {"two-fmt", WavBuilder().header().fmt(mono).fmt(pcm16).data(s16).bytes()},
      {"fmt14", WavBuilder().header().fmt(pcm16, 14).data(s16).bytes()},
      {"fmt-cut",
       WavBuilder().header().chunkDeclared("fmt ", 16, "\1\0\2\0").bytes()},
      {"extensible", WavBuilder().header().fmt(pcm16, 40).data(s16).bytes()},
      {"mp3", WavBuilder().header().fmt(mp3).data(s16).bytes()},
      {"bits24", WavBuilder().header().fmt(bits24).data(s16).bytes()},
      {"byterate0", WavBuilder().header().fmt(rate0).data(s16).bytes()},
      {"rifx", WavBuilder().header("RIFX").fmt(pcm16).data(s16).bytes()},
      {"no-wave", WavBuilder().header("RIFF", "AVI ").fmt(pcm16).bytes()},
      {"no-data", WavBuilder().header().fmt(pcm16).bytes()},
      {"data-long", WavBuilder().header().fmt(pcm16)
                        .chunkDeclared("data", 0x80000000u, s16).bytes()},
      {"huge-chunk", WavBuilder().header().fmt(pcm16).data(s16)
                         .chunkDeclared("junk", 0xfffffff8u, "").bytes()},
      {"short", "RIFF\1"},
      {"text", "hello world, this is not a sound\n"},
      // What --any-pcm takes, and its ways to break.
      {"float32", WavBuilder().header().fmt(float32).data(s16).bytes()},
      {"pcm24-mono", WavBuilder().header().fmt(mono24).data(s16).bytes()},
      {"extensible24",
       WavBuilder().header().chunk("fmt ", fmtBody(ext24) + extension)
           .chunk("fact", le32(2)).data(s16).bytes()},
      {"extensible-valid",
       WavBuilder().header().chunk("fmt ", fmtBody(ext24) + le16(22) +
                                           le16(28) + extension.substr(4))
           .data(s16).bytes()},
      {"rf64", "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) +
                   le32(100) + le32(0) + le32(64) + le32(0) + le32(16) +
                   le32(0) + le32(0) + "fmt " + le32(16) + fmtBody(pcm16) +
                   "data" + le32(0xFFFFFFFFu) + s16},
      {"rf64-huge", "BW64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) +
                        std::string(8, '\xff') + std::string(8, '\xff') +
                        std::string(12, '\0') + "fmt " + le32(16) +
                        fmtBody(pcm16) + "data" + le32(0xFFFFFFFFu) + s16},
      {"rf64-no-ds64", "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "fmt " +
                           le32(16) + fmtBody(pcm16) + "data" +
                           le32(0xFFFFFFFFu) + s16},
  };
}

// Builds the merge seeds. Each one holds a 16-bit little-endian length of the first file, then
// that file, then the second file, which takes up the rest of the input.
std::vector<Seed> mergeSeeds() {
  TestFmt pcm16;
  TestFmt mono;
  mono.channels = 1;
  TestFmt rate;
  rate.rate = 11025;
  const std::string s16 = testSamples(3, 16, 12);
  // In each pair, only the first entry's name is used, as the seed name; the second entry's name
  // is left empty and never read.
  const std::vector<Seed> pairs[] = {
      {{"16-long-short", stereoWav(1, 16, 32)}, {"", stereoWav(2, 16, 12)}},
      {{"16-short-long", stereoWav(1, 16, 8)}, {"", stereoWav(2, 16, 20)}},
      {{"8-equal", stereoWav(1, 8, 24)}, {"", stereoWav(2, 8, 24)}},
      {{"8-16", stereoWav(1, 8, 24)}, {"", stereoWav(2, 16, 24)}},
      {{"mono", stereoWav(1, 16, 8)},
       {"", WavBuilder().header().fmt(mono).data(s16).bytes()}},
      {{"rate", stereoWav(1, 16, 8)},
       {"", WavBuilder().header().fmt(rate).data(s16).bytes()}},
      {{"cut", WavBuilder().header().fmt(pcm16)
                   .chunkDeclared("data", 400, s16).bytes()},
       {"", stereoWav(2, 16, 20)}},
      {{"chunks", WavBuilder().header().chunk("LIST", "abcd").fmt(pcm16, 18)
                      .chunk("odd ", "x", false).data(s16 + "\1").bytes()},
       {"", stereoWav(2, 16, 4)}},
      {{"empty-second", stereoWav(1, 16, 8)}, {"", ""}},
  };
  std::vector<Seed> out;
  for (const auto& p : pairs) {
    const std::string& first = p[0].second;
    // The length is cast to 16 bits. For example, a 108-byte first file gives the prefix bytes
    // 0x6C 0x00.
    const auto n = static_cast<std::uint16_t>(first.size());
    // For "empty-second", the seed ends right after the first file, so the second input has zero
    // bytes.
    out.push_back({p[0].first, le16(n) + first + p[1].second});
  }
  // Every kind of single file, after a good first input.
  const std::string good = stereoWav(1, 16, 16);
  // Every info seed, broken ones included, is put after one good first file. The "then-" prefix
  // keeps these names apart from the pair names above.
  for (const Seed& s : infoSeeds()) {
    out.push_back({"then-" + s.first,
                   le16(static_cast<std::uint16_t>(good.size())) + good +
                       s.second});
  }
  return out;
}

void seedsWrite(const std::filesystem::path& dir,
                const std::vector<Seed>& seeds) {
  // Does nothing if the directory already exists. This overload throws
  // std::filesystem::filesystem_error if a directory cannot be made.
  std::filesystem::create_directories(dir);
  // Each seed is written to the file named after it inside dir.
  for (const Seed& s : seeds) fileWrite((dir / s.first).u8string(), s.second);
}

}  // namespace

// Exits with 2 and a usage line unless exactly one argument is given. mergeSeeds calls infoSeeds
// again itself, so the two writes below do not depend on each other's results.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: duvox_fuzz_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  // Both subdirectories are made under DIR as needed, and DIR is made too if it is missing.
  seedsWrite(dir / "info", infoSeeds());
  seedsWrite(dir / "merge", mergeSeeds());
  return 0;
}
