// Fuzz target: a whole run on two inputs, as the tool's main does it, in
// both modes. The fuzz input holds both files: a 2-byte little-endian
// length, the first file of that many bytes (or all that is left), then the
// second file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/wavReason.h"
#include "fuzz/fuzzFiles.h"
#include "wavin/wavInfo.h"
#include "wavout/wavOut.h"

namespace {

// main's flow after its argument check (app/main.cpp): both inspections,
// the stereo check, the merge. Returns main's exit status; `infos` is left
// as the merge left it, the longer input first.
int fuzzMain(const char* in1, const char* in2, const char* out,
             WavInfoPair* infos, const WavOptions& options) {
  WavNamePair names{in1, in2};
  if (wavInfoRead(in1, &infos->first, options) != 0) return -1;
  if (wavInfoRead(in2, &infos->second, options) != 0) return -1;
  if (wavChannelsCheck(names, *infos, options) != 0) return -1;
  if (wavFileWrite(&names, out, infos, options) != 0) return -1;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const std::string in1 = fuzzPath("in1.wav");
  static const std::string in2 = fuzzPath("in2.wav");
  static const std::string out = fuzzPath("out.wav");
  std::size_t first = 0;
  if (size >= 2) {
    first = std::size_t{data[0]} | std::size_t{data[1]} << 8;
    data += 2;
    size -= 2;
  }
  if (first > size) first = size;
  fuzzFileWrite(in1, data, first);
  fuzzFileWrite(in2, data + first, size - first);
  for (const bool anyPcm : {false, true}) {
    WavOptions options;
    options.anyPcm = anyPcm;
    WavInfoPair infos;
    int result = 0;
    wavReasonClear();
    {
      FuzzQuiet quiet;
      result = fuzzMain(in1.c_str(), in2.c_str(), out.c_str(), &infos, options);
    }
    // Every refusal records why, for the page's plain line.
    if (result != 0 && wavReasonGet().reason == WavReason::kNone) {
      __builtin_trap();
    }
    // A merge that succeeded wrote the header and every whole frame of the
    // longer input, no more and no less.
    if (result == 0) {
      const WavOutFormat format = wavOutFormatGet(infos);
      const std::uint64_t frameBytes =
          2 * std::uint64_t{wavSampleBytesGet(format.sampleFormat)};
      std::error_code error;
      const auto written = std::filesystem::file_size(out, error);
      if (error || written != static_cast<std::uintmax_t>(format.headerSize) +
                                  format.frames * frameBytes) {
        __builtin_trap();
      }
    }
    std::remove(out.c_str());
  }
  return 0;
}
