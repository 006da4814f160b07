#!/usr/bin/env bash
# CI leg: the page. Builds the site with Debian's emscripten (preset web),
# runs the unit tests and the fuzz corpus replay as WebAssembly under node
# (wasm32: every size and position must survive a 32-bit platform) and
# duvox on the page's file system under node (tests/web/pagefs_test.mjs),
# then drives the page in three browser engines as a user would and compares it
# with the console tool (tests/web/page_test.py): merges, every error text,
# names beyond ASCII, a chunk header across 64 KiB, a 300 MB merge, storage
# that runs out (Chromium), a merge of sparse inputs past 2 GiB with the
# browser's memory watched (Chromium, Firefox), the requests it makes
# (Chromium), the page's runs (tests/web/run_cases.py), the picture's
# envelope against libsndfile's reading of the download and its labels'
# size on a phone (tests/web/picture_cases.py) and the page installed and
# offline, a new release over the old
# (tests/web/offline_cases.py, which runs cmake -P). Chromium and
# WebKitGTK are driven by Selenium, Firefox ESR by npm's puppeteer-core over
# WebDriver BiDi (installed under build/, the browsers are Debian's). Leaves
# a screenshot of the page after a merge per engine in
# build/web/page-ENGINE.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ libgtest-dev libgmock-dev coreutils python3 \
  emscripten chromium chromium-driver python3-selenium python3-soundfile python3-numpy fonts-noto-cjk \
  firefox-esr webkit2gtk-driver xvfb

cmake --preset web
cmake --build --preset web -j2
ctest --preset web -j2

# The console tool the page is compared with.
cmake --preset release
cmake --build --preset release -j2 --target duvox

# duvox on the page's own file system under node, windows forced small,
# every reading way and sink, against the console tool (the fuzz corpus
# from ctest's seeds above).
node tests/web/pagefs_test.mjs build/web/web/duvox_pagefs.js build/release/duvox \
  build/web/fuzz/seeds fuzz/regress

# puppeteer-core and axe-core, as locked, from the npm registry only: no
# browser of their own. Node and npm come with the machine.
command -v npm >/dev/null || { echo "web.sh: npm is missing" >&2; exit 1; }
npm_dir=build/web/npm
mkdir -p "$npm_dir"
cp tests/web/package.json tests/web/package-lock.json "$npm_dir"/
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$npm_dir" --no-audit --no-fund
export DUVOX_NODE_MODULES="$PWD/$npm_dir/node_modules"

echo "engines: $(/usr/bin/chromium --version 2>/dev/null);" \
  "$(/usr/bin/firefox-esr --version 2>/dev/null);" \
  "WebKitGTK $(dpkg-query -W -f '${Version}' webkit2gtk-driver)"

status=0
# $1: the engine, then page_test.py's options. The test's lines go to
# build/web/page-ENGINE.log, shown when it ends.
page() {
  local engine=$1 start=$SECONDS rc=0
  shift
  /usr/bin/python3 tests/web/page_test.py build/web/site build/release/duvox \
    --engine "$engine" --screenshot "build/web/page-$engine.png" "$@" \
    >"build/web/page-$engine.log" 2>&1 || rc=1
  echo "--- page test: $engine"
  cat "build/web/page-$engine.log"
  echo "--- page test: $engine took $((SECONDS - start)) s"
  return $rc
}
# The whole table in Chromium and Firefox; in WebKitGTK the cases where
# engines differ (page_test.py's ENGINE_DIFFERENCES: reading, storage, the
# Workers, the player, layout, the service worker), merging by itself too.
# (Firefox with only those cases twice saw some of the page's files arrive
# empty, their integrity checks failed, and an offline case fetch a file
# twice: it runs the whole table until that is understood.)
page chromium --big --medium || status=1
page firefox --big --medium || status=1
page webkit --medium --differences || status=1

# Every kind of output --any-pcm writes, through each engine's
# decodeAudioData (tests/web/decode_check.py).
for engine in chromium firefox webkit; do
  /usr/bin/python3 tests/web/decode_check.py build/release/duvox --engine "$engine" || status=1
done
exit $status
