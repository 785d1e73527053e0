#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree in a scratch folder, so
# that dpkg-buildpackage's files (obj-*/, debian/...) and the package itself
# land there and the tree stays clean. Fails when the build fails or warns.
# Prints the package's path as its last line.
#   build-package.sh <scratch dir> [jobs]
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$1"
mkdir -p "$1/src"
scratch=$(cd "$1" && pwd)
jobs=${2:-auto}

fail() {
  echo "build-package: $*" >&2
  exit 1
}

# The tree as it stands, tracked and new files alike, without builds.
if git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$tree" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $tree/$file ]] && printf '%s\0' "$file"; done |
    tar -C "$tree" -cf - --null -T - | tar -C "$scratch/src" -xf -
else
  tar -C "$tree" -cf - --exclude='./build*' --exclude=./scratch . | tar -C "$scratch/src" -xf -
fi

log=$scratch/dpkg-buildpackage.log
if ! (cd "$scratch/src" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  fail "dpkg-buildpackage failed (whole log: $log)"
fi
if grep -n ': warning:' "$log" >&2; then fail "the package build warned (whole log: $log)"; fi

version=$(dpkg-parsechangelog -l "$scratch/src/debian/changelog" -SVersion)
deb=$scratch/kelvo002_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
[[ -f $deb ]] || fail "no $deb"
echo "$deb"
