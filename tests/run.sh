#!/usr/bin/env bash
# Builds duvox and runs every test, on a fresh machine too: installs what is
# missing, builds with gcc and with clang (warnings as errors) and runs the
# suite with each (the big-file tests with gcc only).
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ clang libgtest-dev libgmock-dev python3 libc-bin strace
# libsoxr and kissfft as Debian's source packages (cmake/debianSourceFetch.sh).
bash .ci/apt.sh dpkg-dev xz-utils
# crosscheck.any_pcm: the writers and readers it checks duvox against, and
# real recordings (hydrogen-data 7 MB, eiskaltdcpp-sounds 0.2 MB).
bash .ci/apt.sh sox ffmpeg python3-soundfile python3-numpy libsndfile1 \
  sndfile-programs hydrogen-data eiskaltdcpp-sounds
bash .ci/locale.sh C.UTF-8 ja_JP.UTF-8 ja_JP.EUC-JP ja_JP.SJIS
for preset in dev clang; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j2
done
ctest --preset dev -j2
# The files of 2 to 5 GB (label big) once, with gcc: they take two minutes
# and read and write as any other merge; clang's build meets every other
# test.
ctest --preset clang -j2 -LE big
