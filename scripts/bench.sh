#!/usr/bin/env bash
# Builds and runs the benchmarks, printing a table of figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests >/dev/null
cmake -S . -B build -DTESSIVO_BENCHMARKS=ON >/dev/null
cmake --build build --target tessivo_benchmarks >/dev/null
build/bench/tessivo_benchmarks --benchmark_min_time=0.2 "$@"
