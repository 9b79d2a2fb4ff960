#!/usr/bin/env bash
# Sets Tessivo up if needed and runs every test: unit and integration tests
# on Qt's offscreen platform, end-to-end tests against the real program
# under Xvfb (each starts its own X server).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure --timeout 300
