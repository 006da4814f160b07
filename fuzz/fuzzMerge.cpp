// Fuzz target: a whole run on two inputs, as the tool's main does it, in
// each way of merging. The fuzz input holds both files: a 2-byte little-endian
// length, the first file of that many bytes (or all that is left), then the
// second file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/wavOptions.h"
#include "common/wavReason.h"
#include "fuzz/fuzzFiles.h"
#include "wavin/wavInfo.h"
#include "wavout/wavOut.h"

namespace {

// main's flow after its argument check (app/main.cpp, wavMergeRun): the
// plan, made from both inspections, and the merge by it, without the
// closing line. Returns main's exit status; `plan` is left as made.
int fuzzMain(const char* in1, const char* in2, const char* out,
             const WavOptions& options, WavPlan* plan) {
  if (wavPlanRead(in1, in2, options, plan) != 0) return -1;
  if (wavFileWrite(*plan, out) != 0) return -1;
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
  // Each way of merging: as the files are, every PCM format, the shorter
  // placed by hand (before the longer's start, its clock 150 ppm fast), and
  // placed where its sound says.
  WavOptions ways[4];
  ways[1].anyPcm = true;
  const char* const placedArgs[] = {"--offset=-0.01", "--drift=150"};
  const char* const alignArgs[] = {"--align"};
  if (wavOptionsRead(2, placedArgs, &ways[2]) != 0 ||
      wavOptionsRead(1, alignArgs, &ways[3]) != 0) {
    __builtin_trap();
  }
  for (const WavOptions& options : ways) {
    WavPlan plan;
    int result = 0;
    wavReasonClear();
    {
      FuzzQuiet quiet;
      result = fuzzMain(in1.c_str(), in2.c_str(), out.c_str(), options, &plan);
    }
    // Every refusal records why, for the page's plain line.
    if (result != 0 && wavReasonGet().reason == WavReason::kNone) {
      __builtin_trap();
    }
    // A merge that succeeded wrote the header and every frame the plan
    // counts (the longer input's whole frames, or from the earlier start
    // to the later end where placed), no more and no less.
    if (result == 0) {
      std::error_code error;
      const auto written = std::filesystem::file_size(out, error);
      if (error || written != static_cast<std::uintmax_t>(plan.headerSize) +
                                  plan.frames * plan.outFrame) {
        __builtin_trap();
      }
    }
    std::remove(out.c_str());
  }
  return 0;
}
