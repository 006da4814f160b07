#!/usr/bin/env bash
# Usage: bench/web.sh [SIZE]          (default 1G: the longer input's data)
#
# Times the page's merge in headless Chromium and Firefox against each
# browser's floor (both inputs read and the output's size written in the
# browser's best ways), alternating, and prints a markdown table: for each
# browser the page in its best ways, and in Chromium the page made to read
# or write each other way, with medians, the page/floor ratio and the
# memory of the browser's processes; then the console tool's time on the
# same inputs. See bench/web.py.
#
# Environment:
#   RUNS=N          timed runs of each (default 3)
#   SIZE=S          the size when none is given (e.g. SIZE=8M for a smoke run)
#   ENGINES=E,...   chromium and/or firefox (default both; webkit works too)
#   FORCED=W,...    Chromium's forced ways (default chunks,slices,writable,
#                   memory; also here: the inputs read in duvox's Worker;
#                   FORCED= for none)
#   COMPARE=dir     another built site, timed in the same rounds (Chromium),
#                   in its best ways and in each forced way
#   PROFILE=1       also where each page's Worker spends its time
#   ALSO=W,...      more floors (chunks, slices, readersync, writable, memory)
#   VERBOSE=1       every run's figures as it ends
#   BENCH_TMP=dir   where the scratch folder goes (default $TMPDIR or /tmp);
#                   it needs about 8 times the size free: the inputs (1.6),
#                   the console tool's output, and in Chromium one output
#                   for each page kept in its storage plus the floor's and
#                   one being written (about 6; one more with COMPARE);
#                   each browser's storage is removed when it is done
#   NOBUILD=1       use build/web/site and build/release/duvox as they are
#
# Builds the site (cmake --preset web) and the console tool (cmake --preset
# release) first, and installs what drives the browsers (Debian's packages;
# puppeteer-core from npm into build/web/npm, for Firefox). A benchmark,
# not a test: nothing here runs under CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

engines="${ENGINES:-chromium,firefox}"
packages=(emscripten python3-selenium)
case ",$engines," in *,chromium,*) packages+=(chromium chromium-driver) ;; esac
case ",$engines," in *,firefox,*) packages+=(firefox-esr) ;; esac
case ",$engines," in *,webkit,*) packages+=(webkit2gtk-driver xvfb) ;; esac
bash .ci/apt.sh "${packages[@]}"

# Firefox is driven by puppeteer-core from npm, as tests/web/package-lock.json
# locks it (installed again when that changes), or from DUVOX_NODE_MODULES.
modules="${DUVOX_NODE_MODULES:-$root/build/web/npm/node_modules}"
case ",$engines," in
  *,firefox,*)
    if [ -z "${DUVOX_NODE_MODULES:-}" ] && { [ ! -d "$modules/puppeteer-core" ] ||
         ! cmp -s tests/web/package-lock.json build/web/npm/package-lock.json; }; then
      # Node and npm may come from elsewhere than Debian: only what lacks.
      if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        bash .ci/apt.sh nodejs npm
      fi
      mkdir -p build/web/npm
      cp tests/web/package.json tests/web/package-lock.json build/web/npm/
      PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix build/web/npm --no-audit --no-fund >/dev/null
      modules="$root/build/web/npm/node_modules"
    fi
    ;;
esac
export DUVOX_NODE_MODULES="$modules"

if [ -z "${NOBUILD:-}" ]; then
  { cmake --preset web && cmake --build --preset web -j2; } >/dev/null
  { cmake --preset release && cmake --build --preset release -j2 --target duvox; } >/dev/null
fi

scratch="$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/duvox-webbench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT INT TERM

extra=(--engines "$engines")
[ -n "${FORCED+set}" ] && extra+=(--forced "$FORCED")
[ -n "${COMPARE:-}" ] && extra+=(--compare "$COMPARE")
[ -n "${PROFILE:-}" ] && extra+=(--profile)
[ -n "${ALSO:-}" ] && extra+=(--also "$ALSO")
[ -n "${VERBOSE:-}" ] && extra+=(--verbose)
# Debian's Python, where python3-selenium lives.
/usr/bin/python3 "$root/bench/web.py" --site "$root/build/web/site" \
  --duvox "$root/build/release/duvox" --dir "$scratch" \
  --runs "${RUNS:-3}" "${extra[@]}" "${1:-${SIZE:-1G}}"
