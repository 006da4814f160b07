#!/usr/bin/env bash
# CI leg: the packages. Builds all five from scratch (the Linux tar.gz and
# .deb, the win32 and win64 zips, the web zip) into build/packages with
# .ci/build-packages.sh, which also writes their SHA256SUMS. Then builds them
# again from a fresh clone of the same commit in another folder, a day later
# by the clock (faketime), under another umask and time zone, and requires
# the same bytes: every file of the one build/packages must be in the other,
# byte for byte, and no other. Then it meets each package the way a user
# would:
#   - the .deb: lintian (errors fail), its copyright file naming libsoxr's
#     and kissfft's licences too, installed with apt-get, duvox run from
#     the PATH on the shipped examples, both manual pages found by man, then
#     removed again;
#   - the tar.gz: unpacked, its duvox run on the examples; the glibc version
#     its binary needs must be the one the README names;
#   - the zips: exactly duvox.exe, README.txt, LICENSE.txt,
#     LICENSE-libsoxr.txt, LICENSE-kissfft.txt and docs/ (its
#     pages and the README CR LF), the win64 duvox.exe run under Wine on the
#     examples with the same results as on Linux, the version resource of
#     both .exe files read back;
#   - in every package but the web zip, the README's links and the pages'
#     links lead to files the package holds (tests/links_test.py);
#   - the web zip: exactly the site the package-web build made, with the three
#     licences (.ci/web.sh drives that site in a browser);
#   - the manual pages: mandoc -Tlint, groff -ww and man without a word;
#   - cmake --install: the documented tree;
#   - docs/merge.svg: regenerated from the examples, must equal the
#     committed one.
# A wrong version, a missing file or a lint error fails the leg.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/apt.sh cmake make g++ python3 python3-pefile libc-bin binutils \
  dpkg-dev lintian mandoc groff man-db unzip \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 git faketime
bash .ci/locale.sh ja_JP.UTF-8

fail() { echo "package leg: $*" >&2; exit 1; }

out=build/packages
scratch=build/package-check
rebuild=build/package-rebuild
rm -rf "$out" "$scratch" "$rebuild" build/package build/package-win32 build/package-win64 \
  build/package-web
mkdir -p "$out" "$scratch"

# The second build is of the commit: changes not committed would differ.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  git status --short --untracked-files=no >&2
  fail "the working tree has changes not committed; the rebuild from a clone of HEAD would not have them"
fi

# Wine for the win64 zip, in a prefix of its own, set up during the builds.
# LANG=ja_JP.UTF-8 gives Wine the ANSI code page 932.
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
export WINEPREFIX="$PWD/build/wineprefix-pkg" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
LANG=ja_JP.UTF-8 "$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 &
wineboot=$!

bash .ci/build-packages.sh

# ---- the same packages again: another folder, another day, umask, zone
# JST-9 is Japan's time as POSIX spells it, without the time zone database.
commit=$(git rev-parse HEAD)
mkdir -p "$rebuild"
echo "rebuilding $commit in $rebuild/duvox (log: $rebuild/build.log)"
(umask 0002 &&
  git clone --quiet --no-checkout "$PWD" "$rebuild/duvox" &&
  cd "$rebuild/duvox" && git checkout --quiet --detach "$commit" &&
  TZ=JST-9 faketime '+1 day' bash -c \
    'echo "rebuild in $PWD: clock $(date), umask $(umask)"; exec bash .ci/build-packages.sh') \
  >"$rebuild/build.log" 2>&1 ||
  { tail -n 40 "$rebuild/build.log"; fail "the rebuild failed"; }
head -n 2 "$rebuild/build.log"
again=$rebuild/duvox/$out
(cd "$out" && find . -type f | LC_ALL=C sort) >"$rebuild/files-1"
(cd "$again" && find . -type f | LC_ALL=C sort) >"$rebuild/files-2"
diff -u "$rebuild/files-1" "$rebuild/files-2" ||
  fail "the two builds made different files in $out"
differ=()
while read -r f; do
  cmp -s "$out/$f" "$again/$f" || differ+=("${f#./}")
done <"$rebuild/files-1"
if [ "${#differ[@]}" -gt 0 ]; then
  # What differs, shown by diffoscope (installed only when needed).
  if bash .ci/apt.sh diffoscope-minimal >/dev/null 2>&1; then
    for f in "${differ[@]}"; do
      diffoscope --text - --max-text-report-size 200000 "$out/$f" "$again/$f" || true
    done
  fi
  fail "the rebuild differs in: ${differ[*]}"
fi
(cd "$out" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not check"
echo "the rebuild is byte for byte the same; SHA-256 of both builds:"
cat "$out/SHA256SUMS"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no project version in the cache"
deb=$out/duvox_${version}_amd64.deb
tgz=$out/duvox-$version-linux-x86_64.tar.gz
zip32=$out/duvox-$version-win32.zip
zip64=$out/duvox-$version-win64.zip
webzip=$out/duvox-$version-web.zip
for f in "$deb" "$tgz" "$zip32" "$zip64" "$webzip"; do
  [ -f "$f" ] || fail "$f was not built"
done
for f in "$deb" "$tgz" "$zip32" "$zip64" "$webzip"; do
  grep -qF "$(basename "$f")" README.md || fail "README.md does not name $(basename "$f")"
done
echo "packages of duvox $version:"
ls -l "$deb" "$tgz" "$zip32" "$zip64" "$webzip"

# Runs $1 (a duvox) on the examples in the folder $2 (created), keeping
# standard output, standard error, the exit status and the output file.
# $3, if given, is the loader that runs it (Wine).
examples=$PWD/examples
run_examples() {
  local tool=$1 dir=$2 loader=${3:-} status
  mkdir -p "$dir"
  cp "$examples/short.wav" "$examples/long.wav" "$dir/"
  set +e
  (cd "$dir" && $loader "$tool" short.wav long.wav out.wav >stdout 2>stderr)
  status=$?
  (cd "$dir" && $loader "$tool" >usage.stdout 2>usage.stderr)
  echo "$status $?" >"$dir/status"
  set -e
}
# $1: the folder run_examples filled; checks what every platform must give.
check_examples() {
  local dir=$1
  [ "$(cat "$dir/status")" = "0 255" ] ||
    fail "$dir: exit status $(cat "$dir/status"), expected 0 for the merge, 255 for the usage"
  [ "$(stat -c %s "$dir/out.wav")" = 96044 ] || fail "$dir/out.wav is not 96044 bytes"
  iconv -f CP932 -t UTF-8 "$dir/stdout" | grep -qF \
    '[short.wav] と [long.wav] を [out.wav] へ合成しました.' ||
    fail "$dir: no closing line"
  iconv -f CP932 -t UTF-8 "$dir/usage.stderr" | grep -qF \
    '二つのWAVファイルからひとつのWAVファイルを作成します.' ||
    fail "$dir: no usage text"
}

# ---- manual pages, as configured with the version
for page in build/package/man/duvox.1 build/package/man/ja/duvox.1; do
  grep -q "^\.TH DUVOX 1 [^ ]* \"duvox $version\"" "$page" ||
    fail "$page: the header does not name duvox $version"
  mandoc -Tlint "$page" || fail "$page: mandoc -Tlint"
  msgs=$(groff -k -ww -z -man -Tutf8 "$page" 2>&1)
  [ -z "$msgs" ] || fail "$page: groff -ww: $msgs"
  msgs=$(LANG=ja_JP.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$msgs" ] || fail "$page: man --warnings: $msgs"
done
echo "manual pages: clean under mandoc -Tlint, groff -ww and man --warnings"

# ---- cmake --install
cmake --install build/package --prefix "$PWD/$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | sort) >"$scratch/installed"
# docs/ as the source has it, beside the README, so that its links lead
# somewhere once installed.
docs=$(cd docs && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
{ printf '%s\n' ./bin/duvox ./share/doc/duvox/LICENSE ./share/doc/duvox/LICENSE-libsoxr \
    ./share/doc/duvox/LICENSE-kissfft \
    ./share/doc/duvox/README.md \
    ./share/man/ja/man1/duvox.1 ./share/man/man1/duvox.1
  printf './share/doc/duvox/docs/%s\n' $docs; } | sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/installed" || fail "cmake --install installs another tree"
/usr/bin/python3 tests/links_test.py "$scratch/prefix/share/doc/duvox" ||
  fail "cmake --install: the README's or the pages' links lead nowhere"

# ---- the tar.gz
tar -xzf "$tgz" -C "$scratch"
top=$scratch/duvox-$version-linux-x86_64
(cd "$top" && find . -type f | sort) | diff -u "$scratch/expected" - ||
  fail "$tgz holds another tree"
/usr/bin/python3 tests/links_test.py "$top/share/doc/duvox" ||
  fail "$tgz: the README's or the pages' links lead nowhere"
run_examples "$PWD/$top/bin/duvox" "$scratch/run-tgz"
check_examples "$scratch/run-tgz"
glibc=$(objdump -T "$top/bin/duvox" | grep -o 'GLIBC_[0-9.]*' | sort -Vu | tail -1)
grep -q "glibc ${glibc#GLIBC_} or newer" README.md ||
  fail "the binary needs $glibc: README.md must say \"glibc ${glibc#GLIBC_} or newer\""
echo "tar.gz: the installed tree; its duvox needs $glibc, as README.md says"

# ---- the .deb
{ lintian -I --pedantic --fail-on error "$deb" 2>&1 ||
    fail "lintian reports errors on $deb"; } | { grep -v '^running with root' || true; }
[ "$(dpkg-deb -f "$deb" Package)" = duvox ] || fail "$deb: not package duvox"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: not version $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ ^libc6\ \(\>=\ 2\.[0-9]+\)$ ]] || fail "$deb: Depends: $depends"
dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/deb-files"
for f in ./usr/bin/duvox ./usr/share/man/man1/duvox.1.gz ./usr/share/man/ja/man1/duvox.1.gz \
         ./usr/share/doc/duvox/copyright ./usr/share/doc/duvox/changelog.gz \
         ./usr/share/doc/duvox/README.md $(printf './usr/share/doc/duvox/docs/%s ' $docs); do
  grep -qxF "$f" "$scratch/deb-files" || fail "$deb lacks $f"
done
dpkg-deb -x "$deb" "$scratch/deb-tree"
# duvox's licence and the linked-in libsoxr's (LGPL-2.1+), in one file.
grep -q '^License: LGPL-2.1+$' "$scratch/deb-tree/usr/share/doc/duvox/copyright" &&
  grep -q '^Files: libsoxr/\*$' "$scratch/deb-tree/usr/share/doc/duvox/copyright" ||
  fail "$deb: the copyright file does not name libsoxr and its licence"
grep -q '^License: BSD-3-clause$' "$scratch/deb-tree/usr/share/doc/duvox/copyright" &&
  grep -q '^Files: kissfft/\*$' "$scratch/deb-tree/usr/share/doc/duvox/copyright" ||
  fail "$deb: the copyright file does not name kissfft and its licence"
/usr/bin/python3 tests/links_test.py "$scratch/deb-tree/usr/share/doc/duvox" ||
  fail "$deb: the README's or the pages' links lead nowhere"

dpkg -s duvox >/dev/null 2>&1 && apt-get purge -y duvox
# A minimal image may keep dpkg from unpacking manual pages: let them in.
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
  -o 'DPkg::Options::=--path-include=/usr/share/man/*' \
  install -y --no-install-recommends "./$deb"
[ "$(command -v duvox)" = /usr/bin/duvox ] || fail "duvox is not /usr/bin/duvox on the PATH"
run_examples duvox "$scratch/run-deb"
check_examples "$scratch/run-deb"
for f in stdout stderr out.wav usage.stdout usage.stderr; do
  cmp "$scratch/run-tgz/$f" "$scratch/run-deb/$f" || fail "the .deb's duvox differs in $f"
done
[ "$(LANG=C man -w duvox)" = /usr/share/man/man1/duvox.1.gz ] ||
  fail "man -w duvox: $(LANG=C man -w duvox)"
[ "$(LANG=ja_JP.UTF-8 man -w duvox)" = /usr/share/man/ja/man1/duvox.1.gz ] ||
  fail "LANG=ja_JP.UTF-8 man -w duvox: $(LANG=ja_JP.UTF-8 man -w duvox)"
LANG=C.UTF-8 MANWIDTH=80 man duvox | grep -q "^duvox $version " ||
  fail "man duvox does not show version $version"
LANG=ja_JP.UTF-8 MANWIDTH=80 man duvox | grep -q '診断メッセージ' ||
  fail "LANG=ja_JP.UTF-8 man duvox does not show the Japanese page"
apt-get purge -y duvox
[ ! -e /usr/bin/duvox ] || fail "/usr/bin/duvox is left after the removal"
echo ".deb: lintian without errors, installed, run, manual pages found, removed"

# ---- the zips
for z in "$zip32:win32:pei-i386" "$zip64:win64:pei-x86-64"; do
  IFS=: read -r zip arch format <<<"$z"
  unzip -Z1 "$zip" | sort >"$scratch/$arch-files"
  printf "duvox-$version-$arch/%s\n" LICENSE.txt LICENSE-libsoxr.txt LICENSE-kissfft.txt README.txt duvox.exe docs/ \
    $(printf 'docs/%s ' $docs) | sort |
    diff -u - "$scratch/$arch-files" || fail "$zip holds other files"
  unzip -q -o "$zip" -d "$scratch"
  dir=$scratch/duvox-$version-$arch
  for txt in README.txt LICENSE.txt LICENSE-libsoxr.txt LICENSE-kissfft.txt $(cd "$dir" && ls docs/*.md); do
    /usr/bin/python3 - "$dir/$txt" <<'EOF' || fail "$dir/$txt: not CR LF text"
import sys
data = open(sys.argv[1], "rb").read()
lone = data.replace(b"\r\n", b"").count(b"\n") + data.replace(b"\r\n", b"").count(b"\r")
sys.exit(1 if lone or not data.endswith(b"\r\n") else 0)
EOF
  done
  # The links of README.txt and of the pages beside it (which name the
  # README README.txt) lead to files the zip holds.
  /usr/bin/python3 - "$dir" <<'EOF' || fail "$zip: the README's or the pages' links lead nowhere"
import os
import sys
from urllib.parse import unquote

sys.path.insert(0, "tests")
from links_test import SCHEME, links  # noqa: E402

top = os.path.realpath(sys.argv[1])
pages = ["README.txt"] + ["docs/" + n for n in sorted(os.listdir(os.path.join(top, "docs")))
                          if n.endswith(".md")]
faults = []
for page in pages:
    with open(os.path.join(top, page), encoding="utf-8-sig") as f:
        text = f.read().replace("\r\n", "\n")
    for line, target in links(text):
        path = unquote(target.partition("#")[0])
        if SCHEME.match(target) or target.startswith("//") or not path:
            continue
        dest = os.path.realpath(os.path.join(top, os.path.dirname(page), path))
        if os.path.commonpath([top, dest]) != top or not os.path.isfile(dest):
            faults.append(f"{page}:{line}: {target}: not in the zip")
print("\n".join(faults) if faults else f"{top}: every link leads to a file of the zip")
sys.exit(1 if faults else 0)
EOF
  objdump_=$( [ "$arch" = win32 ] && echo i686-w64-mingw32-objdump || echo x86_64-w64-mingw32-objdump )
  "$objdump_" -f "$dir/duvox.exe" | grep -q "file format $format\$" ||
    fail "$dir/duvox.exe is not $format"
  # The version resource, as Explorer's Properties, Details shows it.
  /usr/bin/python3 - "$dir/duvox.exe" "$version" <<'EOF' || fail "$dir/duvox.exe: version resource"
import sys
import pefile

exe, version = sys.argv[1], sys.argv[2]
pe = pefile.PE(exe)
major, minor, patch = (int(x) for x in version.split("."))
fixed = pe.VS_FIXEDFILEINFO[0]
want = ((major << 16) | minor, patch << 16)
for name in ("FileVersion", "ProductVersion"):
    got = (getattr(fixed, name + "MS"), getattr(fixed, name + "LS"))
    if got != want:
        sys.exit(f"{exe}: fixed {name} {got}, expected {want}")
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
expected = {"FileVersion": version, "ProductVersion": version,
            "ProductName": "duvox", "OriginalFilename": "duvox.exe",
            "InternalName": "duvox"}
for key, value in expected.items():
    if strings.get(key) != value:
        sys.exit(f"{exe}: {key} is {strings.get(key)!r}, expected {value!r}")
for key in ("FileDescription", "LegalCopyright", "CompanyName"):
    if not strings.get(key):
        sys.exit(f"{exe}: no {key}")
if "The duvox authors" not in strings["LegalCopyright"]:
    sys.exit(f"{exe}: LegalCopyright {strings['LegalCopyright']!r}")
print(f"{exe}: version {version}; " +
      "; ".join(f"{k}: {strings[k]}" for k in sorted(strings)))
EOF
done

wait "$wineboot" || { cat "$scratch/wineboot.log"; fail "wineboot"; }
run_examples "$PWD/$scratch/duvox-$version-win64/duvox.exe" \
  "$scratch/run-win64" "env LANG=ja_JP.UTF-8 $wine"
check_examples "$scratch/run-win64"
cmp "$scratch/run-tgz/out.wav" "$scratch/run-win64/out.wav" ||
  fail "the win64 zip's duvox.exe writes another out.wav than Linux"
# Console streams are text streams on Windows: LF arrives as CR LF.
for f in stdout stderr usage.stderr; do
  sed 's/\r$//' "$scratch/run-win64/$f" | cmp - "$scratch/run-tgz/$f" ||
    fail "the win64 duvox.exe writes another $f than Linux"
done
echo "win64 zip: duvox.exe under Wine gives Linux's exit status, texts and out.wav"

# ---- the web zip: the site as built, and the licence
site=build/package-web/site
unzip -Z1 "$webzip" | LC_ALL=C sort >"$scratch/web-files"
(cd "$site" && ls; echo LICENSE.txt; echo LICENSE-libsoxr.txt; echo LICENSE-kissfft.txt) | LC_ALL=C sort |
  sed "s|^|duvox-$version-web/|" |
  diff -u - "$scratch/web-files" || fail "$webzip holds other files than the site"
unzip -q -o "$webzip" -d "$scratch"
for f in "$site"/*; do
  cmp "$f" "$scratch/duvox-$version-web/$(basename "$f")" || fail "$webzip: $(basename "$f") differs"
done
cmp LICENSE "$scratch/duvox-$version-web/LICENSE.txt" || fail "$webzip: LICENSE.txt differs"
cmp build/package-web/LICENSE-libsoxr.txt "$scratch/duvox-$version-web/LICENSE-libsoxr.txt" ||
  fail "$webzip: LICENSE-libsoxr.txt differs"
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$scratch/duvox-$version-web/LICENSE-libsoxr.txt" ||
  fail "$webzip: LICENSE-libsoxr.txt holds no LGPL"
cmp build/package-web/LICENSE-kissfft.txt "$scratch/duvox-$version-web/LICENSE-kissfft.txt" ||
  fail "$webzip: LICENSE-kissfft.txt differs"
grep -q 'BSD-3-Clause' "$scratch/duvox-$version-web/LICENSE-kissfft.txt" ||
  fail "$webzip: LICENSE-kissfft.txt holds no BSD licence"
grep -q 'http-equiv="Content-Security-Policy"' "$scratch/duvox-$version-web/index.html" ||
  fail "$webzip: the page has no Content-Security-Policy"
echo "web zip: the site as built, with its licence"

# ---- the picture in the README
/usr/bin/python3 examples/picture.py build/package/duvox "$scratch/merge.svg"
cmp docs/merge.svg "$scratch/merge.svg" ||
  fail "docs/merge.svg is out of date: run examples/picture.py build/package/duvox"
echo "docs/merge.svg matches the examples"

echo "package leg passed; artifacts (the same bytes from both builds):"
ls -l "$out"
cat "$out/SHA256SUMS"
