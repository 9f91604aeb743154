# Sourced by the benchmarks that time a program on the 60-minute MP3 of
# make_hour_mp3.sh against an ffmpeg stream copy in the same run:
#   source "$(dirname "$0")/../hour_bench.sh" "$@"    # BENCH MEDIA_DIR
# reads the file once into the page cache, times the copy into ffmpeg_ms,
# runs BENCH FILE RUNS, and leaves FILE and value NAME, the value of the
# program's output line "NAME value".
BENCH=${1:?usage: run.sh BENCH_PROGRAM MEDIA_DIR}
DIR=${2:?usage: run.sh BENCH_PROGRAM MEDIA_DIR}
RUNS=3
HERE=$(dirname "${BASH_SOURCE[0]}")
FILE=$(bash "$HERE/make_hour_mp3.sh" "$DIR")

source "$HERE/best_ms.sh"

cat "$FILE" > /dev/null
ffmpeg_ms=$(best_ms ffmpeg -nostdin -v error -i "$FILE" -c copy -f mp3 -y /dev/null)
result=$("$BENCH" "$FILE" $RUNS)
value() { echo "$result" | awk -v k="$1" '$1 == k { print $2 }'; }
