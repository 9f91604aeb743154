#!/usr/bin/env bash
# Times opening the 60-minute 128 kbit/s MP3 of make_hour_mp3.sh against an
# ffmpeg stream copy and a plain read, all in the same run and with the file
# in the page cache, inside the program and as a whole process (start, open,
# exit) like the ffmpeg one. Prints the ratios.
# usage: run.sh MP3_SCAN_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh MP3_SCAN_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh MP3_SCAN_BENCH MEDIA_DIR}
RUNS=3
FILE=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")

source "$(dirname "$0")/../best_ms.sh"

cat "$FILE" > /dev/null
cat_ms=$(best_ms cat "$FILE")
ffmpeg_ms=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -c copy -f mp3 -y /dev/null)
scan=$("$BENCH" "$FILE" $RUNS)
process_ms=$(best_ms "$BENCH" "$FILE" 1 open)
index_ms=$(echo "$scan" | awk '/^index_ms/ { print $2 }')
open_ms=$(echo "$scan" | awk '/^open_ms/ { print $2 }')
frames=$(echo "$scan" | awk '/^frames/ { print $2 }')

echo "file: $FILE ($(stat -c %s "$FILE") bytes, $frames frames)"
echo "cat:            $cat_ms ms"
echo "ffmpeg copy:    $ffmpeg_ms ms"
echo "mpg123 index:   $index_ms ms"
echo "open (index + parse): $open_ms ms, $process_ms ms (whole process)"
awk -v o="$open_ms" -v i="$index_ms" -v f="$ffmpeg_ms" -v c="$cat_ms" -v p="$process_ms" 'BEGIN {
  printf "open / ffmpeg copy:  %.2f, %.2f whole process (goal: at most 0.25)\n", o / f, p / f
  printf "index / ffmpeg copy: %.2f\n", i / f
  printf "parse share of open: %.2f\n", (o - i) / o
  printf "open / cat:          %.1f\n", (c > 0 ? o / c : 0)
}'
