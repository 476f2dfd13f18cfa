#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing
# (ipxe-qemu and seabios: real option ROMs for the image inspection tests).
set -euo pipefail
packages=(cmake ninja-build g++ g++-multilib libgtest-dev libgmock-dev libbenchmark-dev libfuse3-dev
          nlohmann-json3-dev libncurses-dev libpci-dev tmux python3
          libunicorn-dev dosbox mtools dosfstools ipxe-qemu seabios "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
