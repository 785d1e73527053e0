#!/usr/bin/env bash
# Installs the Debian packages a task needs, when missing.
#   tools/install-deps.sh [NEED ...]     (no need named: all of them)
# A need is a group below; a new one is one more `need` line.
set -euo pipefail

declare -A packages=()
needs=()
need() {
  needs+=("$1")
  packages[$1]="${*:2}"
}

need build   cmake g++ make libncurses-dev               # building and running the programs (terminfo)
need test    libgtest-dev libvterm-dev pkg-config        # unit and end-to-end tests
need fuzz    clang-16 libclang-rt-16-dev libvterm-dev pkg-config  # libFuzzer targets
need bench   less                                        # the pager benchmark's peer
need package debhelper dpkg-dev lintian                  # building and checking the .deb

asked=("$@")
((${#asked[@]})) || asked=("${needs[@]}")
wanted=()
for group in "${asked[@]}"; do
  if [[ ! -v packages[$group] ]]; then
    echo "install-deps.sh: unknown need '$group' (known: ${needs[*]})" >&2
    exit 2
  fi
  read -ra list <<<"${packages[$group]}"
  wanted+=("${list[@]}")
done

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "run as root, or install these packages: ${missing[*]}" >&2
  exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
