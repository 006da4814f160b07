// Builds small WAV files, well-formed or deliberately broken, for the tests,
// and the frames a merge must make of their samples, by the merge rule.
#ifndef DUVOX_TESTS_SUPPORT_WAVBUILDER_H_
#define DUVOX_TESTS_SUPPORT_WAVBUILDER_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The six fields of a "fmt " body. byteRate and blockAlign default to the
// values the other fields imply.
struct TestFmt {
  std::uint16_t tag = 1;
  std::uint16_t channels = 2;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::int64_t byteRate = -1;    // -1: rate * channels * bits / 8
  std::int32_t blockAlign = -1;  // -1: channels * bits / 8
  std::uint32_t byteRateValue() const;
  std::uint16_t blockAlignValue() const;
};

std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string le64(std::uint64_t v);

// Appends pieces of a RIFF file in order. Nothing is checked: a test may
// declare any size and put any bytes anywhere.
class WavBuilder {
 public:
  // "RIFF", a size, "WAVE"; the size is filled in by bytes() unless given.
  WavBuilder& header(const std::string& riff = "RIFF",
                     const std::string& wave = "WAVE");
  // A chunk of the given body; a pad byte follows an odd-sized body when
  // `pad` is set.
  WavBuilder& chunk(const std::string& id, const std::string& body,
                    bool pad = true);
  // A chunk header declaring `size` followed by `body`, whatever its length.
  WavBuilder& chunkDeclared(const std::string& id, std::uint32_t size,
                            const std::string& body);
  // A "fmt " chunk of `size` bytes (14, 16, 18, ...): the 16-byte body cut
  // or extended with zeros.
  WavBuilder& fmt(const TestFmt& f, std::uint32_t size = 16);
  WavBuilder& data(const std::string& samples, bool pad = true);
  WavBuilder& raw(const std::string& bytes);
  std::string bytes() const;
  void write(const std::string& path) const;

 private:
  std::string bytes_;
  bool riffSizeFill_ = false;
};

// The 16-byte "fmt " body.
std::string fmtBody(const TestFmt& f);

// The sub-format GUID of the extensible format for the format tag `tag`
// (1 PCM, 3 IEEE float).
std::string guidOf(std::uint32_t tag);

// A 40-byte "fmt " body of the extensible format: the six fields of `f`
// (its tag 0xFFFE), the extension's size 22, the valid bits, the channel
// mask and the sub-format GUID.
std::string extensibleBody(const TestFmt& f, std::uint16_t validBits,
                           std::uint32_t mask, const std::string& guid);

// Samples that tell file, channel and frame apart: frame i of file `tag`
// (1..7) has distinct left and right samples, none of them repeated within
// 2048 frames (16-bit) or 32 frames (8-bit).
std::string testSamples(int tag, std::uint16_t bits, std::uint32_t frames);

// Samples of an integer format, `bits` of 8 (unsigned), 16, 24 or 32, for
// `channels` channels: distinct for each file `file`, channel and frame.
std::string intSamples(int file, unsigned bits, unsigned channels,
                       std::uint32_t frames);

// The value `v` as one little-endian IEEE sample of `bytes` bytes (4 or 8).
std::string floatBytes(double v, unsigned bytes);

// A kind of sample as a "fmt " chunk declares it: integers of 8 (unsigned),
// 16, 24 or 32 bits, or floats of 32 or 64 bits.
struct TestSampleKind {
  unsigned bits;
  bool isFloat;
};

// The frames that `duvox --any-pcm` writes, built sample by sample from the
// merge rule, for the data `longer` and `shorter` (stereo or mono, of the
// kinds given) in the output kind `out`: left the longer input's first
// channel; right the shorter's first channel while it has whole frames,
// then the longer's second channel, or silence (0; 0x80 for 8 bits) after
// a mono one. Integers widen by a shift, become floats as the value over
// 2^(bits-1); a 32-bit float becomes the same 64-bit one.
std::string anyPcmModel(const std::string& longer, TestSampleKind longerKind,
                        unsigned longerChannels, const std::string& shorter,
                        TestSampleKind shorterKind, unsigned shorterChannels,
                        TestSampleKind out);

// One input of a placed merge as placedModel takes it: its data, its kind
// and channels, the output frame of its first frame, and its whole frames
// as its header declares them (the data may hold fewer: cut short).
struct TestPlacedInput {
  std::string data;
  TestSampleKind kind;
  unsigned channels;
  std::uint64_t start;
  std::uint64_t frames;
};

// The first channel of `data` (of `kind`, `channels` channels) as doubles:
// an integer of n bits as its value over 2^(n-1), a float as itself.
std::vector<double> firstChannelOf(const std::string& data,
                                   TestSampleKind kind, unsigned channels);

// The frames of a merge whose shorter input is placed (--offset, --drift,
// --align), built frame by frame from the merge rule in the output kind
// `out`: the output runs from the earlier start to the later end; on the
// left the longer's first channel where it has a frame, else silence; on
// the right the shorter's first channel where it has a frame, else the
// longer's second channel where the longer is stereo and has a frame, else
// silence (0; 0x80 for 8 bits). Where `converted` is given, the shorter's
// `frames` right-hand samples are those doubles (at the longer's rate),
// rounded to the nearest step of `out` (ties to even) and held to its
// range, and silence past the last of them. The frames stop before the
// first that an input cut short does not hold.
std::string placedModel(const TestPlacedInput& longer,
                        const TestPlacedInput& shorter, TestSampleKind out,
                        const std::vector<double>* converted = nullptr);

// A canonical stereo file: RIFF header, 16-byte "fmt ", "data".
std::string stereoWav(int tag, std::uint16_t bits, std::uint32_t frames,
                      std::uint32_t rate = 8000);

// The frames the merge must produce from the data of the longer (first) and
// the shorter (second) input: one frame at a time, the first input's left
// sample and the second's left sample while the second lasts, then the
// first's own frame.
std::string mergeModel(const std::string& firstData,
                       const std::string& secondData, std::uint16_t bits);

// Test files are named in UTF-8 on every platform, as duvox names them
// inside. These read and write a whole file by such a name.
std::string fileRead(const std::string& path);
void fileWrite(const std::string& path, const std::string& bytes);

// The file the UTF-8 name `name` stands for, for std::filesystem (which on
// Windows would take a narrow name in another encoding).
std::filesystem::path fsPath(const std::string& name);

#ifdef _WIN32
// The UTF-8 text in UTF-16, by the system's converter.
std::wstring wideGet(const std::string& utf8);
// The same for a file name, made a "\\?\" path when it is long, so that the
// tests reach files past the old 260-character limit too.
std::wstring widePath(const std::string& name);
#endif

#endif  // DUVOX_TESTS_SUPPORT_WAVBUILDER_H_
