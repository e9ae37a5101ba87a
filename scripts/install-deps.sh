#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any of them is missing.
# Usage: scripts/install-deps.sh build|test|bench   (bench: the test tools and the peers that
# bench/compare.sh measures against; the tests never need the peers)
# Installing needs root or sudo; nothing is installed when everything is there already.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config)
if [ "${1:-build}" = test ] || [ "${1:-build}" = bench ]; then
  packages+=(libgtest-dev libgmock-dev clang libclang-rt-dev libvterm-dev tmux screen
    clang-format-14 groff-base dpkg-dev file less git)
fi
if [ "${1:-build}" = bench ]; then
  packages+=(ripgrep ugrep)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
