#!/usr/bin/env bash
# Times convert_bench on the 60-minute MP3 against ffmpeg (and cp for the
# save) doing the same work in the same run, with the file in the page
# cache. Prints each ratio with its goal.
# usage: run.sh CONVERT_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh CONVERT_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh CONVERT_BENCH MEDIA_DIR}
RUNS=1
FILE=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
OUT=$DIR/convert-bench
rm -rf "$OUT"
mkdir -p "$OUT"

source "$(dirname "$0")/../best_ms.sh"

cat "$FILE" > /dev/null
result=$("$BENCH" "$FILE" "$OUT")
value() { echo "$result" | awk -v k="$1" '$1 == k { print $2 }'; }
report() { # name ours_ms theirs_ms what goal
  [ -n "$2" ] || { echo "$1: not run (no such encoder)"; return; }
  awk -v n="$1" -v o="$2" -v t="$3" -v w="$4" -v g="$5" \
    'BEGIN { printf "%-16s ours %7d ms  %-22s %7d ms  ratio %.2f (goal: at most %s)\n", n, o, w, t, o / t, g }'
}

if [ -n "$(value convert_mp3_ms)" ]; then
  t=$(best_ms ffmpeg -nostdin -v error -y -i "$FILE" -c:a libmp3lame -q:a 4 "$OUT/ffmpeg.mp3")
  report "LAME VBR 4" "$(value convert_mp3_ms)" "$t" "ffmpeg libmp3lame" 1.25
else
  report "LAME VBR 4" "" "" "" ""
fi
t=$(best_ms ffmpeg -nostdin -v error -y -i "$FILE" -c:a aac -b:a 160k "$OUT/ffmpeg.m4a")
report "AAC 160k" "$(value convert_aac_ms)" "$t" "ffmpeg aac" 1.25
t=$(best_ms ffmpeg -nostdin -v error -y -i "$FILE" "$OUT/ffmpeg.wav")
report "WAV" "$(value convert_wav_ms)" "$t" "ffmpeg wav" 1.5
t=$(best_ms cp "$OUT/ffmpeg.wav" "$OUT/cp.wav")
report "save WAV" "$(value save_wav_ms)" "$t" "cp" 1.5
t=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -f null -)
report "peak scan" "$(value scan_ms)" "$t" "ffmpeg -f null" 1.25
t=$(best_ms ffmpeg -nostdin -v error -y -i "$FILE" -c copy -f mp3 "$OUT/ffmpeg-copy.mp3")
report "export" "$(value export_ms)" "$t" "ffmpeg -c copy" 0.5
report "60 tracks" "$(value tracks_ms)" "$t" "ffmpeg -c copy" 0.6
rm -rf "$OUT"
