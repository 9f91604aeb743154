#!/usr/bin/env bash
# Times the paints of the editing form over the 60-minute MP3 of
# make_hour_mp3.sh at Qt's scale factor 1 and 2, and prints the machine.
# usage: run.sh EDITOR_VIEWS_BENCH MEDIA_DIR
set -euo pipefail
BENCH=${1:?usage: run.sh EDITOR_VIEWS_BENCH MEDIA_DIR}
DIR=${2:?usage: run.sh EDITOR_VIEWS_BENCH MEDIA_DIR}
FILE=$(bash "$(dirname "$0")/../make_hour_mp3.sh" "$DIR")
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
for scale in 1 2; do
  echo "== scale $scale"
  QT_SCALE_FACTOR=$scale "$BENCH" "$FILE"
done
