#!/usr/bin/env bash
# Sets Tessivo up if needed and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Tessivo needs a display and none is set: run this from a desktop session, or without one: xvfb-run -a build/app/Tessivo" >&2
  exit 1
fi
exec build/app/Tessivo
