#!/usr/bin/env bash
# Builds the program and starts it: bash scripts/run.sh [options] [file].
# Installs what is missing first (quietly, and without apt when everything
# is there). The options and the file go to the program unchanged.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); start an X server, or run under xvfb-run" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program, the AAC helper library it loads and its shared files.
cmake --build "$BUILD_DIR" --target framelace -j"$(nproc)" >/dev/null
exec "$BUILD_DIR/bin/framelace" "$@"
