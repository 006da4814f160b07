#!/usr/bin/env bash
# Usage: bench/web.sh [SIZE]          (default 1G: the longer input's data)
#
# Times the page's merge in headless Chromium against the browser's floor
# (both inputs read with File.stream(), the output's size written to the
# origin-private file system), alternating, and prints medians, the
# page/floor ratio, the console tool's time on the same inputs and the
# memory of Chromium's processes. See bench/web.py.
#
# Environment:
#   RUNS=N          timed runs of each (default 3)
#   SIZE=S          the size when none is given (e.g. SIZE=8M for a smoke run)
#   COMPARE=dir     another built site, timed in the same rounds
#   PROFILE=1       also where the page's Worker spends its time
#   BENCH_TMP=dir   where the scratch folder goes (default $TMPDIR or /tmp);
#                   it needs about 4.6 times the size free: the inputs
#                   (1.6), the page's, the floor's and the console tool's
#                   outputs (one each; one more with COMPARE)
#   NOBUILD=1       use build/web/site and build/release/duvox as they are
#
# Builds the site (cmake --preset web) and the console tool (cmake --preset
# release) first. A benchmark, not a test: nothing here runs under CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash .ci/apt.sh emscripten chromium chromium-driver python3-selenium

if [ -z "${NOBUILD:-}" ]; then
  { cmake --preset web && cmake --build --preset web -j2; } >/dev/null
  { cmake --preset release && cmake --build --preset release --target duvox; } >/dev/null
fi

scratch="$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/duvox-webbench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT INT TERM

extra=()
[ -n "${COMPARE:-}" ] && extra+=(--compare "$COMPARE")
[ -n "${PROFILE:-}" ] && extra+=(--profile)
# Debian's Python, where python3-selenium lives.
/usr/bin/python3 "$root/bench/web.py" --site "$root/build/web/site" \
  --duvox "$root/build/release/duvox" --dir "$scratch" \
  --runs "${RUNS:-3}" "${extra[@]}" "${1:-${SIZE:-1G}}"
