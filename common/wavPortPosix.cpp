// Files and names on POSIX systems, and in the browser, whose C library is
// a POSIX one: names are bytes, passed through untouched; positions are
// 64-bit; file identity is the device and inode. (The texts' conversion
// for a terminal is in wavPortShiftJis.cpp.)
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/wavPort.h"

void wavArgsGet(int*, char***) {}

std::FILE* wavFileOpenRead(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  struct stat status;
  if (file && fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::FILE* wavFileOpenWrite(const char* name) { return std::fopen(name, "wb"); }

// The build defines _FILE_OFFSET_BITS=64, so off_t is 64 bits everywhere.
int wavFileSeek(std::FILE* file, std::int64_t pos) {
  if (pos < 0) return -1;
  return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0 ? 0 : -1;
}

std::int64_t wavFileTell(std::FILE* file) {
  return static_cast<std::int64_t>(ftello(file));
}

int wavFileMatch(const char* name1, const char* name2) {
  // equivalent() compares the files themselves (device and inode), so
  // relative spellings and links all resolve; a missing file is an error,
  // not a match.
  std::error_code error;
  const bool same = std::filesystem::equivalent(
      std::filesystem::path(name1), std::filesystem::path(name2), error);
  return !error && same ? 1 : 0;
}

std::string wavNameBytes(const char* name) { return name; }
