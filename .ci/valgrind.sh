#!/usr/bin/env bash
# CI leg: valgrind's memcheck, for what only it sees: a read of memory
# never written (ASan and UBSan, in .ci/sanitize.sh, do not look for that),
# and leaks in the tool as the black-box tests start it. No error and no
# leak is allowed. Under memcheck:
#   - the unit tests (the library called directly), in two shards side by
#     side;
#   - the tool itself, every time the black-box tests start it: cliRun puts
#     the words of DUVOX_TEST_WRAPPER before the tool, so the test programs
#     run at full speed and only duvox runs under memcheck (its exit status
#     then shows an error, and the test that ran it fails); in two shards
#     side by side;
#   - the fuzz corpus replay, both targets side by side.
# The big-file tests are left out: copying 3 GB under memcheck would take an
# hour.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ libgtest-dev libgmock-dev valgrind libc-bin dpkg-dev xz-utils strace
bash .ci/locale.sh C.UTF-8 ja_JP.UTF-8 ja_JP.EUC-JP ja_JP.SJIS
cmake --preset dev
cmake --build --preset dev -j2
logs=$PWD/build/dev/valgrind
rm -rf "$logs"
mkdir -p "$logs"
build/dev/fuzz/duvox_fuzz_seeds "$logs/seeds"
vg=(valgrind --tool=memcheck --error-exitcode=97
    --suppressions="$PWD/.ci/valgrind.supp"
    --leak-check=full --show-leak-kinds=definite,indirect,possible
    --errors-for-leak-kinds=definite,indirect,possible
    --log-file="$logs/%p.log")
# $1: the name of the part, then the command; its output goes to a log
# of its own, shown when it fails.
part() {
  local name=$1 start=$SECONDS
  shift
  if "$@" >"$logs/$name.out" 2>&1; then
    echo "--- memcheck: $name passed in $((SECONDS - start)) s"
  else
    tail -n 80 "$logs/$name.out"
    echo "--- memcheck: $name FAILED after $((SECONDS - start)) s"
    return 1
  fi
}
shard() {  # $1 index, then the test program
  GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$1 "${@:2}"
}
# The tool under memcheck: one word each, no spaces in them.
export DUVOX_TEST_WRAPPER="${vg[*]}"
lane() {  # $1: 0 or 1
  local ok=0
  part "unit-$1" shard "$1" "${vg[@]}" build/dev/tests/duvox_unit_tests || ok=1
  part "cli-$1" shard "$1" build/dev/tests/duvox_cli_tests || ok=1
  if [ "$1" = 0 ]; then
    part replay-info "${vg[@]}" build/dev/fuzz/duvox_replay_info "$logs/seeds/info" fuzz/regress/info || ok=1
  else
    part replay-merge "${vg[@]}" build/dev/fuzz/duvox_replay_merge "$logs/seeds/merge" fuzz/regress/merge || ok=1
  fi
  return $ok
}
status=0
lane 0 &
first=$!
lane 1 || status=1
wait "$first" || status=1
# Every process's own summary too, in case a status was lost on the way.
# A log cut short by the file-size limit of the disk-full test has none;
# that run's exit status still tells.
bad=$(grep -l 'ERROR SUMMARY: [1-9]' "$logs"/*.log || true)
if [ -n "$bad" ]; then
  for f in $bad; do echo "=== $f"; cat "$f"; done
  status=1
fi
echo "memcheck: $(ls "$logs"/*.log | wc -l) processes checked," \
  "$(grep -L 'ERROR SUMMARY' "$logs"/*.log | wc -l) of them with a cut log"
exit "$status"
