#!/usr/bin/env bash
# Builds duvox (installing what a fresh machine lacks) and merges the two
# example inputs into build/example-out.wav. On a terminal duvox shows its
# texts in the terminal's character set; into a pipe or a file it writes
# Shift_JIS, shown here converted to UTF-8.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ libgtest-dev libc-bin dpkg-dev xz-utils >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j2 --target duvox >/dev/null
set +e
if [ -t 1 ] && [ -t 2 ]; then
  # A terminal: duvox converts its texts for it itself.
  ./build/release/duvox examples/short.wav examples/long.wav build/example-out.wav
  status=$?
else
  # A pipe or a file gets the Shift_JIS bytes; shown here converted.
  ./build/release/duvox examples/short.wav examples/long.wav build/example-out.wav \
    > build/example.stdout 2> build/example.stderr
  status=$?
  echo "--- standard output (converted from Shift_JIS)"
  iconv -f CP932 -t UTF-8 build/example.stdout
  echo "--- standard error (converted from Shift_JIS)"
  iconv -f CP932 -t UTF-8 build/example.stderr
fi
set -e
echo "--- exit status $status; build/example-out.wav is $(stat -c %s build/example-out.wav) bytes"
exit "$status"
