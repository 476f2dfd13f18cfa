#!/usr/bin/env bash
# Builds everything with the sanitizers on and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The Makefile generator, which needs the target order that only Ninja would
# find from the files, builds the real-mode program and its comparison with
# the built-in one without sanitizers: there the scenarios of millions of
# chip status reads run too.
cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DVV_TESTS=ON >/dev/null
cmake --build build-make -j2 --target verovave_com dos_sim_tests >/dev/null
ctest --test-dir build-make --output-on-failure -j2 -R "SameRun"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_SANITIZE=ON -DVV_TESTS=ON \
      -DVV_BENCH=ON >/dev/null
cmake --build build-test -j2
ctest --test-dir build-test --output-on-failure -j2 "$@"
