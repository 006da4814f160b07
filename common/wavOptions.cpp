#include "common/wavOptions.h"

#include <cstdint>
#include <cstring>

namespace {

// Each option of the merge: as the command line spells it (up to the "="
// of one that takes a value), the field that says it was given, and for a
// value its field and the largest magnitude it may have.
struct WavOptionName {
  const char* name;
  bool WavOptions::*given;
  double WavOptions::*value;
  double limit;
};

constexpr WavOptionName kWavOptionNames[] = {
    {"--any-pcm", &WavOptions::anyPcm, nullptr, 0.0},
    {"--align", &WavOptions::align, nullptr, 0.0},
    {"--offset=", &WavOptions::offsetGiven, &WavOptions::offset, kWavOffsetMax},
    {"--drift=", &WavOptions::driftGiven, &WavOptions::drift, kWavDriftMax},
};

// Reads `text`, a decimal number ([+-]digits[.digits], 15 digits at most,
// no exponent), into `value`. Its digits make an integer below 10^15 and
// its decimals a power of ten of at most 10^15, both exact in a double,
// so their one division rounds the same everywhere (as a C library's
// strtod, which reads the locale's decimal point, need not). Returns 0 or
// -1.
int wavDecimalRead(const char* text, double* value) {
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = -1;  // digits after the point, once it is met
  for (; *text != '\0'; ++text) {
    if (*text == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (*text < '0' || *text > '9' || ++count > 15) return -1;
    digits = digits * 10 + static_cast<std::uint64_t>(*text - '0');
    if (decimals >= 0) ++decimals;
  }
  if (count == 0 || decimals == 0) return -1;
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  const double magnitude = static_cast<double>(digits) / scale;
  *value = negative ? -magnitude : magnitude;
  return 0;
}

}  // namespace

int wavOptionsRead(int count, const char* const* args, WavOptions* options) {
  *options = WavOptions{};
  for (int i = 0; i < count; ++i) {
    // (The page hands its options over as pointers; none may be missing.)
    if (args[i] == nullptr) return -1;
    const WavOptionName* option = nullptr;
    for (const WavOptionName& known : kWavOptionNames) {
      const std::size_t length = std::strlen(known.name);
      const bool match = known.value == nullptr
                             ? std::strcmp(args[i], known.name) == 0
                             : std::strncmp(args[i], known.name, length) == 0;
      if (match) option = &known;
    }
    // An option given twice is a mistake in the command line, as an
    // unknown one is.
    if (option == nullptr || options->*option->given) return -1;
    options->*option->given = true;
    if (option->value != nullptr) {
      double value = 0.0;
      if (wavDecimalRead(args[i] + std::strlen(option->name), &value) != 0 ||
          value > option->limit || value < -option->limit) {
        return -1;
      }
      options->*option->value = value;
    }
  }
  // What places the shorter input takes every PCM format, as --any-pcm.
  if (options->align || options->offsetGiven || options->driftGiven) {
    options->anyPcm = true;
  }
  return 0;
}
