#!/usr/bin/env bash
# Runs the real Tessivo and a bare Qt program with the same window under
# Xvfb, ROUNDS times each (default 15), and prints start-up, CPU, memory and
# hint latency figures. SETTING is "plain" (a bare X server, the default),
# "desktop" (the GTK platform theme and the IBus input method, as on a
# desktop) or "wayland" (both programs as clients of Weston, which shows its
# output on the X server; no hint latency there).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh
rounds="${1:-15}"
setting="${2:-plain}"
scripts/setup.sh --tests >/dev/null
needed=(dbus)
[ "$setting" = desktop ] && needed+=(ibus qt6-gtk-platformtheme gnome-themes-extra)
[ "$setting" = wayland ] && needed+=(weston qt6-wayland)
install_missing "${needed[@]}"
cmake -S . -B build -DTESSIVO_BENCHMARKS=ON >/dev/null
cmake --build build --target Tessivo bare_qt_window startup_probe >/dev/null
build/bench/startup_probe "$rounds" "$PWD/build/app/Tessivo" "$PWD/build/bench/bare_qt_window" "$setting"
