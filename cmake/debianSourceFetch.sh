#!/usr/bin/env bash
# Usage: bash cmake/debianSourceFetch.sh DIR PACKAGE VERSION DSC_SHA256 TREE
# Fetches a library duvox is built with as Debian's source package PACKAGE
# at VERSION, pinned by the SHA-256 of its .dsc, and unpacks it with
# Debian's patches applied into DIR/TREE, with the pinned SHA-256 written
# into DIR/TREE/.dsc-sha256. CMake runs this (duvox_debian_source,
# cmake/debianSource.cmake) when that marker is missing or holds another
# SHA-256; the pins are in the files that build each library
# (cmake/soxr.cmake: libsoxr; cmake/kissfft.cmake: kissfft). Nothing of
# either library is kept in the repository.
#
# apt-get source needs a deb-src line; this script writes one of its own
# into DIR/apt, for the suite and mirror the machine already uses for
# Debian's main packages, and runs apt-get with that list only, so the
# machine's own sources stay as they are. apt checks the files against the
# suite's signed index; dpkg-source checks them against the .dsc, whose own
# SHA-256 must be the one pinned: another version of the package, or
# another build of the same version, stops the build.
set -euo pipefail
# The fetch keeps the real clock: under libfaketime (the package leg's
# rebuild "a day later") dpkg-source cannot set the unpacked files' times.
if [ -n "${FAKETIME:-}" ]; then
  exec env -u FAKETIME -u LD_PRELOAD bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 5 ] || {
  echo "usage: $0 DIR PACKAGE VERSION DSC_SHA256 TREE" >&2
  exit 2
}
dir=$1
package=$2
version=$3
dsc_sha256=$4
tree=$5
# Debian's file names leave out the version's epoch.
dsc=${package}_${version#*:}.dsc

fail() { echo "debianSourceFetch: $*" >&2; exit 1; }

[[ $dsc_sha256 =~ ^[0-9a-f]{64}$ ]] || fail "$dsc_sha256 is not a SHA-256"
# TREE is removed and replaced: a plain name inside DIR only.
case $tree in
  "" | . | .. | */*) fail "$tree is not a folder's name" ;;
esac

if [ -f "$dir/$tree/.dsc-sha256" ] &&
   [ "$(cat "$dir/$tree/.dsc-sha256")" = "$dsc_sha256" ]; then
  exit 0
fi

# dpkg-source unpacks (with xz) and patches; installed when missing, as
# root.
if ! command -v dpkg-source >/dev/null || ! command -v xz >/dev/null; then
  [ "$(id -u)" -eq 0 ] || fail "dpkg-source or xz is missing: install Debian's dpkg-dev and xz-utils"
  bash "$here/.ci/apt.sh" dpkg-dev xz-utils >&2
fi

# The mirror and suite of Debian's main packages on this machine.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || fail "/etc/os-release names no Debian release"
uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
        'Identifier: Packages' 2>/dev/null |
      awk -v s="$codename" '$2 == s && $3 == "main" {print $1; exit}')
[ -n "$uri" ] || fail "no source of Debian $codename main packages in apt's lists"

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
apt=$dir/apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/download"
{
  echo "Types: deb-src"
  echo "URIs: $uri"
  echo "Suites: $codename"
  echo "Components: main"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if [ -f "$keyring" ]; then echo "Signed-By: $keyring"; fi
} >"$apt/deb-src.sources"
options=(-o "Dir::Etc::SourceList=$apt/deb-src.sources"
         -o "Dir::Etc::SourceParts=$apt/none"
         -o "Dir::State::Lists=$apt/lists"
         -o "Dir::Cache=$apt/cache"
         -o "Debug::NoLocking=1")
# As root, apt fetches as the user _apt, who may not write here.
[ "$(id -u)" -eq 0 ] && options+=(-o APT::Sandbox::User=root)

echo "debianSourceFetch: $package $version from $uri $codename (deb-src)" >&2
apt-get "${options[@]}" -qq update >&2 || fail "apt-get update of the deb-src list failed"
(cd "$apt/download" &&
  apt-get "${options[@]}" -qq source --download-only "$package=$version" >&2) ||
  fail "apt-get source $package=$version failed"
got=$(sha256sum "$apt/download/$dsc" | cut -d' ' -f1)
[ "$got" = "$dsc_sha256" ] ||
  fail "$dsc has SHA-256 $got, not the pinned $dsc_sha256"

# dpkg-source checks every file the .dsc lists against its checksums, then
# applies debian/patches. (It cannot check the maintainer's signature
# without debian-keyring; the pinned checksum stands for it.)
unpack=$apt/unpack
rm -rf "$unpack" "${dir:?}/$tree"
dpkg-source --no-copy -x "$apt/download/$dsc" "$unpack" >&2 ||
  fail "dpkg-source could not unpack $dsc"
echo "$dsc_sha256" >"$unpack/.dsc-sha256"
mv "$unpack" "$dir/$tree"
rm -rf "$apt"
echo "debianSourceFetch: $dir/$tree" >&2
