#!/usr/bin/env bash
# Times opening the 60-minute MP3 of make_hour_mp3.sh into a bound model and
# controller, a level-range recalculation and a zoom step, against an ffmpeg
# stream copy of the same file in the same run, with the file in the page
# cache; and the whole process that starts, opens it once and exits. Prints
# the ratios.
# usage: run.sh CONTROLLER_OPEN_BENCH MEDIA_DIR
set -euo pipefail
source "$(dirname "$0")/../hour_bench.sh" "$@"
process_ms=$(best_ms "$BENCH" "$FILE" 1)

echo "file: $FILE ($(value frames) frames)"
echo "ffmpeg copy:        $ffmpeg_ms ms"
echo "open into document: $(value open_ms) ms, $process_ms ms (whole process)"
echo "level range:        $(value range_ms) ms"
echo "zoom step:          $(value zoom_ms) ms"
awk -v o="$(value open_ms)" -v r="$(value range_ms)" -v z="$(value zoom_ms)" -v f="$ffmpeg_ms" -v p="$process_ms" 'BEGIN {
  printf "open / ffmpeg copy:        %.3f (goal: at most 0.5), %.3f whole process (goal: at most 0.25)\n", o / f, p / f
  printf "level range / ffmpeg copy: %.3f (goal: at most 0.05)\n", r / f
  printf "zoom step / ffmpeg copy:   %.5f (goal: at most 0.05)\n", z / f
}'
