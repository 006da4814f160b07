// The console on a POSIX terminal: is a stream one, how wide is it, and
// writing to it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "common/wavPort.h"

bool wavStreamIsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

int wavTerminalColumns(std::FILE* stream) {
  struct winsize size {};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool wavTerminalIsForeground(std::FILE* stream) {
  // tcgetpgrp fails (ENOTTY) on a terminal that is not the process's
  // controlling terminal: no job of a shell of that terminal, so none
  // that could be in the background.
  const pid_t group = tcgetpgrp(fileno(stream));
  return group == -1 || group == getpgrp();
}

int wavTerminalWrite(std::FILE* stream, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0
                                                                         : -1;
}

// A terminal gets the progress line drawn in place.
bool wavTerminalProgressShow(const std::string&, std::uint64_t, std::uint64_t,
                             bool) {
  return false;
}
