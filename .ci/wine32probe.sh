#!/usr/bin/env bash
# Usage: bash .ci/wine32probe.sh WINE32 PREFIX
# Can this machine run the 32-bit Windows suite? Runs a tiny 32-bit Windows
# program through WINE32, the 32-bit Wine loader, in the 32-bit prefix
# PREFIX (setting the prefix up on the way), and says in one line what it
# found:
#   exit 0   the program ran: the 32-bit suite can run here;
#   exit 77  this machine's kernel cannot run 32-bit programs at all (some
#            are built without it): the 32-bit suite cannot run here;
#   other    anything else, a broken Wine say: the 32-bit suite must not be
#            skipped for that.
# Which of the first two it is, a static i386 Linux program of three
# instructions tells: it needs no loader and no library, so the only reason
# it cannot start is a kernel that refuses 32-bit code ("Exec format error").
set -uo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: $0 WINE32 PREFIX" >&2
  exit 2
fi
wine32=$1 prefix=$2
dir=build/probe32
rm -rf "$dir"
mkdir -p "$dir"

fail() {
  echo "32-bit probe failed: $*" >&2
  exit 1
}

# The kernel: exit(32) through the 32-bit system call gate.
cat >"$dir/exit32.s" <<'EOF'
  .globl _start
_start:
  movl $1, %eax
  movl $32, %ebx
  int $0x80
EOF
as --32 -o "$dir/exit32.o" "$dir/exit32.s" &&
  ld -m elf_i386 -o "$dir/exit32" "$dir/exit32.o" ||
  fail "cannot build a static i386 program with as --32 and ld -m elf_i386"
# (Started by bash itself: env and execvp would hand a file the kernel
# refuses to /bin/sh.)
(export LC_ALL=C; exec "$dir/exit32") 2>"$dir/exit32.err"
kernel=$?
case $kernel in
  32) kernel32=yes ;;
  126)
    grep -q 'Exec format error' "$dir/exit32.err" ||
      fail "a static i386 program does not start: $(cat "$dir/exit32.err")"
    kernel32=no ;;
  *) fail "a static i386 program that exits with 32 exited with $kernel" ;;
esac

# The Windows program, run the way the suite runs.
cat >"$dir/probe.c" <<'EOF'
#include <stdio.h>
#include <windows.h>
int main(void) {
  printf("a %u-bit Windows program ran under Wine, ANSI code page %u\n",
         (unsigned)(8 * sizeof(void*)), GetACP());
  return 0;
}
EOF
i686-w64-mingw32-gcc-posix -O -o "$dir/probe.exe" "$dir/probe.c" ||
  fail "cannot build a 32-bit Windows program"
WINEPREFIX=$prefix WINEARCH=win32 "$wine32" "$dir/probe.exe" \
  </dev/null >"$dir/out" 2>"$dir/err"
wine=$?

if [ "$kernel32" = yes ]; then
  if [ "$wine" -ne 0 ] || ! grep -q '^a 32-bit Windows program ran' "$dir/out"; then
    cat "$dir/out" "$dir/err" >&2
    fail "$wine32 did not run a 32-bit Windows program (exit $wine)," \
      "though this machine runs 32-bit programs"
  fi
  tr -d '\r' <"$dir/out"
  exit 0
fi

# The kernel runs no 32-bit code. Skip only if WINE32 is what was asked
# for, a 32-bit Linux program (i386 ELF) as its package installed it, and
# it failed to start as the probe did; a missing or broken loader fails
# here as anywhere.
[ -f "$wine32" ] && [ -x "$wine32" ] || fail "$wine32 is not an executable file"
header=$(od -An -tx1 -N20 "$wine32" | tr -d ' \n')
# ELF magic, 32-bit class, little-endian ... e_machine 3 (i386)
[[ $header == 7f454c460101* && ${header:36:4} == 0300 ]] ||
  fail "$wine32 is not an i386 program, so not a 32-bit Wine loader"
if package=$(dpkg -S "$(realpath "$wine32")" 2>/dev/null); then
  package=${package%%[,:] *}
  changed=$(dpkg -V "$package" 2>&1)
  [ -z "$changed" ] || fail "package $package is damaged: $changed"
fi
[ "$wine" -eq 126 ] ||
  fail "$wine32 exited with $wine, though the kernel cannot start it:" \
    "$(cat "$dir/err")"
echo "32-bit Windows suite not run: this machine's kernel cannot run 32-bit" \
  "programs (Exec format error on a static i386 program and on $wine32)"
exit 77
