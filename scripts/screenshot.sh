#!/usr/bin/env bash
# Makes the README's screenshots from the program as a terminal shows it:
# verovave-sim on a fresh default machine in a private tmux window, the pane
# captured with its colours and drawn as a PNG by capture_to_png.py.
# Writes docs/main-screen.png and docs/update-in-progress.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build tmux python3 python3-pil fonts-dejavu-core
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVV_TESTS=OFF >/dev/null
cmake --build build -j2 --target verovave-sim >/dev/null

sim="$PWD/build/bin/verovave-sim"
python=/usr/bin/python3  # Debian's, which python3-pil serves
[ -x "$python" ] || python=python3
work=$(mktemp -d)
sock="vv-screenshot-$$"
reader=""

tm() { tmux -u -L "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null || true
  [ -n "$reader" ] && kill "$reader" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {  # TEXT: poll the pane for it, for up to 15 seconds
  for _ in $(seq 300); do
    tm capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "screenshot: \"$1\" never appeared on the screen" >&2
  tm capture-pane -p >&2
  exit 1
}

shot() {  # NAME: the pane as docs/NAME.png
  tm capture-pane -p -e -N >"$work/$1.txt"
  "$python" scripts/capture_to_png.py "$work/$1.txt" "docs/$1.png" \
    --cursor "$(tm display -p '#{cursor_x},#{cursor_y}')"
  echo "docs/$1.png"
}

printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$work/tmux.conf"

# The update runs in a blink; its bus trace, read through a FIFO, holds it
# once the second block's programming has begun (a pipe's worth ahead of
# the reader at most) until the picture is taken.
mkfifo "$work/trace"
"$python" - "$work/trace" "$work/held" "$work/go" <<'PY' &
import os, re, sys, time
fifo, held, go = sys.argv[1:4]
second_block = re.compile(rb"out32 [0-9A-F]{4} 004000")
with open(fifo, "rb", buffering=0) as f:
    seen = b""
    while True:
        data = f.read(65536)
        if not data:
            sys.exit(0)
        seen = seen[-64:] + data
        if second_block.search(seen):
            break
    open(held, "w").close()
    while not os.path.exists(go):
        time.sleep(0.05)
    while f.read(65536):
        pass
PY
reader=$!

mkdir -p docs
tm new-session -d -x 80 -y 25 -c "$work" -e XDG_STATE_HOME="$work/state" -e LANG=C.UTF-8 \
  "$sim --trace trace"
wait_for "Please Select:"
shot main-screen

tm send-keys 2
wait_for "Please Input Update_Name"
tm send-keys -l 'a:\kvx66.bin'
tm send-keys Enter
for _ in $(seq 300); do [ -e "$work/held" ] && break; sleep 0.05; done
[ -e "$work/held" ] || { echo "screenshot: the update never began" >&2; exit 1; }
wait_for "█ █ █"
shot update-in-progress

touch "$work/go"
wait_for " Update Success "
tm send-keys Enter
tm send-keys 3
wait "$reader"
reader=""
