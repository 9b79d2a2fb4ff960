#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60), seeded with the bitmap suite and the real form
# description. Findings are written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh
seconds="${1:-60}"
scripts/setup.sh --tests >/dev/null
# llvm-14 holds the symbolizer that gives the sanitizers' reports their
# source lines.
install_missing clang libclang-rt-14-dev llvm-14

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVO_TESTS=OFF -DTESSIVO_FUZZ=ON -DTESSIVO_SANITIZERS=address,undefined >/dev/null
cmake --build build-fuzz --target bitmap_fuzzer form_reader_fuzzer

mkdir -p build-fuzz/corpus/bitmap build-fuzz/corpus/form build-fuzz/findings
[ -d ../shared/bmpsuite ] && find ../shared/bmpsuite -name '*.bmp' -exec cp {} build-fuzz/corpus/bitmap/ \;
cp app/hint.bmp build-fuzz/corpus/bitmap/
cp app/UnitFormTessivo.dfm build-fuzz/corpus/form/

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
run_fuzzer() {
  local fuzzer="$1" corpus="$2"
  echo "Running ${fuzzer} for ${seconds} s"
  "build-fuzz/fuzz/${fuzzer}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="build-fuzz/findings/${fuzzer}-" -print_final_stats=1 \
    "build-fuzz/corpus/${corpus}" 2>&1 | tail -n 12
}
run_fuzzer bitmap_fuzzer bitmap
run_fuzzer form_reader_fuzzer form
