#!/usr/bin/env bash
# Makes a 60-minute 128 kbit/s MP3 (one generated minute, encoded once with
# its Info frame and once without, joined so the Info frame comes once) and
# times opening it against an ffmpeg stream copy and a plain read, all in
# the same run and with the file in the page cache. Prints the ratios.
# usage: run.sh MP3_SCAN_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh MP3_SCAN_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh MP3_SCAN_BENCH MEDIA_DIR}
RUNS=3
mkdir -p "$DIR"
FILE=$DIR/hour128.mp3

if [ ! -f "$FILE" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  espeak-ng -w "$tmp/speech.wav" "A minute of sound for timing the frame scan of a long file."
  sox -R -r 44100 -c 2 -n "$tmp/noise.wav" synth 60 pinknoise vol 0.2
  sox -m "$tmp/noise.wav" "|sox $tmp/speech.wav -r 44100 -c 2 -p" "$tmp/minute.wav" trim 0 60
  lame --quiet -b 128 "$tmp/minute.wav" "$tmp/first.mp3"
  lame --quiet -b 128 -t "$tmp/minute.wav" "$tmp/rest.mp3"
  { cat "$tmp/first.mp3"; for _ in $(seq 59); do cat "$tmp/rest.mp3"; done; } > "$FILE.part"
  mv "$FILE.part" "$FILE"
fi

# best_ms COMMAND...: the fastest of $RUNS runs, in milliseconds.
best_ms() {
  local best=""
  for _ in $(seq $RUNS); do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

cat "$FILE" > /dev/null
cat_ms=$(best_ms cat "$FILE")
ffmpeg_ms=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -c copy -f mp3 -y /dev/null)
scan=$("$BENCH" "$FILE" $RUNS)
index_ms=$(echo "$scan" | awk '/^index_ms/ { print $2 }')
open_ms=$(echo "$scan" | awk '/^open_ms/ { print $2 }')
frames=$(echo "$scan" | awk '/^frames/ { print $2 }')

echo "file: $FILE ($(stat -c %s "$FILE") bytes, $frames frames)"
echo "cat:            $cat_ms ms"
echo "ffmpeg copy:    $ffmpeg_ms ms"
echo "mpg123 index:   $index_ms ms"
echo "open (index + parse): $open_ms ms"
awk -v o="$open_ms" -v i="$index_ms" -v f="$ffmpeg_ms" -v c="$cat_ms" 'BEGIN {
  printf "open / ffmpeg copy:  %.2f (goal: at most 1.25)\n", o / f
  printf "index / ffmpeg copy: %.2f\n", i / f
  printf "parse share of open: %.2f\n", (o - i) / o
  printf "open / cat:          %.1f\n", (c > 0 ? o / c : 0)
}'
