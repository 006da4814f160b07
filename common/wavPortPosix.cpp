// The platform layer on POSIX systems, and in the browser, whose C library
// is a POSIX one: names are bytes, passed through untouched; positions are
// 64-bit; file identity is the device and inode; texts are converted for
// a terminal with iconv.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <cctype>
#include <clocale>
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

namespace {

// The character set of the user's locale, as LC_CTYPE from the environment
// names it ("" when no such locale is installed). The process's own locale
// is put back as it was: nothing else in duvox depends on it.
std::string wavLocaleCodesetGet() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

// The names glibc and others give Shift_JIS and its Windows form.
bool wavShiftJisIs(const std::string& codeset) {
  std::string key;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return key == "SHIFTJIS" || key == "SJIS" || key == "CP932" ||
         key == "WINDOWS31J" || key == "MSKANJI" || key == "CSSHIFTJIS" ||
         key == "IBM943";
}

// From the texts' Shift_JIS to the locale's character set; opened once.
iconv_t wavConverterGet() {
  static const iconv_t converter = [] {
    const std::string codeset = wavLocaleCodesetGet();
    if (codeset.empty() || wavShiftJisIs(codeset)) {
      return reinterpret_cast<iconv_t>(-1);
    }
    // glibc knows the texts' set as CP932; a C library that does not (the
    // browser's) knows it as Shift_JIS, which holds every character the
    // texts use.
    const iconv_t cp932 = iconv_open(codeset.c_str(), "CP932");
    if (cp932 != reinterpret_cast<iconv_t>(-1)) return cp932;
    return iconv_open(codeset.c_str(), "SHIFT_JIS");
  }();
  return converter;
}

}  // namespace

bool wavTerminalTextConvert(const char* text, std::size_t size,
                            std::string* out) {
  const iconv_t converter = wavConverterGet();
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string in(text, size);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  std::string converted;
  char block[256];
  while (inLeft > 0) {
    char* outPtr = block;
    std::size_t outLeft = sizeof block;
    const std::size_t done =
        iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    converted.append(block, sizeof block - outLeft);
    // A character the locale's set lacks (EILSEQ), or half a character
    // (EINVAL): the terminal cannot show this text.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  *out += converted;
  return true;
}
