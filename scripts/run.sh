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
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  echo "run.sh: configuring a new build in $BUILD_DIR"
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program, the AAC helper library it loads and its shared files. A first
# build takes minutes: its steps show with their percentage as they run. The
# lines every build prints, work or not, are left out, so that a start with
# nothing to rebuild prints nothing of the build; errors and warnings show.
# The filter passes each line on as it comes (mawk would hold a pipe's lines
# back in lumps of kilobytes); grep's status 1 only says nothing was left.
cmake --build "$BUILD_DIR" --target framelace -j"$(nproc)" | {
  grep --line-buffered -v -E 'Built target |Automatic .*for target |Consolidate compiler generated dependencies|Scanning dependencies of target |^ninja: no work to do' ||
    [ $? -eq 1 ]
}
exec "$BUILD_DIR/bin/framelace" "$@"
