#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"

# The lifetime tests of the controller and the play thread once more, built
# with AddressSanitizer, so that any use of a dead object fails them. Leak
# reports are off: Qt's offscreen platform never frees its screen.
export ASAN_OPTIONS=detect_leaks=0
ASAN_TESTS=(ControllerLifetimeTest OxPlayThreadTest)
cmake -S . -B "$BUILD_DIR-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMELACE_ASAN=ON -DFRAMELACE_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR-asan" -j"$(nproc)" --target "${ASAN_TESTS[@]}"
for test in "${ASAN_TESTS[@]}"; do
  "$BUILD_DIR-asan/bin/$test" --gtest_brief=1
done
