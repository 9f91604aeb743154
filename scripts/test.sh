#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite;
# then builds the tests of the engine, the AAC helper library and the
# edit-list archive once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug) and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
SANITIZE_DIR=${SANITIZE_DIR:-build-sanitize}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"

cmake -S . -B "$SANITIZE_DIR" -DCMAKE_BUILD_TYPE=Debug -DFRAMELACE_SANITIZE=ON -DFRAMELACE_BENCH=OFF \
  -DFRAMELACE_FIXTURES="$(cd "$BUILD_DIR" && pwd)/fixtures" >/dev/null
cmake --build "$SANITIZE_DIR" -j"$(nproc)" --target core_tests
# Leaks are left to the normal run: Qt and FFmpeg keep global state to the end.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$SANITIZE_DIR" --output-on-failure -j"$(nproc)"
