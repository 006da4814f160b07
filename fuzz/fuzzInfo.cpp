// Fuzz target: the inspection of one input file, in both modes. The whole
// fuzz input is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzFiles.h"
#include "wavin/wavInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const std::string name = fuzzPath("in.wav");
  fuzzFileWrite(name, data, size);
  for (const bool anyPcm : {false, true}) {
    WavOptions options;
    options.anyPcm = anyPcm;
    WavInput input{name.c_str(), 1, {}};
    int result = 0;
    {
      FuzzQuiet quiet;
      result = wavInfoRead(&input, options);
    }
    const WavInfo& info = input.info;
    if (result != 0) continue;
    // An accepted file has what the merge relies on: a sample format it
    // can copy, whose size is the declared one, and sample data that
    // starts after a chunk header in the file.
    const unsigned bytes = wavSampleBytesGet(info.sampleFormat);
    const bool sizeOk =
        anyPcm ? bytes > 0 && info.bitsPerSample == 8 * bytes
               : info.bitsPerSample == 8 || info.bitsPerSample == 16;
    const bool offsetOk = info.dataOffset >= 20 &&
                          info.dataOffset <= static_cast<std::int64_t>(size);
    if (!sizeOk || !offsetOk) __builtin_trap();
  }
  return 0;
}
