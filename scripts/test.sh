#!/usr/bin/env bash
# Builds everything with the sanitizers on and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The real-mode program alone through the Makefile generator: it needs the
# target order that only Ninja would find from the files.
cmake -S . -B build-make -G "Unix Makefiles" -DVV_TESTS=OFF >/dev/null
cmake --build build-make -j2 --target verovave_com >/dev/null
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_SANITIZE=ON -DVV_TESTS=ON \
      -DVV_BENCH=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test --output-on-failure -j2 "$@"
