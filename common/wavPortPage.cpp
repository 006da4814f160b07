// The console in the browser. The page that runs duvox (in a Worker) is
// its terminal: it shows standard output and standard error as a UTF-8
// terminal would, and the progress of a merge in a bar of its own. The page
// hands in two functions on the module, duvoxConsole(stream, bytes) and
// duvoxProgress(line, done, total, analysis); run without them (the unit tests under
// node), duvox has no terminal and writes its bytes to the streams.
#include <emscripten.h>

#include <string>

#include "common/wavPort.h"

namespace {

// clang-format off
EM_JS(int, wavPageIs, (), {
  return typeof Module["duvoxConsole"] === "function" ? 1 : 0;
});

// The bytes are copied out as they are: a text can hold any byte (a chunk
// identifier's), the page decodes them.
EM_JS(void, wavPageWrite, (int stream, const char* text, std::size_t size), {
  Module["duvoxConsole"](stream, HEAPU8.slice(text, text + size));
});

EM_JS(void, wavPageProgress, (const char* line, std::size_t size, double done,
                              double total, int analysis), {
  if (typeof Module["duvoxProgress"] === "function") {
    Module["duvoxProgress"](HEAPU8.slice(line, line + size), done, total,
                            analysis !== 0);
  }
});
// clang-format on

}  // namespace

bool wavStreamIsTerminal(std::FILE* stream) {
  return (stream == stdout || stream == stderr) && wavPageIs() != 0;
}

// The page wraps lines itself.
int wavTerminalColumns(std::FILE*) { return 0; }

// The page runs one duvox at a time, in front.
bool wavTerminalIsForeground(std::FILE*) { return true; }

int wavTerminalWrite(std::FILE* stream, const std::string& text) {
  wavPageWrite(stream == stderr ? 2 : 1, text.data(), text.size());
  return 0;
}

bool wavTerminalProgressShow(const std::string& line, std::uint64_t done,
                             std::uint64_t total, bool analysis) {
  wavPageProgress(line.data(), line.size(), static_cast<double>(done),
                  static_cast<double>(total), analysis ? 1 : 0);
  return true;
}
