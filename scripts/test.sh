#!/usr/bin/env bash
# Builds everything with the sanitizers on and runs every test. Each step's
# time goes to stderr, for the README's table. Arguments go to the second
# ctest (`-L fast` runs the quick part only).
set -euo pipefail
cd "$(dirname "$0")/.."
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s" >&2
}
step packages scripts/deps.sh
# The Makefile generator, which needs the target order that only Ninja would
# find from the files, builds the real-mode program and its comparison with
# the built-in one without sanitizers: there the scenarios of millions of
# chip status reads run too.
step "release configure" cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
     -DVV_TESTS=ON >/dev/null
step "release build" cmake --build build-make -j2 --target verovave_com dos_sim_tests >/dev/null
step "release comparison" ctest --test-dir build-make --output-on-failure -j2 -R "SameRun"
step "test configure" cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DVV_SANITIZE=ON -DVV_TESTS=ON -DVV_BENCH=ON >/dev/null
step "test build" cmake --build build-test -j2
step "tests" ctest --test-dir build-test --output-on-failure -j2 "$@"
