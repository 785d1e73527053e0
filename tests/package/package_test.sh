#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree in the scratch folder
# (tools/build-package.sh, so the tree stays clean), checks it with lintian,
# unpacks it with dpkg -x into a scratch root, looks at what it holds, and
# runs the unpacked programs there (tests/package/package_tests).
#   package_test.sh <build dir holding tests/package/package_tests> <scratch dir> [jobs]
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
jobs=${3:-auto}

fail() {
  echo "package test: $*" >&2
  exit 1
}

deb=$("$tree/tools/build-package.sh" "$2" "$jobs" | tail -n 1) || fail "the package was not built"
scratch=$(cd "$2" && pwd)
version=$(dpkg-parsechangelog -l "$scratch/src/debian/changelog" -SVersion)
echo "package test: built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

if ! lintian --fail-on error "$deb"; then fail "lintian reports errors"; fi

root=$scratch/root
dpkg -x "$deb" "$root"
for file in usr/bin/kelvo002 usr/bin/appform usr/share/man/man1/kelvo002.1.gz usr/share/man/man1/appform.1.gz \
  usr/share/doc/kelvo002/copyright usr/share/kelvo002/sample-issue/kelvo002.00{1,2,3,4} \
  usr/share/kelvo002/haproxy.cfg usr/share/kelvo002/collect-applications usr/share/kelvo002/nginx-kelvo.conf; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done
cmp -s "$root/usr/share/doc/kelvo002/copyright" "$tree/debian/copyright" || fail "copyright differs from debian/copyright"
for program in kelvo002 appform; do
  if readelf -S "$root/usr/bin/$program" | grep -q '\.symtab'; then fail "/usr/bin/$program is not stripped"; fi
done

KELVO_PACKAGE_ROOT=$root KELVO_PACKAGE_VERSION=$version "$build/tests/package/package_tests"
