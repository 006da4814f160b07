#!/usr/bin/env bash
# CI leg: the page. Builds the site with Debian's emscripten (preset web),
# runs the unit tests and the fuzz corpus replay as WebAssembly under node
# (wasm32: every size and position must survive a 32-bit platform), then
# drives the page in headless Chromium as a user would and compares it with
# the console tool (tests/web/page_test.py): merges, every error text, names
# beyond ASCII, storage that runs out, a merge of sparse inputs past 2 GiB
# with Chromium's memory watched, and the requests it makes. Leaves a
# screenshot of the page after a merge in build/web/page.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ libgtest-dev libgmock-dev coreutils python3 \
  emscripten chromium chromium-driver python3-selenium fonts-noto-cjk

cmake --preset web
cmake --build --preset web -j2
ctest --preset web -j2

# The console tool the page is compared with.
cmake --preset release
cmake --build --preset release -j2 --target duvox

/usr/bin/python3 tests/web/page_test.py build/web/site build/release/duvox \
  --big --screenshot build/web/page.png
