// What differs between the platforms duvox runs on, behind one small
// interface. Each platform has its own files, and the build picks them:
//   wavPortPosix.cpp     files and names on POSIX systems and in the browser
//   wavPortShiftJis.cpp  the texts converted for a terminal whose locale is
//                        not Shift_JIS: POSIX systems and the browser
//   wavPortTerminal.cpp  the console on a POSIX terminal
//   wavPortPage.cpp      the console in the browser: the page's own
//   wavPortWindows.cpp   everything on Windows
//
// File names: on POSIX a name is the bytes the user gave, passed through
// untouched. On Windows every name inside duvox is UTF-8, made from the
// command line as the user typed it (UTF-16), and turned back into UTF-16
// only by the calls here that reach a file, so no name passes through a
// code page on its way to a file.
#ifndef DUVOX_COMMON_WAVPORT_H_
#define DUVOX_COMMON_WAVPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// On Windows, replaces the arguments with those the user typed, each
// converted from UTF-16 to UTF-8 and split as the C runtime splits the
// command line (no wildcard expansion); the strings live until the process
// ends. Elsewhere leaves them as they are.
void wavArgsGet(int* argc, char*** argv);

// Opens the file `name` for binary reading ("rb"), or returns nullptr. A
// folder is never opened: some systems open one for reading and fail only
// at its first read.
std::FILE* wavFileOpenRead(const char* name);

// Creates the file `name`, or empties it, for binary writing ("wb"), or
// returns nullptr.
std::FILE* wavFileOpenWrite(const char* name);

// Moves the stream to the absolute byte position `pos`, which may lie past
// 2 GiB (and past the end of the file). Returns 0, or -1 if the stream
// cannot be positioned there.
int wavFileSeek(std::FILE* file, std::int64_t pos);

// The stream's absolute byte position, or -1 if it cannot be told.
std::int64_t wavFileTell(std::FILE* file);

// 1 when both names reach one and the same file (the same path, another
// spelling of it, a hard link or a symbolic link), else 0. A name that
// reaches no existing file matches nothing.
int wavFileMatch(const char* name1, const char* name2);

// Closes a stream on every way out of the function that opened it. Streams
// whose close must be checked (the output) are released and closed by hand.
struct WavFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using WavFile = std::unique_ptr<std::FILE, WavFileCloser>;

// ---- the console ----

// The bytes that stand for the name `name` in a text written to a pipe or
// a file: on POSIX the name itself; on Windows the name in the ANSI code
// page, with '?' for each character that code page cannot hold (never a
// look-alike, which could name another file).
std::string wavNameBytes(const char* name);

// True when `stream` is a terminal (POSIX) or a console (Windows).
bool wavStreamIsTerminal(std::FILE* stream);

// The terminal's width in columns, or 0 when it cannot be told.
int wavTerminalColumns(std::FILE* stream);

// False while duvox runs in the background of the terminal behind `stream`
// (POSIX job control: `duvox a b c &` in a shell), where a line drawn in
// place would land in whatever the user does meanwhile. True in the
// terminal's foreground process group, and where the terminal has no
// foreground group that could be another's (it is not duvox's controlling
// terminal; a Windows console; the page).
bool wavTerminalIsForeground(std::FILE* stream);

// Converts `size` bytes of Shift_JIS text into what a terminal shows and
// appends them to `out`. On POSIX that is the character
// set of the user's locale (LC_CTYPE); on Windows it is UTF-8, written as
// UTF-16 by wavTerminalWrite. Returns false, leaving `out` as it was, where
// the terminal takes the Shift_JIS bytes as they are (a Shift_JIS locale)
// or cannot show the text (the C locale, plain ASCII, Latin-1, ...).
bool wavTerminalTextConvert(const char* text, std::size_t size,
                            std::string* out);

// Writes a text made by wavTerminalTextConvert (file names and numbers put
// in as they are) to the terminal behind `stream`. Returns 0 or -1.
int wavTerminalWrite(std::FILE* stream, const std::string& text);

// Where standard error's terminal shows the progress of a merge in a
// display of its own (the page's bar), hands it the progress line as
// wavTerminalTextConvert made it, the bytes read or written and the bytes
// in all, and whether it is the analysis of --align rather than the merge,
// and returns true. A character terminal returns false: the console then
// draws the line in place.
bool wavTerminalProgressShow(const std::string& line, std::uint64_t done,
                             std::uint64_t total, bool analysis);

#endif  // DUVOX_COMMON_WAVPORT_H_
