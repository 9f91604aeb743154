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

# A private runtime folder, X server and sound server for the tests that
# need a real display (window shapes, screenshots, opening web pages) or a
# sound device (playback); stopped on exit.
RUNTIME_DIR=$(mktemp -d)
chmod 700 "$RUNTIME_DIR"
export XDG_RUNTIME_DIR="$RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$RUNTIME_DIR/display" 2>"$RUNTIME_DIR/xvfb.log" &
XVFB_PID=$!
stop_servers() {
  pulseaudio --kill 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  rm -rf "$RUNTIME_DIR"
}
trap stop_servers EXIT
for _ in $(seq 100); do
  [ -s "$RUNTIME_DIR/display" ] && break
  sleep 0.1
done
[ -s "$RUNTIME_DIR/display" ] || { cat "$RUNTIME_DIR/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$RUNTIME_DIR/display")"

export QT_QPA_PLATFORM=offscreen

# The sound server's default devices are a null sink and its monitor (there
# need not be a sound card).
pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=nullsink" \
  --load=module-native-protocol-unix 2>&1 | grep -v "not intended to be run as root" || true
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.2
done

ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"

cmake -S . -B "$SANITIZE_DIR" -DCMAKE_BUILD_TYPE=Debug -DFRAMELACE_SANITIZE=ON -DFRAMELACE_BENCH=OFF \
  -DFRAMELACE_FIXTURES="$(cd "$BUILD_DIR" && pwd)/fixtures" >/dev/null
cmake --build "$SANITIZE_DIR" -j"$(nproc)" --target core_tests
# Leaks are left to the normal run: Qt and FFmpeg keep global state to the end.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$SANITIZE_DIR" --output-on-failure -j"$(nproc)"
