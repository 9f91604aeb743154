#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen

# A sound server of our own whose default devices are a null sink and its
# monitor, for the playback tests (there need not be a sound card).
export XDG_RUNTIME_DIR=$(mktemp -d)
stop_sound() {
  pulseaudio --kill 2>/dev/null || true
  rm -rf "$XDG_RUNTIME_DIR"
}
trap stop_sound EXIT
pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=nullsink" \
  --load=module-native-protocol-unix 2>&1 | grep -v "not intended to be run as root" || true
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.2
done

ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
