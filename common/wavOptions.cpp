#include "common/wavOptions.h"

#include <cstring>

namespace {

// Each option of the merge: as the command line spells it, and the field
// it sets.
struct WavOptionName {
  const char* name;
  bool WavOptions::*field;
};

constexpr WavOptionName kWavOptionNames[] = {
    {"--any-pcm", &WavOptions::anyPcm},
};

}  // namespace

int wavOptionsRead(int count, const char* const* args, WavOptions* options) {
  *options = WavOptions{};
  for (int i = 0; i < count; ++i) {
    // (The page hands its options over as pointers; none may be missing.)
    if (args[i] == nullptr) return -1;
    const WavOptionName* option = nullptr;
    for (const WavOptionName& known : kWavOptionNames) {
      if (std::strcmp(args[i], known.name) == 0) option = &known;
    }
    // An option given twice is a mistake in the command line, as an
    // unknown one is.
    if (option == nullptr || options->*option->field) return -1;
    options->*option->field = true;
  }
  return 0;
}
