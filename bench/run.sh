#!/usr/bin/env bash
# Usage: bench/run.sh [SIZE...]        (default: 100M 400M 1G)
#
# Times duvox against `cp` of the longer input, for pairs of each size (the
# second input with about 60% of the first's frames), and prints medians,
# the duvox/cp ratio, seconds per GiB, peak resident memory and its growth
# over duvox alone. The pairs: stereo 16-bit and 8-bit PCM (plain merges),
# then with --any-pcm two stereo 24-bit extensible files (24) and a stereo
# 24-bit extensible file with a mono 16-bit one (24+16m, converting), and a
# 48 kHz and a 44.1 kHz 16-bit stereo file of one playing time (rate, the
# second converted to 48 kHz), timed against its floor (libsoxr alone on
# that channel, bench/rateFloor.c, plus cp of both inputs) and sox, and
# with Debian's libsoxr0 for the cost of duvox's single code path; then two
# recorders (align): bursts of noise at 48 kHz, 16-bit stereo, and a mono
# recording of them made with sox, starting 5 s in with its clock 30 ppm
# fast, five sixths as long, timed with --align, as the merge alone
# (--offset=5 --drift=30) and against that merge's floor, as the rate pair.
# SIZE is the first input's size, as for every pair: 691200000 is an hour
# at 48 kHz.
#
# Environment:
#   RUNS=N        timed runs per command (default 7)
#   PAIRS=16,8,24,24+16m,rate,align  kinds of pair to run (default all)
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
need sox sox
[ -f /usr/include/soxr.h ] || need /usr/include/soxr.h libsoxr-dev

cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF >/dev/null
targets=(--target duvox_rate_floor)
[ -z "${DUVOX:-}" ] && targets+=(--target duvox)
cmake --build "$root/build/bench" "${targets[@]}" -j2 >/dev/null
DUVOX=${DUVOX:-$root/build/bench/duvox}
# The same floor program with Debian's shared libsoxr0, as Debian built it.
cc -O2 -o "$root/build/bench/rateFloorDebian" "$root/bench/rateFloor.c" -lsoxr

scratch="$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/duvox-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT INT TERM

tty=()
[ "${STDERR:-}" = tty ] && tty=(--stderr-tty)
pairs=(--pairs "${PAIRS:-16,8,24,24+16m,rate,align}")
[ -n "${BITS:-}" ] && [ -z "${PAIRS:-}" ] && pairs=(--bits "$BITS")
compare=()
[ -n "${COMPARE:-}" ] && compare=(--compare "$COMPARE")
python3 "$root/bench/bench.py" --duvox "$DUVOX" --dir "$scratch" \
  --runs "${RUNS:-7}" "${pairs[@]}" "${compare[@]}" "${tty[@]}" \
  --floor "$root/build/bench/duvox_rate_floor" \
  --floor-debian "$root/build/bench/rateFloorDebian" "$@"
