#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
needed=(cmake g++ make libgtest-dev libbenchmark-dev libvterm-dev pkg-config clang-16 libclang-rt-16-dev less
        emscripten node-acorn chromium libfreetype-dev fonts-pc)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# node and npm by command: a machine may have them from another source.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "run as root, or install these packages: ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The browser tests' npm packages, pinned by tests/package-lock.json.
tests="$(dirname "$0")/../tests"
if [[ ! -f $tests/node_modules/.package-lock.json || $tests/package-lock.json -nt $tests/node_modules/.package-lock.json ]]; then
  echo "installing the browser tests' npm packages"
  (cd "$tests" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
fi
