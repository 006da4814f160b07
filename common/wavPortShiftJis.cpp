// The texts are Shift_JIS bytes; a terminal (POSIX, or the page's) whose
// locale is another character set gets them converted with iconv, once
// the character set is known. Shared by the POSIX console and the page.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <string>

#include "common/wavPort.h"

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
