#!/usr/bin/env bash
# Times the export of an edited list (100 joins, gain changes on a quarter of
# the frames) and of the whole 60-minute MP3 against an ffmpeg stream copy of
# the same file, in the same run with the file in the page cache: inside the
# program after the open, and as whole processes (start, open, export, exit)
# like the ffmpeg one. Prints the ratios.
# usage: run.sh MP3_EXPORT_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh MP3_EXPORT_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh MP3_EXPORT_BENCH MEDIA_DIR}
RUNS=3
FILE=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
OUT=$DIR/export-out.mp3

source "$(dirname "$0")/../best_ms.sh"

cat "$FILE" > /dev/null
ffmpeg_ms=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -c copy -y "$DIR/ffmpeg-copy.mp3")
result=$("$BENCH" "$FILE" "$OUT" $RUNS)
edited_process_ms=$(best_ms "$BENCH" "$FILE" "$OUT" 1 edited)
whole_process_ms=$(best_ms "$BENCH" "$FILE" "$OUT" 1 whole)
export_ms=$(echo "$result" | awk '/^export_ms/ { print $2 }')
whole_ms=$(echo "$result" | awk '/^whole_export_ms/ { print $2 }')
frames=$(echo "$result" | awk '/^frames/ { print $2 }')
rm -f "$OUT" "$DIR/ffmpeg-copy.mp3"

echo "file: $FILE ($frames frames exported)"
echo "ffmpeg copy:  $ffmpeg_ms ms"
echo "export:       $export_ms ms (after the open), $edited_process_ms ms (whole process)"
echo "whole export: $whole_ms ms (after the open), $whole_process_ms ms (whole process)"
awk -v e="$export_ms" -v w="$whole_ms" -v ep="$edited_process_ms" -v wp="$whole_process_ms" -v f="$ffmpeg_ms" 'BEGIN {
  printf "export / ffmpeg copy: %.2f after the open (goal: at most 0.35), %.2f whole process\n", e / f, ep / f
  printf "whole export / ffmpeg copy: %.2f after the open (goal: at most 0.3), %.2f whole process\n", w / f, wp / f
}'
