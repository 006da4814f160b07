#!/usr/bin/env bash
# Usage: bash .ci/locale.sh LOCALE...   (e.g. ja_JP.UTF-8, ja_JP.SJIS)
# Generates each named locale this machine lacks. Programs that ask for a
# locale that was never generated fall back to "C" without a word (Wine
# then picks another ANSI code page), so the tests make sure of it first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh locales
normal() {
  local name=${1%%.*} charset=${1#*.}
  [ "$charset" = "$1" ] && { echo "$1"; return; }
  echo "$name.$(tr -cd '[:alnum:]' <<<"$charset" | tr '[:upper:]' '[:lower:]')"
}
wanted=()
for l in "$@"; do
  # locale -a spells "ja_JP.UTF-8" as "ja_JP.utf8", "ja_JP.EUC-JP" as
  # "ja_JP.eucjp".
  norm=$(normal "$l")
  locale -a | grep -qixF "$norm" || wanted+=("$l")
done
[ "${#wanted[@]}" -eq 0 ] && exit 0
for l in "${wanted[@]}"; do
  charset=${l#*.}
  # glibc's character map for ja_JP.SJIS is called SHIFT_JIS.
  [ "$charset" = SJIS ] && charset=SHIFT_JIS
  grep -qE "^$l $charset\$" /etc/locale.gen 2>/dev/null ||
    echo "$l $charset" >>/etc/locale.gen
done
locale-gen
for l in "${wanted[@]}"; do
  norm=$(normal "$l")
  locale -a | grep -qixF "$norm" || { echo "locale $l could not be generated"; exit 1; }
done
