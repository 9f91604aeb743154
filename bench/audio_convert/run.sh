#!/usr/bin/env bash
# Converts the 60-minute 128 kbit/s MP3 and an m4a made from it to WAV, to
# m4a and to MP3 (with the LAME library and with the lame program) at the
# settings users get by default (AAC 160 kbit/s, LAME VBR quality 4), and
# scans their peaks, each against ffmpeg doing the same in the same run,
# with the files in the page cache. Prints the times, the ratios against
# their goals, our peak memory and the machine's load; m4a to m4a also
# against ffmpeg encoding from 16-bit PCM, as our encoders do.
# usage: run.sh AUDIO_CONVERT_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh AUDIO_CONVERT_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh AUDIO_CONVERT_BENCH MEDIA_DIR}
RUNS=${RUNS:-1}
MP3=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
M4A=$DIR/hour128.m4a
if [ ! -s "$M4A" ]; then
  ffmpeg -nostdin -v error -y -i "$MP3" -c:a aac -b:a 128k "$M4A.part.m4a"
  mv "$M4A.part.m4a" "$M4A"
fi
OUT=$DIR/convert-out

source "$(dirname "$0")/../best_ms.sh"

ours() {
  local best="" peak=""
  for _ in $(seq "$RUNS"); do
    local result ms
    result=$("$BENCH" "$@")
    ms=$(echo "$result" | awk '/^ms/ { print $2 }')
    peak=$(echo "$result" | awk '/^peak_kb/ { print $2 }')
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best $peak"
}

report() { # name ours_ms ffmpeg_ms goal peak_kb
  awk -v n="$1" -v o="$2" -v f="$3" -v g="$4" -v p="$5" \
    'BEGIN { printf "%-22s ours %7d ms  ffmpeg %7d ms  ratio %.2f (goal: at most %s)  peak %d MB\n", n, o, f, o / f, g, p / 1024 }'
}

for SRC in "$MP3" "$M4A"; do
  cat "$SRC" > /dev/null
  name=$(basename "$SRC")
  f=$(best_ms ffmpeg -nostdin -v error -y -i "$SRC" "$OUT.wav")
  read -r o p < <(ours "$SRC" "$OUT.wav" wav)
  report "$name to WAV" "$o" "$f" 1.5 "$p"
  f=$(best_ms ffmpeg -nostdin -v error -y -i "$SRC" -c:a aac -b:a 160k "$OUT.m4a")
  read -r o p < <(ours "$SRC" "$OUT.m4a" m4a)
  case $name in
  *.m4a)
    report "$name to m4a" "$o" "$f" 1.15 "$p"
    # Our encoders take 16-bit PCM; ffmpeg's AAC encoder works harder on
    # the quantisation noise of such input than on its decoder's floats.
    f16=$(best_ms ffmpeg -nostdin -v error -y -i "$SRC" -af aformat=sample_fmts=s16 -c:a aac -b:a 160k "$OUT.m4a")
    awk -v o="$o" -v f="$f16" \
      'BEGIN { printf "%-22s ffmpeg from 16-bit PCM %7d ms  ratio %.2f\n", "", f, o / f }'
    ;;
  *) report "$name to m4a" "$o" "$f" 1.2 "$p" ;;
  esac
  f=$(best_ms ffmpeg -nostdin -v error -y -i "$SRC" -c:a libmp3lame -q:a 4 "$OUT.mp3")
  read -r o lib_peak < <(ours "$SRC" "$OUT.mp3" mp3lib)
  report "$name to MP3 (library)" "$o" "$f" 1.2 "$lib_peak"
  read -r o prog_peak < <(ours "$SRC" "$OUT.mp3" mp3prog)
  report "$name to MP3 (program)" "$o" "$f" 1.3 "$prog_peak"
  awk -v p="$prog_peak" -v l="$lib_peak" \
    'BEGIN { printf "%-22s program peak - library peak: %d MB (goal: at most 100 MB)\n", "", (p - l) / 1024 }'
  f=$(best_ms ffmpeg -nostdin -v info -i "$SRC" -af volumedetect -f null -)
  read -r o p < <(ours "$SRC" /dev/null scan)
  report "$name peak scan" "$o" "$f" 1.3 "$p"
done
rm -f "$OUT.wav" "$OUT.m4a" "$OUT.mp3"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
