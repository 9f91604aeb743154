#!/usr/bin/env bash
# Times saving a project over the 60-minute MP3 of make_hour_mp3.sh (1,000
# fragments with gain runs) and opening it again (check pass and apply pass,
# the source scanned once), against an ffmpeg stream copy of the MP3 in the
# same run, with the file in the page cache. Prints the ratios.
# usage: run.sh PROJECT_FILE_BENCH MEDIA_DIR
set -euo pipefail
source "$(dirname "$0")/../hour_bench.sh" "$@"

echo "file: $FILE ($(value frames) frames in $(value fragments) fragments, project $(value bytes) bytes)"
echo "ffmpeg copy:  $ffmpeg_ms ms"
echo "save project: $(value save_ms) ms"
echo "open project: $(value open_ms) ms"
awk -v s="$(value save_ms)" -v o="$(value open_ms)" -v f="$ffmpeg_ms" 'BEGIN {
  printf "open / ffmpeg copy: %.3f (goal: at most 1.4)\n", o / f
  printf "save / ffmpeg copy: %.3f (goal: at most 0.15)\n", s / f
}'
