#!/usr/bin/env bash
# Counts the instructions Tessivo and the bare Qt program with the same
# window (bench/BareQt.cpp) execute from exec to their first paint, under
# callgrind on an X server of their own. The count ends where Qt's
# backing store first hands a painted window to the server; instructions do
# not depend on the machine's load, so one run of each is enough.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh
scripts/setup.sh --tests >/dev/null
install_missing valgrind
cmake -S . -B build -DTESSIVO_BENCHMARKS=ON >/dev/null
cmake --build build --target Tessivo bare_qt_window >/dev/null

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [ -s "$work/display" ]; do sleep 0.1; done
display=":$(cat "$work/display")"

# Runs one program under callgrind until its first flush to the X server has
# been dumped, and prints the instructions counted to that point.
instructions_to_first_paint() {
  local name=$1 program=$2 out=$work/$1.callgrind
  # A session bus of its own, as on a desktop: without one, Qt's
  # accessibility would have libdbus start dbus-launch.
  env -i PATH="$PATH" HOME="$work" DISPLAY="$display" LANG=C.UTF-8 \
    dbus-run-session -- valgrind --tool=callgrind --callgrind-out-file="$out" \
    --dump-after='QBackingStore::flush*' "$program" >/dev/null 2>&1 &
  local pid=$!
  until [ -s "$out.1" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended before its first paint" >&2; return 1; }
    sleep 0.2
  done
  pkill -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-8s %s\n' "$name" "$(sed -n 's/^summary: //p' "$out.1")"
}

echo "instructions from exec to the first paint"
instructions_to_first_paint Tessivo "$PWD/build/app/Tessivo"
instructions_to_first_paint bare "$PWD/build/bench/bare_qt_window"
