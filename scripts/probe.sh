#!/usr/bin/env bash
# Runs the real Tessivo and a bare Qt program with the same window under
# Xvfb, ROUNDS times each (default 15), and prints start-up, CPU, memory and
# hint latency figures.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-15}"
scripts/setup.sh >/dev/null
dpkg-query -W -f='${Status}' dbus 2>/dev/null | grep -q "install ok installed" || {
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo; $sudo apt-get install -y -qq dbus >/dev/null; }
cmake -S . -B build -DTESSIVO_BENCHMARKS=ON >/dev/null
cmake --build build --target Tessivo bare_qt_window startup_probe >/dev/null
build/bench/startup_probe "$rounds" "$PWD/build/app/Tessivo" "$PWD/build/bench/bare_qt_window"
