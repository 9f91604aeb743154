#!/usr/bin/env bash
# Times opening the 60-minute MP3 of make_hour_mp3.sh into the main window
# until its views have painted it, against an ffmpeg stream copy of the same
# file in the same run, with the file in the page cache. Prints the ratios.
# usage: run.sh WINDOW_OPEN_BENCH MEDIA_DIR
set -euo pipefail
source "$(dirname "$0")/../hour_bench.sh" "$@"

echo "file: $FILE ($(value frames) frames)"
echo "ffmpeg copy:          $ffmpeg_ms ms"
echo "open (loadFiles):     $(value open_ms) ms"
echo "open until painted:   $(value painted_ms) ms"
awk -v o="$(value open_ms)" -v p="$(value painted_ms)" -v f="$ffmpeg_ms" 'BEGIN {
  printf "open / ffmpeg copy:          %.3f (goal: at most 1.25)\n", o / f
  printf "open and paint / ffmpeg copy: %.3f (goal: at most 1.5)\n", p / f
}'
