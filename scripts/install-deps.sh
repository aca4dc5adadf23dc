#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; does nothing
# when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libssl-dev libicu-dev libgumbo-dev
  qt6-base-dev qt6-httpserver-dev qt6-websockets-dev fonts-noto-cjk xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  libedit-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
