#!/usr/bin/env bash
# Times the undo commands on the 60-minute MP3, split into 1,000 fragments,
# against an ffmpeg stream copy of the same file in the same run. Prints the
# ratios and the heap the history holds.
# usage: run.sh UNDO_COMMANDS_BENCH MEDIA_DIR
set -euo pipefail
source "$(dirname "$0")/../hour_bench.sh" "$@"

echo "file: $FILE ($(value frames) frames in $(value fragments) fragments)"
echo "ffmpeg copy: $ffmpeg_ms ms"
for step in fade fade_undo fade_redo delete delete_undo delete_redo; do
  awk -v s="$step" -v t="$(value ${step}_ms)" -v f="$ffmpeg_ms" 'BEGIN {
    printf "%-12s %8.3f ms  %.4f of the copy (goal: at most 0.1)\n", s, t, t / f
  }'
done
echo "history of $(value history_commands) commands: $(value history_heap_kib) KiB of heap," \
  "of which the last 200 edits $(value edits_heap_kib) KiB"
