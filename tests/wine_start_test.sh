#!/bin/sh
# cmake/wineStart.sh, the Windows tests' emulator, with a stand-in for
# Wine that fails silently a given number of times before it runs the
# program: a silent failure is tried again, up to three starts in all, and
# a program that ran keeps its output and its status, failure or not.
#
#   sh wine_start_test.sh cmake/wineStart.sh
set -u
start=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cat >"$work/wine" <<'WINE'
#!/bin/sh
n=$(($(cat "$COUNT") + 1))
echo "$n" >"$COUNT"
[ "$n" -le "$SILENT" ] && exit 3
echo "out $*"
[ "$ERR" = yes ] && echo "err" >&2
exit "$STATUS"
WINE
chmod +x "$work/wine"
failed=0
# silent failures, the program's status, whether it writes to stderr |
# status, starts, stdout, stderr's last line
for case in "0 0 yes|0 1 out a.exe -x|err" "0 5 yes|5 1 out a.exe -x|err" \
            "0 5 no|5 1 out a.exe -x|" "2 0 yes|0 3 out a.exe -x|err" \
            "3 0 yes|3 3 |try 2: trying again" "1 6 yes|6 2 out a.exe -x|err"; do
  setup=${case%%|*}
  want=${case#*|}
  echo 0 >"$work/count"
  set -- $setup
  COUNT=$work/count SILENT=$1 STATUS=$2 ERR=$3 \
    sh "$start" "$work/wine" a.exe -x >"$work/out" 2>"$work/err"
  status=$?
  got="$status $(cat "$work/count") $(cat "$work/out")|$(tail -n 1 "$work/err" | sed 's/.*, //')"
  if [ "$got" != "$want" ]; then
    echo "FAIL: silent $1, status $2, stderr $3: got '$got', wanted '$want'"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "wineStart.sh: all cases as wanted"
exit "$failed"
