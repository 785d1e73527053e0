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
need test    libgtest-dev libvterm-dev pkg-config libfreetype-dev fonts-pc libpng-dev locales \
             openssh-server openssh-client haproxy nginx openssl \
             python3 python3-openpyxl libreoffice-calc-nogui \
             xterm xvfb xdotool imagemagick x11-utils  # unit and end-to-end tests (SSH, a balancer, a web server and its test certificate, collect-applications and LibreOffice opening its tables, a Latin-1 locale, a real xterm), the font atlas and site icon
need fuzz    clang-16 libclang-rt-16-dev libvterm-dev pkg-config  # libFuzzer targets
need bench   less valgrind                               # the pager benchmark's peer; counting instructions
need package debhelper dpkg-dev lintian                  # building and checking the .deb
need web     emscripten node-acorn terser chromium firefox-esr webkit2gtk-driver  # the web pages (terser minifies their scripts) and their browser tests (Chromium; Firefox and WebKit for the smoke suites)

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

web=false
[[ " ${asked[*]} " == *" web "* ]] && web=true

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# node and npm by command: a machine may have them from another source.
if $web; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "run as root, or install these packages: ${missing[*]}" >&2
    exit 1
  fi
  # No service is started by an install (openssh-server would start the
  # machine's own sshd): the tests start the servers they need.
  if [[ ! -e /usr/sbin/policy-rc.d ]]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
    chmod +x /usr/sbin/policy-rc.d
    trap 'rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The browser tests' npm packages, pinned by tests/package-lock.json.
tests="$(dirname "$0")/../tests"
if $web && [[ ! -f $tests/node_modules/.package-lock.json ||
              $tests/package-lock.json -nt $tests/node_modules/.package-lock.json ]]; then
  echo "installing the browser tests' npm packages"
  (cd "$tests" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
fi
