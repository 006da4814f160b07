#include "common/wavConsole.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/wavPort.h"
#include "common/wavText.h"

namespace {

// A message in both forms it can take while it is put together: the bytes
// for a pipe or a file, and the text for the terminal (given up on as soon
// as a piece cannot be shown there).
struct WavMessage {
  std::string bytes;
  std::string shown;
  bool terminal = false;
};

// A piece of the text itself: Shift_JIS bytes from wavText.h.
void wavTextAdd(WavMessage* m, const char* text, std::size_t size) {
  m->bytes.append(text, size);
  if (m->terminal) {
    m->terminal = wavTerminalTextConvert(text, size, &m->shown);
  }
}

// A number or a chunk identifier: the same bytes in both forms.
void wavValueAdd(WavMessage* m, const std::string& value) {
  m->bytes += value;
  if (m->terminal) m->shown += value;
}

// A file name: a terminal gets it as given; a pipe as the platform writes
// names there.
void wavNameAdd(WavMessage* m, const char* name) {
  m->bytes += wavNameBytes(name);
  if (m->terminal) m->shown += name;
}

// Puts in the value of the one conversion `directive` ("%04X", "%lu", ...)
// from the next argument. The directive is a piece of a format that the
// compiler has checked against the arguments at the call, so its type is
// the argument's type.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
void wavValueFormat(WavMessage* m, const std::string& directive,
                    va_list* args) {
  const char* format = directive.c_str();
  const char conversion = directive.back();
  const std::size_t n = directive.size();
  const int longs = n >= 3 && directive[n - 2] == 'l'
                        ? (n >= 4 && directive[n - 3] == 'l' ? 2 : 1)
                        : 0;
  char value[128] = "";
  switch (conversion) {
    case 'd':
    case 'i':
      if (longs == 2) {
        std::snprintf(value, sizeof value, format, va_arg(*args, long long));
      } else if (longs == 1) {
        std::snprintf(value, sizeof value, format, va_arg(*args, long));
      } else {
        std::snprintf(value, sizeof value, format, va_arg(*args, int));
      }
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (longs == 2) {
        std::snprintf(value, sizeof value, format,
                      va_arg(*args, unsigned long long));
      } else if (longs == 1) {
        std::snprintf(value, sizeof value, format,
                      va_arg(*args, unsigned long));
      } else {
        std::snprintf(value, sizeof value, format, va_arg(*args, unsigned));
      }
      break;
    case 'f':
    case 'e':
    case 'g':
      std::snprintf(value, sizeof value, format, va_arg(*args, double));
      break;
    case 'c':
      // A chunk identifier's byte, whatever it is: one byte, even a zero.
      wavValueAdd(m, std::string(1, static_cast<char>(va_arg(*args, int))));
      return;
    case 's':
      wavNameAdd(m, va_arg(*args, const char*));
      return;
    case '%':
      value[0] = '%';
      value[1] = '\0';
      break;
  }
  wavValueAdd(m, value);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The progress line: what is on the screen and when it was drawn.
struct WavProgress {
  bool active = false;    // a merge runs with standard error on a terminal
  std::size_t width = 0;  // the columns the line covers; 0 when none is shown
  bool handedOver =
      false;  // the terminal shows progress in a display of its own
  std::uint64_t total = 0;
  WavProgressKind kind = WavProgressKind::kMerge;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point drawn;
};

WavProgress gProgress;

// Progress appears once a merge has run this long, and is redrawn at most
// this often.
constexpr std::chrono::milliseconds kWavProgressDelay{1000};
constexpr std::chrono::milliseconds kWavProgressInterval{250};

// Overwrites the line with blanks and leaves the cursor where the line
// began, so the screen is as it was before the line was drawn.
// A line drawn before duvox was sent to the background (Ctrl-Z, then bg)
// is left as it is: the shell has written below it since, and blanks would
// land in what the user types.
void wavProgressErase() {
  if (gProgress.width == 0) return;
  if (wavTerminalIsForeground(stderr)) {
    wavTerminalWrite(stderr, "\r" + std::string(gProgress.width, ' ') + "\r");
  }
  gProgress.width = 0;
}

void wavProgressDraw(std::uint64_t done, double seconds) {
  // In the background of its terminal duvox draws nothing; it may be
  // brought to the foreground later, and draws from then on.
  if (!wavTerminalIsForeground(stderr)) {
    gProgress.width = 0;
    return;
  }
  const double total = static_cast<double>(gProgress.total);
  const unsigned percent =
      gProgress.total == 0
          ? 100u
          : static_cast<unsigned>(static_cast<double>(done) * 100.0 / total);
  char line[128];
  std::snprintf(line, sizeof line,
                gProgress.kind == WavProgressKind::kAlign ? kTextProgressAlign
                                                          : kTextProgress,
                percent, static_cast<double>(done) / 1e6, total / 1e6,
                seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0.0);
  const std::size_t width = std::strlen(line);
  std::string shown;
  if (!wavTerminalTextConvert(line, width, &shown)) shown.assign(line, width);
  if (wavTerminalProgressShow(shown, done, gProgress.total,
                              gProgress.kind == WavProgressKind::kAlign)) {
    gProgress.handedOver = true;
    return;
  }
  // A Shift_JIS character of two bytes takes two columns, in every
  // terminal that shows it, so the bytes count the columns. A line as wide
  // as the terminal would wrap, and could then not be redrawn in place.
  const int columns = wavTerminalColumns(stderr);
  if (width + 1 >= static_cast<std::size_t>(columns > 0 ? columns : 80)) {
    wavProgressErase();
    return;
  }
  std::string text = "\r" + shown;
  // Blanks over what a longer line before left behind.
  if (gProgress.width > width) text.append(gProgress.width - width, ' ');
  wavTerminalWrite(stderr, text);
  if (width > gProgress.width) gProgress.width = width;
}

}  // namespace

void wavPrint(std::FILE* stream, const char* format, ...) {
  WavMessage m;
  m.terminal = wavStreamIsTerminal(stream);
  va_list args;
  va_start(args, format);
  const char* text = format;
  while (*text != '\0') {
    const char* percent = std::strchr(text, '%');
    if (percent == nullptr) {
      wavTextAdd(&m, text, std::strlen(text));
      break;
    }
    if (percent > text)
      wavTextAdd(&m, text, static_cast<std::size_t>(percent - text));
    // A conversion runs to the first letter that is no flag, width,
    // precision or length modifier.
    const char* end = percent + 1;
    while (*end != '\0' && (std::strchr("-+ #0123456789.lhzjt", *end))) ++end;
    if (*end == '\0') break;
    wavValueFormat(&m, std::string(percent, end + 1), &args);
    text = end + 1;
  }
  va_end(args);
  wavProgressErase();
  if (m.terminal) {
    wavTerminalWrite(stream, m.shown);
  } else {
    std::fwrite(m.bytes.data(), 1, m.bytes.size(), stream);
  }
}

void wavProgressStart(std::uint64_t total, WavProgressKind kind) {
  gProgress = WavProgress{};
  gProgress.kind = kind;
  gProgress.active = wavStreamIsTerminal(stderr);
  gProgress.total = total;
  gProgress.start = std::chrono::steady_clock::now();
}

void wavProgressUpdate(std::uint64_t done) {
  if (!gProgress.active) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - gProgress.start < kWavProgressDelay) return;
  // A display of its own (the page's bar) is given the figures as often
  // as a line in place is redrawn.
  if ((gProgress.width > 0 || gProgress.handedOver) &&
      now - gProgress.drawn < kWavProgressInterval) {
    return;
  }
  gProgress.drawn = now;
  wavProgressDraw(done,
                  std::chrono::duration<double>(now - gProgress.start).count());
}

void wavProgressEnd() {
  wavProgressErase();
  gProgress.active = false;
}
