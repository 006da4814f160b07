// How a console text leaves duvox. Every text comes from wavText.h as
// Shift_JIS bytes; this is the one place that decides what becomes of it:
//
// - To a pipe or a file, the text goes out as exactly those bytes, with
//   each file name as wavNameBytes gives it, so scripts and tests always
//   see the same bytes.
// - To a terminal that shows another character set (a UTF-8 or EUC-JP
//   locale on POSIX; any Windows console), the text's own part is converted
//   for the terminal, and file names and numbers are put in as they are.
//   A terminal that cannot show Japanese, or takes Shift_JIS already, gets
//   the bytes as for a pipe.
// - While a long merge runs with standard error on a terminal, a progress
//   line is drawn there, and erased before any other text is written.
#ifndef DUVOX_COMMON_WAVCONSOLE_H_
#define DUVOX_COMMON_WAVCONSOLE_H_

#include <cstdint>
#include <cstdio>

// gcc and clang check each call's arguments against the format from
// wavText.h, as for printf (mingw-w64's printf is the C99 one).
#if defined(__MINGW32__)
#define WAV_PRINTF_FORMAT(f, a) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define WAV_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define WAV_PRINTF_FORMAT(f, a)
#endif

// Writes one message to `stream` (stdout or stderr) in one write. `format`
// is a text from wavText.h; every %s in it is a file name. The
// conversions %s, %c, %d, %u, %X (with l, ll, flags, width, precision) and
// %f are understood, as printf understands them.
void wavPrint(std::FILE* stream, const char* format, ...)
    WAV_PRINTF_FORMAT(2, 3);

// What a progress line counts: the bytes of samples a merge writes, or
// the bytes of both inputs that --align's analysis reads.
enum class WavProgressKind { kMerge, kAlign };

// The progress of a merge that writes `total` bytes of samples (or of an
// analysis that reads them). Nothing is drawn unless standard error is a
// terminal and the work has run for about a second; then
// wavProgressUpdate redraws one line a few times a second at most.
// wavProgressEnd, and any text written in between, erase it.
void wavProgressStart(std::uint64_t total,
                      WavProgressKind kind = WavProgressKind::kMerge);
void wavProgressUpdate(std::uint64_t done);
void wavProgressEnd();

// Shows a copy's progress for as long as it lives, and erases it on every
// way out of the copy.
class WavProgressScope {
 public:
  explicit WavProgressScope(std::uint64_t total,
                            WavProgressKind kind = WavProgressKind::kMerge) {
    wavProgressStart(total, kind);
  }
  WavProgressScope(const WavProgressScope&) = delete;
  WavProgressScope& operator=(const WavProgressScope&) = delete;
  ~WavProgressScope() { wavProgressEnd(); }
};

#endif  // DUVOX_COMMON_WAVCONSOLE_H_
