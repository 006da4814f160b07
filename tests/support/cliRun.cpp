#include "support/cliRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "support/wavBuilder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#ifndef DUVOX_BIN
#error "DUVOX_BIN names the duvox executable under test"
#endif

namespace fs = std::filesystem;

namespace {

// A folder beside the test's own folder for the captured streams, so that
// the test's folder holds only what duvox left there.
fs::path captureFolder(const std::string& dir) {
  const fs::path capture = fsPath(dir).parent_path() /
                           (fsPath(dir).filename().u8string() + ".capture");
  fs::create_directories(capture);
  return capture;
}

#ifdef _WIN32

// Closes a Windows handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// A handle the started program inherits as one of its standard streams.
HANDLE openInheritable(const std::string& name, DWORD access,
                       DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  const HANDLE h = CreateFileW(wideGet(name).c_str(), access,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + name + " for the child");
  }
  return h;
}

// One argument quoted so that the C runtime's command-line parser gives it
// back unchanged as one argv entry.
std::string argQuote(const std::string& s) {
  if (!s.empty() && s.find_first_of(" \t\n\v\"") == std::string::npos) {
    return s;
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only where a quote follows them.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// The tool sits beside the test program (the build puts them in one
// folder), wherever that folder has been copied to.
std::wstring toolPath() {
  std::wstring self(32768, L'\0');
  const DWORD n =
      GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (n == 0 || n >= self.size()) {
    throw std::runtime_error("cannot tell where the test program is");
  }
  self.resize(n);
  return (fs::path(self).parent_path() / fs::path(DUVOX_BIN).filename())
      .wstring();
}

// Windows streams arrive with CR LF for each line feed; the tests compare
// the bytes the tool meant, so every LF must have its CR.
std::string textStreamChecked(const std::string& raw, const char* stream) {
  std::string text;
  if (!textStreamToLf(raw, &text)) {
    ADD_FAILURE() << stream << " has a line feed without CR before it";
    return raw;
  }
  return text;
}

#else

// DUVOX_TEST_WRAPPER, where set, holds words (split at spaces) that go
// before the tool on its command line: the memcheck leg runs every tool
// the tests start under valgrind this way, while the test programs
// themselves run at full speed.
std::vector<std::string> toolWrapperGet() {
  std::vector<std::string> words;
  const char* env = std::getenv("DUVOX_TEST_WRAPPER");
  std::string word;
  for (const char* c = env != nullptr ? env : ""; ; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

#endif

}  // namespace

bool textStreamToLf(const std::string& raw, std::string* text) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) return false;
    out += raw[i];
  }
  *text = std::move(out);
  return true;
}

#ifdef _WIN32

// ExitProcess(-1) leaves 0xFFFFFFFF, which is -1 as an int.
const int kExitFailure = -1;

CliResult cliRun(const std::vector<std::string>& args, const std::string& dir,
                 const std::string& shellSetup) {
  if (!shellSetup.empty()) {
    throw std::invalid_argument("no POSIX shell to run: " + shellSetup);
  }
  const fs::path capture = captureFolder(dir);
  const std::string outPath = (capture / "stdout").u8string();
  const std::string errPath = (capture / "stderr").u8string();
  // The command line is put together in UTF-8 (every character the
  // quoting looks at is ASCII) and handed over as UTF-16, so any name
  // reaches the tool as the test wrote it.
  const std::wstring tool = toolPath();
  std::string command = argQuote(fs::path(tool).u8string());
  for (const std::string& a : args) command += " " + argQuote(a);
  std::wstring wideCommand = wideGet(command);
  const std::wstring wideDir = wideGet(dir);

  DWORD code = 0;
  {
    const Handle in(openInheritable("NUL", GENERIC_READ, OPEN_EXISTING));
    const Handle out(openInheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS));
    const Handle err(openInheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in.get();
    start.hStdOutput = out.get();
    start.hStdError = err.get();
    PROCESS_INFORMATION child{};
    // Wine, busy, now and then fails to start a program at all
    // (ERROR_INTERNAL_ERROR, 1359) and starts it on the next try. Nothing
    // of duvox has run then, so a few more tries hide none of its faults.
    DWORD error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) Sleep(500);
      if (CreateProcessW(tool.c_str(), wideCommand.data(), nullptr, nullptr,
                         TRUE, 0, nullptr, wideDir.c_str(), &start, &child)) {
        error = 0;
        break;
      }
      error = GetLastError();
    }
    if (error != 0) {
      throw std::runtime_error("cannot start " + command + " (error " +
                               std::to_string(error) + ")");
    }
    const Handle process(child.hProcess);
    const Handle thread(child.hThread);
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.get(), &code)) {
      throw std::runtime_error("duvox did not exit normally: " + command);
    }
  }
  CliResult result;
  result.status = static_cast<int>(code);
  result.out = textStreamChecked(fileRead(outPath), "standard output");
  result.err = textStreamChecked(fileRead(errPath), "standard error");
  fs::remove_all(capture);
  return result;
}

std::string sjis(const std::string& utf8) {
  if (utf8.empty()) return "";
  const std::wstring wide = wideGet(utf8);
  const int wideSize = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  const int outSize =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                          nullptr, 0, nullptr, &lossy);
  if (outSize <= 0 || lossy) {
    throw std::runtime_error("cannot convert to CP932: " + utf8);
  }
  std::string out(static_cast<std::size_t>(outSize), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                      out.data(), outSize, nullptr, &lossy);
  return out;
}

#else

const int kExitFailure = 255;

CliResult cliRun(const std::vector<std::string>& args, const std::string& dir,
                 const std::string& shellSetup) {
  const fs::path capture = captureFolder(dir);
  const std::string outPath = (capture / "stdout").u8string();
  const std::string errPath = (capture / "stderr").u8string();
  std::string command = "cd " + shellQuote(dir) + " && ";
  if (!shellSetup.empty()) command += shellSetup + "; ";
  command += "exec ";
  const std::vector<std::string> wrapper = toolWrapperGet();
  for (const std::string& word : wrapper) command += shellQuote(word) + " ";
  command += shellQuote(DUVOX_BIN);
  for (const std::string& a : args) command += " " + shellQuote(a);
  command +=
      " </dev/null >" + shellQuote(outPath) + " 2>" + shellQuote(errPath);
  const int raw = std::system(command.c_str());
  if (raw == -1 || !WIFEXITED(raw)) {
    throw std::runtime_error("duvox did not exit normally: " + command);
  }
  CliResult result;
  result.status = WEXITSTATUS(raw);
  result.out = fileRead(outPath);
  result.err = fileRead(errPath);
  fs::remove_all(capture);
  return result;
}

std::string iconvTo(const std::string& charset, const std::string& utf8) {
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv has no " + charset);
  }
  std::string in = utf8;
  std::string out(in.size() * 2 + 16, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
    throw std::runtime_error("cannot convert to " + charset + ": " + utf8);
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::string sjis(const std::string& utf8) {
  // The C library of WebAssembly builds (musl) knows no CP932, only
  // Shift_JIS, which has every character the texts use.
  static const std::string charset = [] {
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "SHIFT_JIS";
    iconv_close(cd);
    return "CP932";
  }();
  return iconvTo(charset, utf8);
}

namespace {

// A pseudo-terminal whose far end the tool gets as a standard stream: raw,
// so the bytes read here are the bytes the tool wrote.
struct Pty {
  int master = -1;
  int slave = -1;
};

Pty ptyOpen() {
  Pty p;
  struct winsize size {};
  size.ws_row = 40;
  size.ws_col = 100;
  if (openpty(&p.master, &p.slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  struct termios mode;
  tcgetattr(p.slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(p.slave, TCSANOW, &mode);
  return p;
}

}  // namespace

CliResult cliRunTerminal(const std::vector<std::string>& args,
                         const std::string& dir, const std::string& lang,
                         CliStream out, CliStream err,
                         const std::vector<std::string>& wrapper, CliJob job) {
  const fs::path capture = captureFolder(dir);
  const std::string outPath = (capture / "stdout").string();
  const std::string errPath = (capture / "stderr").string();
  Pty outPty;
  Pty errPty;
  if (out == CliStream::kTerminal) outPty = ptyOpen();
  if (err == CliStream::kTerminal) errPty = ptyOpen();
  // A wrapper of the test's own (strace) runs the tool as it is.
  std::vector<std::string> argvStrings =
      wrapper.empty() ? toolWrapperGet() : wrapper;
  argvStrings.push_back(DUVOX_BIN);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    // Only async-signal-safe calls from here on, then exec.
    const int in = open("/dev/null", O_RDONLY);
    const int outFd =
        out == CliStream::kTerminal
            ? outPty.slave
            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd =
        err == CliStream::kTerminal
            ? errPty.slave
            : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || errFd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANGUAGE");
    setenv("LANG", lang.c_str(), 1);
    if (job != CliJob::kOutside) {
      // A session of its own whose controlling terminal is that terminal;
      // its process group is the terminal's foreground group.
      const int tty = err == CliStream::kTerminal ? 2 : 1;
      if (setsid() < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
    }
    if (job == CliJob::kBackground) {
      // This process stays in front, as a shell does, and waits for the
      // tool, which runs in a process group of its own.
      const pid_t tool = fork();
      if (tool < 0) _exit(126);
      if (tool > 0) {
        int raw = 0;
        while (waitpid(tool, &raw, 0) < 0) {
          if (errno != EINTR) _exit(126);
        }
        _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 126);
      }
      if (setpgid(0, 0) != 0) _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (outPty.slave >= 0) close(outPty.slave);
  if (errPty.slave >= 0) close(errPty.slave);
  // Read both terminals until the tool has closed them (EIO or end).
  std::string got[2];
  int fds[2] = {outPty.master, errPty.master};
  for (;;) {
    struct pollfd watch[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) {
        watch[count] = {fds[i], POLLIN, 0};
        which[count++] = i;
      }
    }
    if (count == 0) break;
    if (poll(watch, static_cast<nfds_t>(count), 60000) <= 0) break;
    for (int k = 0; k < count; ++k) {
      if (watch[k].revents == 0) continue;
      char block[4096];
      const ssize_t n = read(watch[k].fd, block, sizeof block);
      if (n > 0) {
        got[which[k]].append(block, static_cast<std::size_t>(n));
      } else {
        close(fds[which[k]]);
        fds[which[k]] = -1;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  int raw = 0;
  if (waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) {
    throw std::runtime_error("duvox did not exit normally");
  }
  CliResult result;
  result.status = WEXITSTATUS(raw);
  result.out = out == CliStream::kTerminal ? got[0] : fileRead(outPath);
  result.err = err == CliStream::kTerminal ? got[1] : fileRead(errPath);
  fs::remove_all(capture);
  return result;
}

#endif
