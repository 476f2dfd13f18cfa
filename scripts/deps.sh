#!/usr/bin/env bash
# Installs the Debian packages that are missing. `deps.sh build`: what
# building and running the programs need; `deps.sh test` (or no set named):
# that and what the tests need (libfuse3-dev for the real program against
# the emulated card; ipxe-qemu and seabios: real option ROMs for the image
# examination tests; lintian: the packages checked as Debian checks them;
# zlib1g-dev: zlib's CRC-32, the one the program's figures are checked against;
# ansible-core: the fleet playbook run against this machine).
# Further arguments name more packages.
set -euo pipefail
build=(cmake ninja-build g++ g++-multilib pkg-config nlohmann-json3-dev libncurses-dev libpci-dev
       libunicorn-dev)
test=(libgtest-dev libgmock-dev libbenchmark-dev tmux python3 dosbox mtools dosfstools
      dpkg-dev file libfuse3-dev ipxe-qemu seabios lintian zlib1g-dev ansible-core)
case "${1:-}" in
  build) shift; packages=("${build[@]}") ;;
  test) shift; packages=("${build[@]}" "${test[@]}") ;;
  *) packages=("${build[@]}" "${test[@]}") ;;
esac
packages+=("$@")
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
echo "Installing Debian packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
