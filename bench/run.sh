#!/usr/bin/env bash
# Usage: bench/run.sh [SIZE...]        (default: 100M 400M 1G)
#
# Times duvox against `cp` of the longer input, for pairs of each size (the
# second input with about 60% of the first's frames), and prints medians,
# the duvox/cp ratio, seconds per GiB, peak resident memory and its growth
# over duvox alone. The pairs: stereo 16-bit and 8-bit PCM (plain merges),
# then with --any-pcm two stereo 24-bit extensible files (24) and a stereo
# 24-bit extensible file with a mono 16-bit one (24+16m, converting).
#
# Environment:
#   RUNS=N        timed runs per command (default 7)
#   PAIRS=16,8,24,24+16m  kinds of pair to run (default all)
#   BITS=16,8     the plain pairs only, by sample width (instead of PAIRS)
#   DUVOX=path    time this binary instead of building one
#   COMPARE=path  also time this duvox in the same rounds (an older build,
#                 say; pairs it refuses are left out for it)
#   STDERR=tty    standard error on a pseudo-terminal (texts converted,
#                 progress drawn) instead of a pipe
#   BENCH_TMP=dir where the scratch folder goes (default $TMPDIR or /tmp);
#                 needs about 2.7x the largest size free
#
# Builds duvox in Release into build/bench first. A benchmark, not a test:
# nothing here runs under CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "installing $2" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "$2" >/dev/null
}
need python3 python3
[ -x /usr/bin/time ] || need /usr/bin/time time

if [ -z "${DUVOX:-}" ]; then
  cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$root/build/bench" --target duvox -j2 >/dev/null
  DUVOX="$root/build/bench/duvox"
fi

scratch="$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/duvox-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT INT TERM

tty=()
[ "${STDERR:-}" = tty ] && tty=(--stderr-tty)
pairs=(--pairs "${PAIRS:-16,8,24,24+16m}")
[ -n "${BITS:-}" ] && [ -z "${PAIRS:-}" ] && pairs=(--bits "$BITS")
compare=()
[ -n "${COMPARE:-}" ] && compare=(--compare "$COMPARE")
python3 "$root/bench/bench.py" --duvox "$DUVOX" --dir "$scratch" \
  --runs "${RUNS:-7}" "${pairs[@]}" "${compare[@]}" "${tty[@]}" "$@"
