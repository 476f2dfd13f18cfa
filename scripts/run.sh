#!/usr/bin/env bash
# Builds the programs and starts VEROVAVE on the emulated PC.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_TESTS=OFF >/dev/null
cmake --build build -j2 >/dev/null
exec build/bin/verovave-sim "$@"
