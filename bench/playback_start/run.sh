#!/usr/bin/env bash
# Playback start and scrub response on the 60-minute MP3 and m4a. Uses the
# running sound server, or starts one of its own with a null sink.
# usage: run.sh PLAYBACK_START_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh PLAYBACK_START_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh PLAYBACK_START_BENCH MEDIA_DIR}
MP3=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
M4A=$DIR/hour128.m4a
if [ ! -s "$M4A" ]; then
  ffmpeg -nostdin -v error -y -i "$MP3" -c:a aac -b:a 128k "$M4A.part.m4a"
  mv "$M4A.part.m4a" "$M4A"
fi

if ! pactl info >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR=$(mktemp -d)
  pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=nullsink" \
    --load=module-native-protocol-unix 2>&1 | grep -v "not intended to be run as root" || true
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.2; done
  # Recording the monitor with little latency makes the null sink play in
  # small steps, as a sound card does (alone it takes seconds at a time).
  parec -d nullsink.monitor --latency-msec=5 --raw >/dev/null &
  RECORDER=$!
  trap 'kill $RECORDER; pulseaudio --kill 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
  sleep 3
fi
export QT_QPA_PLATFORM=offscreen
for f in "$MP3" "$M4A"; do
  echo "== $(basename "$f")"
  "$BENCH" "$f" 7
done
