#!/usr/bin/env bash
# Starts VEROVAVE on the emulated PC, built first in the checkout. It runs
# in the caller's folder: that is its drive C: and where relative names lead.
# VV_BUILD_DIR names another build folder than the checkout's build/; one
# that is configured already is built as it is, only the two programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VV_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run.sh: first run, configuring the build in $build" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_TESTS=OFF >/dev/null
fi
targets=(--target verovave-sim verovave_com)
# The build's progress goes to stderr, standard output is the program's;
# a build with nothing to do says nothing.
cmake --build "$build" -j2 "${targets[@]}" |
  { grep --line-buffered -v -e '^\[0/[0-9]*\] Re-checking globbed directories' \
         -e '^ninja: no work to do' -e '^\[ *[0-9]*%\] Built target' || true; } >&2
exec "$build/bin/verovave-sim" "$@"
