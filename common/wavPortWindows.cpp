// The platform layer on Windows: names in UTF-16 at the system calls,
// 64-bit positions, file identity by volume and index, and the console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/wavPort.h"

namespace {

// UTF-16 to UTF-8 and back, done here rather than by the system so that
// every name survives the round trip exactly: Windows allows a lone
// surrogate in a file name, and it is kept as the three bytes that would
// encode it (the system's converters would put U+FFFD there and reach
// another file).
std::string wavUtf8Get(const wchar_t* wide) {
  std::string out;
  for (std::size_t i = 0; wide[i] != L'\0'; ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(wide[i]);
    const std::uint32_t next = static_cast<std::uint16_t>(wide[i + 1]);
    if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The code point that starts at text[*i], moving *i past it. A byte that
// starts no well-formed sequence stands for U+FFFD.
std::uint32_t wavCodePointGet(const std::string& text, std::size_t* i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byte(*i);
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
  if (length == 0 || *i + length > text.size()) {
    ++*i;
    return 0xFFFD;
  }
  std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(*i + k) & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    c = c << 6 | (byte(*i + k) & 0x3F);
  }
  *i += length;
  return c;
}

void wavWideAppend(std::uint32_t c, std::wstring* out) {
  if (c >= 0x10000) {
    *out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    *out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    *out += static_cast<wchar_t>(c);
  }
}

std::wstring wavWideGet(const std::string& utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    wavWideAppend(wavCodePointGet(utf8, &i), &out);
  }
  return out;
}

// Full paths from this length on get the "\\?\" prefix, which lifts the
// old 260-character limit (MAX_PATH) where the system still applies it;
// shorter names go to the system exactly as given.
constexpr std::size_t kWavShortPathMax = 248;

// The name as the wide file calls take it.
std::wstring wavPathGet(const char* name) {
  const std::wstring wide = wavWideGet(name);
  // "\\?\" and "\\.\" names are taken literally already.
  if (wide.empty() || wide.compare(0, 4, L"\\\\?\\") == 0 ||
      wide.compare(0, 4, L"\\\\.\\") == 0) {
    return wide;
  }
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (n == 0 || n >= need) return wide;
  full.resize(n);
  if (full.size() < kWavShortPathMax) return wide;
  // A "\\?\" name is not normalised any more: it must be the full path,
  // with "\" only and no "." or ".." (GetFullPathNameW has seen to that).
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

HANDLE wavStreamHandle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// The C runtime's own splitting of the command line, in UTF-16; exported by
// msvcrt.dll but not declared by its headers.
struct WavStartupInfo {
  int newMode;
};
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(
    int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
    WavStartupInfo* startup);

}  // namespace

void wavArgsGet(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** env = nullptr;
  WavStartupInfo startup{0};
  if (__wgetmainargs(&count, &wide, &env, 0, &startup) != 0 || !wide) return;
  args.clear();
  for (int i = 0; i < count; ++i) args.push_back(wavUtf8Get(wide[i]));
  pointers.clear();
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}

// _wfopen refuses a folder here.
std::FILE* wavFileOpenRead(const char* name) {
  return _wfopen(wavPathGet(name).c_str(), L"rb");
}

std::FILE* wavFileOpenWrite(const char* name) {
  return _wfopen(wavPathGet(name).c_str(), L"wb");
}

// The C library's long is 32 bits here; the 64-bit calls reach past 2 GiB.
int wavFileSeek(std::FILE* file, std::int64_t pos) {
  return _fseeki64(file, pos, SEEK_SET) == 0 ? 0 : -1;
}

std::int64_t wavFileTell(std::FILE* file) { return _ftelli64(file); }

namespace {

// The volume and file index of the file `name` reaches, through any links,
// by the same wide name the file calls use.
bool wavFileIdGet(const char* name, BY_HANDLE_FILE_INFORMATION* id) {
  const HANDLE file =
      CreateFileW(wavPathGet(name).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, id) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

int wavFileMatch(const char* name1, const char* name2) {
  BY_HANDLE_FILE_INFORMATION id1;
  BY_HANDLE_FILE_INFORMATION id2;
  if (!wavFileIdGet(name1, &id1) || !wavFileIdGet(name2, &id2)) return 0;
  return id1.dwVolumeSerialNumber == id2.dwVolumeSerialNumber &&
                 id1.nFileIndexHigh == id2.nFileIndexHigh &&
                 id1.nFileIndexLow == id2.nFileIndexLow
             ? 1
             : 0;
}

std::string wavNameBytes(const char* name) {
  const std::string utf8 = name;
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint32_t c = wavCodePointGet(utf8, &i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // One character at a time, so each that the code page lacks is one
    // '?'. A character counts as held only if it comes back unchanged.
    std::wstring wide;
    wavWideAppend(c, &wide);
    const int wideSize = static_cast<int>(wide.size());
    char bytes[8];
    BOOL lossy = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                            bytes, sizeof bytes, nullptr, &lossy);
    wchar_t back[4];
    const int m = n > 0 && !lossy
                      ? MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes,
                                            n, back, 4)
                      : 0;
    if (m == wideSize &&
        std::wstring(back, static_cast<std::size_t>(m)) == wide) {
      out.append(bytes, static_cast<std::size_t>(n));
    } else {
      out += '?';
    }
  }
  return out;
}

bool wavStreamIsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(wavStreamHandle(stream), &mode) != 0;
}

int wavTerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(wavStreamHandle(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// A console has no background jobs.
bool wavTerminalIsForeground(std::FILE*) { return true; }

// A console shows every character whatever its code page when it is given
// UTF-16, so the text is taken from code page 932 to Unicode here.
bool wavTerminalTextConvert(const char* text, std::size_t size,
                            std::string* out) {
  if (size == 0) return true;
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text,
                                    static_cast<int>(size), nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text, static_cast<int>(size),
                      wide.data(), n);
  *out += wavUtf8Get(wide.c_str());
  return true;
}

int wavTerminalWrite(std::FILE* stream, const std::string& text) {
  std::fflush(stream);
  const std::wstring wide = wavWideGet(text);
  const HANDLE console = wavStreamHandle(stream);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) ||
        written == 0) {
      return -1;
    }
    done += written;
  }
  return 0;
}

// A console draws the progress line in place.
bool wavTerminalProgressShow(const std::string&, std::uint64_t, std::uint64_t,
                             bool) {
  return false;
}
