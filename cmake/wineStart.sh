#!/bin/sh
# The emulator the Windows builds' tests run through:
#
#   sh cmake/wineStart.sh WINE PROGRAM.exe [ARG...]
#
# runs PROGRAM.exe under the Wine loader WINE and exits with its status.
# Wine, busy, now and then fails to start a program at all: it exits at
# once with a failure and without a byte of output, and starts the program
# on the next try. A test program that ran has written something
# (GoogleTest always does), so only that silent failure is tried again,
# twice at the most, and no failure of a program that ran is ever hidden.
# The program's output is passed on once it has ended (standard output,
# then standard error): the tests are short.
wine=$1
shift
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
try=1
notes=
while :; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -ge 3 ]; then
    break
  fi
  notes="${notes}wineStart.sh: Wine exited with $status and no output, try $try: trying again
"
  try=$((try + 1))
  sleep 1
done
cat "$out"
printf '%s' "$notes" >&2
cat "$err" >&2
exit "$status"
