#!/usr/bin/env bash
# Times the undo commands on the 60-minute MP3 of make_hour_mp3.sh, split
# into 1,000 fragments, against an ffmpeg stream copy of the same file in the
# same run, with the file in the page cache. Prints the ratios.
# usage: run.sh UNDO_COMMANDS_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh UNDO_COMMANDS_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh UNDO_COMMANDS_BENCH MEDIA_DIR}
RUNS=3
FILE=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")

source "$(dirname "$0")/../best_ms.sh"

cat "$FILE" > /dev/null
ffmpeg_ms=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -c copy -f mp3 -y /dev/null)
result=$("$BENCH" "$FILE" $RUNS)
value() { echo "$result" | awk -v k="$1" '$1 == k { print $2 }'; }

echo "file: $FILE ($(value frames) frames in $(value fragments) fragments)"
echo "ffmpeg copy: $ffmpeg_ms ms"
for step in fade fade_undo fade_redo delete delete_undo delete_redo; do
  awk -v s="$step" -v t="$(value ${step}_ms)" -v f="$ffmpeg_ms" 'BEGIN {
    printf "%-12s %8.3f ms  %.4f of the copy (goal: at most 0.1)\n", s, t, t / f
  }'
done
echo "history of $(value history_commands) commands: $(value history_heap_kib) KiB of heap, of which the last 200 edits $(value edits_heap_kib) KiB"
