#!/usr/bin/env bash
# Times the program's start against kid3-qt (Debian's Qt 5 tag editor) on a
# private X server: from exec until the program's window is visible and
# painted (a screenshot of it is not one colour), 5 runs of each,
# interleaved; besides the wall time, the processor time the process had
# used by then, which other load on the machine disturbs less. Framelace
# starts with quiet settings (no agreement) and an empty document; both
# with a fresh HOME. Prints the medians, their ratios and the load.
# usage: run.sh FRAMELACE
set -euo pipefail
FRAMELACE=$(realpath "${1:?usage: run.sh FRAMELACE}")
RUNS=5

if ! command -v kid3-qt >/dev/null; then
  echo "installing kid3-qt (the timing reference)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends kid3-qt >/dev/null
fi

ROOT=$(mktemp -d)
chmod 700 "$ROOT"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ROOT/display" 2>/dev/null &
XVFB_PID=$!
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$ROOT"' EXIT
for _ in $(seq 100); do [ -s "$ROOT/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$ROOT/display")"
unset QT_QPA_PLATFORM

# start_ms PROGRAM...: milliseconds from exec until a window of the process
# is visible and its screenshot holds more than one colour, and the
# processor milliseconds (user and system) the process had used by then.
start_ms() {
  export HOME=$ROOT/home-$RANDOM XDG_CONFIG_HOME XDG_RUNTIME_DIR
  XDG_CONFIG_HOME=$HOME/.config
  XDG_RUNTIME_DIR=$HOME/runtime
  mkdir -p "$XDG_CONFIG_HOME/Ox Software Ltd" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Agreed, and the version check kept to a closed port on this machine.
  printf '[Warnings]\nShowLicenseDlg2017-11-25=false\n[Settings]\nVersionCheckBaseUrl=https://127.0.0.1:9\n' \
    >"$XDG_CONFIG_HOME/Ox Software Ltd/Framelace.conf"
  local t0 t1 pid id
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while :; do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    if [ -n "$id" ] && [ "$(import -window "$id" png:- 2>/dev/null | convert png:- -format %k info: 2>/dev/null || echo 0)" -gt 1 ]; then
      break
    fi
  done
  t1=$(date +%s%N)
  local ticks
  ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$(((t1 - t0) / 1000000)) $((ticks * 1000 / $(getconf CLK_TCK)))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One unmeasured start of each, so that both come from the page cache.
start_ms "$FRAMELACE" >/dev/null
start_ms kid3-qt >/dev/null
framelace_runs=()
kid3_runs=()
framelace_cpu=()
kid3_cpu=()
for _ in $(seq $RUNS); do
  read -r wall cpu < <(start_ms "$FRAMELACE")
  framelace_runs+=("$wall")
  framelace_cpu+=("$cpu")
  read -r wall cpu < <(start_ms kid3-qt)
  kid3_runs+=("$wall")
  kid3_cpu+=("$cpu")
done
f=$(printf '%s\n' "${framelace_runs[@]}" | median)
k=$(printf '%s\n' "${kid3_runs[@]}" | median)
fc=$(printf '%s\n' "${framelace_cpu[@]}" | median)
kc=$(printf '%s\n' "${kid3_cpu[@]}" | median)
echo "framelace start: ${framelace_runs[*]} ms (median $f), processor ${framelace_cpu[*]} ms (median $fc)"
echo "kid3-qt start:   ${kid3_runs[*]} ms (median $k), processor ${kid3_cpu[*]} ms (median $kc)"
awk -v f="$f" -v k="$k" -v fc="$fc" -v kc="$kc" 'BEGIN {
  printf "framelace / kid3-qt: %.2f (goal: at most 1.0), processor time %.2f\n", f / k, fc / kc
}'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
