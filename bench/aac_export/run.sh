#!/usr/bin/env bash
# Exports the whole 60-minute m4a (made from the hour MP3 at 128 kbit/s)
# into a new m4a, against ffmpeg's stream copy into an m4a in the same run,
# with the file in the page cache: the whole process's time and peak memory
# (/usr/bin/time) and the program's own open and export times.
# usage: run.sh AAC_EXPORT_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh AAC_EXPORT_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh AAC_EXPORT_BENCH MEDIA_DIR}
RUNS=${RUNS:-3}
MP3=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
M4A=$DIR/hour128.m4a
if [ ! -s "$M4A" ]; then
  ffmpeg -nostdin -v error -y -i "$MP3" -c:a aac -b:a 128k "$M4A.part.m4a"
  mv "$M4A.part.m4a" "$M4A"
fi
OUT=$DIR/aac-export-out.m4a
cat "$M4A" > /dev/null

# timed COMMAND...: "seconds peak_kb" of the fastest of $RUNS runs.
timed() {
  local best="" peak=""
  for _ in $(seq "$RUNS"); do
    local result
    result=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1)
    if [ -z "$best" ] || awk -v a="${result% *}" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=${result% *}
      peak=${result#* }
    fi
  done
  echo "$best $peak"
}

read -r ffmpeg_s ffmpeg_kb < <(timed ffmpeg -nostdin -v error -y -i "$M4A" -c copy "$OUT")
read -r ours_s ours_kb < <(timed "$BENCH" "$M4A" "$OUT")
inner=$("$BENCH" "$M4A" "$OUT")
rm -f "$OUT"
value() { echo "$inner" | awk -v k="$1" '$1 == k { print $2 }'; }
echo "file: $M4A ($(value frames) frames), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "in process: open $(value open_ms) ms, open and export $(value export_ms) ms"
echo "of our peak, mapped program and libraries: $(( $(value rss_file_kb) / 1024 )) MB"
awk -v o="$ours_s" -v f="$ffmpeg_s" -v p="$ours_kb" -v q="$ffmpeg_kb" -v n="$(value frames)" 'BEGIN {
  printf "whole process: ours %.2f s, ffmpeg -c copy %.2f s, ratio %.2f\n", o, f, o / f
  printf "peak memory: ours %.1f MB (goal: at most 50 MB), ffmpeg %.1f MB, %.0f B a frame above ffmpeg\n",
    p / 1024, q / 1024, (p - q) * 1024 / n
}'
