#include "fuzz/fuzzFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/wavPort.h"

#ifdef _WIN32
// mingw-w64's C library has the POSIX descriptor calls; only the null
// device has another name. No sanitizer runs there.
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
// Present when a sanitizer is linked in; lets its reports bypass fd 2.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
#endif

namespace {

// The console as it was at the first run, and the null device.
struct Fds {
  int out = -1;
  int err = -1;
  int null = -1;
};

const Fds& fds() {
  static const Fds saved = [] {
    Fds f;
    f.out = dup(STDOUT_FILENO);
    f.err = dup(STDERR_FILENO);
    f.null = open(kNullDevice, O_WRONLY);
#ifdef __EMSCRIPTEN__
    // WebAssembly under node cannot duplicate the standard streams: there
    // the texts are left on the console.
    if (f.out < 0 || f.err < 0) f = Fds{};
#else
    if (f.out < 0 || f.err < 0 || f.null < 0) std::abort();
#endif
#ifndef _WIN32
    if (__sanitizer_set_report_fd != nullptr) {
      __sanitizer_set_report_fd(
          reinterpret_cast<void*>(static_cast<std::intptr_t>(f.err)));
    }
#endif
    return f;
  }();
  return saved;
}

}  // namespace

std::string fuzzPath(const char* name) {
  // Removed when the process exits normally; after a crash they stay,
  // next to the fuzzer's copy of the input that caused it.
  static std::vector<std::string> paths;
  if (paths.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& p : paths) {
        std::filesystem::remove(std::filesystem::u8path(p), ignored);
      }
    });
  }
  paths.push_back((std::filesystem::temp_directory_path() /
                   ("duvox-fuzz-" + std::to_string(getpid()) + "-" + name))
                      .u8string());
  return paths.back();
}

void fuzzFileWrite(const std::string& path, const std::uint8_t* data,
                   std::size_t size) {
  // Named as the tool names files (UTF-8 on Windows), so the tool reads
  // back the very file written here.
  std::FILE* file = wavFileOpenWrite(path.c_str());
  if (file == nullptr) std::abort();
  const bool written = size == 0 || std::fwrite(data, size, 1, file) == 1;
  if (std::fclose(file) != 0 || !written) std::abort();
}

// The fuzzer prints its progress and findings to the same fd 2 the tool
// writes to, so the console is restored after each run rather than left
// leading to the null device.
FuzzQuiet::FuzzQuiet() {
  const Fds& f = fds();
  if (f.null < 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(f.null, STDOUT_FILENO);
  dup2(f.null, STDERR_FILENO);
}

FuzzQuiet::~FuzzQuiet() {
  const Fds& f = fds();
  if (f.null < 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(f.out, STDOUT_FILENO);
  dup2(f.err, STDERR_FILENO);
}
