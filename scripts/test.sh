#!/usr/bin/env bash
# Sets Tessivo up if needed and runs every test: unit and integration tests
# on Qt's offscreen platform, end-to-end tests against the real program
# under Xvfb (each starts its own X server); then the same tests again,
# built with AddressSanitizer and UndefinedBehaviorSanitizer, leaks included;
# last, the Debian package's checks and, as root, its round trip. Tests run
# side by side, one per core: each test process keeps its hint picture, X
# server and temporary files to itself.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSIVO_SANITIZERS=address,undefined >/dev/null
cmake --build build-asan --parallel "$(nproc)"
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --timeout 300 -j "$(nproc)"

tests/package/check-package.sh
