#!/usr/bin/env bash
# Usage: bash .ci/build-packages.sh
# Builds every package of the source tree this script lies in, from scratch,
# into build/packages, and writes build/packages/SHA256SUMS (the SHA-256 of
# every file there, as `sha256sum -c` reads it).
#
# The packages are reproducible: the same commit gives the same bytes in any
# folder, at any time, under any umask or time zone, on a Debian 12 machine
# with the same packages installed. Their time stamps are SOURCE_DATE_EPOCH,
# or where it is not set the time of the last commit (cmake/packageEpoch.cmake).
# .ci/package.sh runs this twice and compares; a user rebuilds a release with
# it and checks the result against the release's SHA256SUMS.
#
# A new package belongs here: whatever this script leaves in build/packages
# is summed, and compared by .ci/package.sh. A .zip or .tar.gz made by other
# means than cpack is made reproducible with
#   python3 cmake/normalise_archive.py "$SOURCE_DATE_EPOCH" FILE
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ python3 git dpkg-dev xz-utils \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 emscripten

out=build/packages
rm -rf "$out" build/package build/package-win32 build/package-win64 build/package-web
mkdir -p "$out"

# Every time stamp in the packages; cpack takes it from here too.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || {
    echo "build-packages: git cannot tell the last commit; set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
  from="the last commit, $(git log -1 --format=%h)"
else
  from="SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH
echo "packages dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC') ($from)"

for preset in package package-win32 package-win64 package-web; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j2
  (cd "build/$preset" && cpack -B "$PWD/../packages")
done
# cpack's staging folders are no package.
rm -rf "$out/_CPack_Packages"

(cd "$out" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -r -d '\n' sha256sum -- >SHA256SUMS)
echo "packages in $out:"
cat "$out/SHA256SUMS"
