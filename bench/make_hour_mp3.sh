#!/usr/bin/env bash
# Makes the 60-minute 128 kbit/s MP3 the MP3 benchmarks time: one generated
# minute, encoded once with its Info frame and once without, joined so that
# the Info frame comes once. Prints the file's path.
# usage: make_hour_mp3.sh MEDIA_DIR
set -euo pipefail
DIR=${1:?usage: make_hour_mp3.sh MEDIA_DIR}
mkdir -p "$DIR"
FILE=$DIR/hour128.mp3
if [ ! -f "$FILE" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  espeak-ng -w "$tmp/speech.wav" "A minute of sound for timing the frame scan of a long file."
  sox -R -r 44100 -c 2 -n "$tmp/noise.wav" synth 60 pinknoise vol 0.2
  sox -R -m "$tmp/noise.wav" "|sox -R $tmp/speech.wav -r 44100 -c 2 -p" "$tmp/minute.wav" trim 0 60
  lame --quiet -b 128 "$tmp/minute.wav" "$tmp/first.mp3"
  lame --quiet -b 128 -t "$tmp/minute.wav" "$tmp/rest.mp3"
  { cat "$tmp/first.mp3"; for _ in $(seq 59); do cat "$tmp/rest.mp3"; done; } > "$FILE.part"
  mv "$FILE.part" "$FILE"
fi
echo "$FILE"
