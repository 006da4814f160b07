#!/usr/bin/env bash
# CI leg: the Windows builds. Cross-builds duvox and its tests for 32-bit
# (the home target) and 64-bit Windows with mingw-w64, statically linked and
# warnings as errors; checks that each .exe is a console program of the
# right kind that needs no DLL beyond Windows' own; and runs the whole
# Windows suite (unit, black-box and big-file tests, the corpus replay, and
# the comparison with the Linux tool, byte for byte) on each build, as on a
# Japanese system (ANSI code page 932), each in a Wine prefix of its own:
# the 64-bit build under wine64, the 32-bit one under the 32-bit Wine in a
# 32-bit prefix. Where the kernel cannot run 32-bit programs at all (a probe
# running a tiny 32-bit program tells) the leg says so and runs the 64-bit
# suite only; anywhere else a 32-bit failure fails the leg.
set -euo pipefail
cd "$(dirname "$0")/.."

# The 32-bit Wine is an i386 package: with the architecture new, apt.sh
# must fetch the package lists again.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  rm -f build/.apt-updated
fi
bash .ci/apt.sh cmake make g++ binutils python3 dpkg-dev xz-utils \
  libgtest-dev libgmock-dev googletest \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 wine32:i386
bash .ci/locale.sh ja_JP.UTF-8

# Wine takes its ANSI code page from the locale: every Wine run here has
# LANG=ja_JP.UTF-8, for 932 as on a Japanese system (the Windows test
# presets set it too, and a unit test checks that the programs see 932),
# with no LC_ALL to override it. The compilers and binutils keep the
# caller's language. Wine quiet, and no offer to install Mono or Gecko.
unset LC_ALL
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
jp=ja_JP.UTF-8
# The prefixes the test presets name.
prefix64=$PWD/build/wineprefix
prefix32=$PWD/build/wineprefix32

# Each build's tests run under the Wine CMake finds for it (found afresh:
# an older build folder may hold another).
for preset in win32 win64; do
  cmake --preset "$preset" -U DUVOX_WINE
done
emulator() { sed -n 's/^DUVOX_WINE:FILEPATH=//p' "build/$1/CMakeCache.txt"; }
wine64=$(emulator win64)
wine32=$(emulator win32)
[ -x "$wine64" ] || { echo "no Wine for the 64-bit build: '$wine64'"; exit 1; }
wineserver=$(dirname "$wine64")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine64")/wineserver
stop_wine() {
  local p
  for p in "$prefix64" "$prefix32"; do
    if [ -d "$p" ]; then WINEPREFIX=$p "$wineserver" -k >/dev/null 2>&1 || true; fi
  done
}
trap stop_wine EXIT
# $1: a prefix that is set up, $2: its Wine, $3: its WINEARCH. Keeps one
# server up for the prefix until the leg ends, so that Wine's services
# start once, here, rather than with each test program. (Debian's server
# ends with its last program, and the services with it; a new start can
# race with that end, "recvmsg: Connection reset by peer"; and services
# started by a test program hold its output open, where CTest waits for
# them: 20 s for one test.)
keep_wineserver() {
  WINEPREFIX=$1 "$wineserver" -w
  WINEPREFIX=$1 "$wineserver" -p </dev/null >/dev/null 2>&1
  WINEPREFIX=$1 WINEARCH=$3 LANG=$jp "$2" cmd /c exit 0 \
    </dev/null >>build/wineboot.log 2>&1
}

# Setting up the 64-bit prefix takes a while: let it happen during the
# builds.
start=$SECONDS
mkdir -p build
WINEPREFIX=$prefix64 LANG=$jp "$wine64" wineboot -i </dev/null >build/wineboot.log 2>&1 &
wineboot=$!

# Can the 32-bit suite run here? The probe says so in one line (exit 0),
# or that the kernel cannot run 32-bit programs (exit 77); anything else is
# a failure. It sets up the 32-bit prefix on the way.
probe=0
probe_line=$(LANG=$jp bash .ci/wine32probe.sh "$wine32" "$prefix32") || probe=$?
case $probe in
  0 | 77) echo "32-bit probe ($((SECONDS - start)) s): $probe_line" ;;
  *) echo "32-bit probe: the 32-bit Windows suite cannot run, see above"; exit 1 ;;
esac

for preset in win32 win64; do
  cmake --build --preset "$preset" -j2
done

# $1: the cross objdump, $2: the expected file format, then the programs.
check_exe() {
  local objdump=$1 format=$2 exe headers dlls
  shift 2
  for exe in "$@"; do
    headers=$("$objdump" -f -p "$exe")
    grep -q "file format $format\$" <<<"$headers" ||
      { echo "$exe: not $format"; return 1; }
    grep -q '^Subsystem.*(Windows CUI)' <<<"$headers" ||
      { echo "$exe: not a console program"; return 1; }
    dlls=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort -u)
    if grep -qviE '^(kernel32|msvcrt|advapi32|user32|shell32|ws2_32)\.dll$' <<<"$dlls"; then
      echo "$exe needs more than Windows' own DLLs:" $dlls
      return 1
    fi
    echo "$exe: $format console program, needs only:" $dlls
  done
}
check_exe i686-w64-mingw32-objdump pei-i386 build/win32/*.exe build/win32/fuzz/*.exe
check_exe x86_64-w64-mingw32-objdump pei-x86-64 build/win64/*.exe build/win64/fuzz/*.exe

# $1: the test preset of the build, $2: the one of the comparison.
windows_suite() {
  LANG=$jp ctest --preset "$1" -j2
  cmake --preset "$2"
  cmake --build --preset "$2" -j2
  LANG=$jp ctest --preset "$2"
}

wait "$wineboot" || { cat build/wineboot.log; exit 1; }
keep_wineserver "$prefix64" "$wine64" win64
echo "64-bit Wine prefix ready after $((SECONDS - start)) s"
start=$SECONDS
windows_suite win64 wincheck
echo "64-bit Windows suite passed in $((SECONDS - start)) s"

if [ "$probe" -eq 77 ]; then
  echo "$probe_line"
  exit 0
fi
start=$SECONDS
keep_wineserver "$prefix32" "$wine32" win32
windows_suite win32 wincheck32
echo "32-bit Windows suite passed in $((SECONDS - start)) s"
