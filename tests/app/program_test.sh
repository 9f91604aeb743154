#!/usr/bin/env bash
# The real program under an X server of its own, driven as a user would:
# xdotool finds its windows and types, screenshots show what it drew, and
# the settings file is read back. Each case runs in a fresh HOME.
#
#   program_test.sh CASE BUILD_DIR SOURCE_DIR
set -euo pipefail
CASE=$1
BUILD=$(cd "$2" && pwd)
SOURCE=$(cd "$3" && pwd)
PROGRAM=$BUILD/bin/framelace

ROOT=$(mktemp -d)
chmod 700 "$ROOT"
export HOME=$ROOT/home XDG_CONFIG_HOME=$ROOT/config XDG_RUNTIME_DIR=$ROOT/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
CONF="$XDG_CONFIG_HOME/Ox Software Ltd/Framelace.conf"
MAIN_TITLE="^Framelace - Untitled Project\$"
XVFB_PID=
PROGRAM_PID=
SERVER_PID=
PULSE=

cleanup() {
  [ -n "$PULSE" ] && pulseaudio --kill 2>/dev/null || true
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$ROOT"
}
trap cleanup EXIT

fail() {
  echo "FAIL [$CASE]: $*" >&2
  [ -f "$ROOT/out" ] && sed 's/^/  program: /' "$ROOT/out" >&2
  exit 1
}

# start_x WIDTHxHEIGHT: a private X server of that screen size.
start_x() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$ROOT/display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$ROOT/display" ] && break
    sleep 0.1
  done
  [ -s "$ROOT/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$ROOT/display")"
}

# restart_x WIDTHxHEIGHT: the X server again, with a screen of another size.
restart_x() {
  kill "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  rm -f "$ROOT/display"
  start_x "$1"
}

# start_sound: a private sound server whose default device is a null sink.
start_sound() {
  pulseaudio -D --exit-idle-time=-1 -n --load="module-null-sink sink_name=nullsink" \
    --load=module-native-protocol-unix 2>/dev/null || fail "pulseaudio did not start"
  PULSE=1
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && return
    sleep 0.2
  done
  fail "pulseaudio does not answer"
}

# playing SECONDS: whether a stream plays into the sound server within that
# time.
playing() {
  for _ in $(seq $(($1 * 10))); do
    [ -n "$(pactl list short sink-inputs)" ] && return 0
    sleep 0.1
  done
  return 1
}

# start ARGS...: the program in the background. Its version check goes to
# a closed port on this machine unless the case named a server.
start() {
  case $CASE in
  help | version | unknown_option) ;;
  *) grep -qs VersionCheckBaseUrl "$CONF" || seed "Settings/VersionCheckBaseUrl=https://127.0.0.1:9" ;;
  esac
  "$PROGRAM" "$@" >"$ROOT/out" 2>&1 &
  PROGRAM_PID=$!
}

# finish: waits for the program; its exit code is in RC.
finish() {
  RC=0
  wait "$PROGRAM_PID" || RC=$?
  PROGRAM_PID=
}

# window TITLE_REGEX: the id of the visible window of that title, waiting
# up to 20 seconds.
window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1 || true
}

# press WINDOW KEYS...: keys typed into that window.
press() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --delay 50 "$@"
}

# seed KEY=VALUE...: settings written before the program starts.
seed() {
  mkdir -p "$(dirname "$CONF")"
  local group="" line key
  for line in "$@"; do
    key=${line%%=*}
    echo "[${key%%/*}]" >>"$CONF"
    echo "${key#*/}=${line#*=}" >>"$CONF"
  done
}

# setting GROUP KEY: a value of the settings file, empty when absent.
setting() {
  [ -f "$CONF" ] || return 0
  awk -v group="[$1]" -v key="$2" '
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$CONF"
}

# start_version_server: the local HTTPS server of the version tests (its
# certificate trusted by nobody); its first port in VERSION_PORT.
start_version_server() {
  mkdir "$ROOT/tls"
  bash "$SOURCE/tests/app/make_certificate.sh" "$ROOT/tls"
  python3 "$SOURCE/tests/app/version_server.py" "$ROOT/tls/server.pem" "$ROOT/tls/server.key" "$ROOT/server.log" 170 \
    >"$ROOT/ports" 2>/dev/null &
  SERVER_PID=$!
  for _ in $(seq 100); do
    [ -s "$ROOT/ports" ] && break
    sleep 0.1
  done
  VERSION_PORT=$(cut -d' ' -f1 "$ROOT/ports")
  [ -n "$VERSION_PORT" ] || fail "version server did not start"
}

# connections: how many connections the version server accepted.
connections() {
  if [ -f "$ROOT/server.log" ]; then grep -c '"event": "connect"' "$ROOT/server.log" || true; else echo 0; fi
}

expect_eq() {
  [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}

quiet_start() {
  seed "Warnings/ShowLicenseDlg2017-11-25=false"
}

# main_window: the main window's id once it is up and the agreement is not.
main_window() {
  local id
  id=$(window "$MAIN_TITLE")
  [ -n "$id" ] || fail "no main window"
  echo "$id"
}

geometry() {
  xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }'
}

# await_geometry WINDOW CHECK: the window's "WIDTH HEIGHT X Y" once the
# function CHECK accepts them (as its four arguments), or the last seen after
# 20 seconds. A window fitted to its screen once shown takes its size a
# moment after it appears, later still on a busy machine.
await_geometry() {
  local now
  for _ in $(seq 200); do
    now=$(xdotool getwindowgeometry "$1" |
      awk '/Position/ { split($2, p, ",") } /Geometry/ { split($2, g, "x") } END { print g[1], g[2], p[1], p[2] }')
    # shellcheck disable=SC2086
    "$2" $now && break
    sleep 0.1
  done
  echo "$now"
}

exit_program() {
  press "$1" ctrl+q
  finish
  expect_eq "$RC" 0 "exit code after File, Exit"
}

case $CASE in
fresh_accept)
  # The window comes first, then the agreement over it; accepting it
  # records the agreement and leaves the empty document.
  start_x 1280x1024
  start
  main=$(main_window)
  dialog=$(window "^License Agreement\$")
  [ -n "$dialog" ] || fail "no agreement on a fresh start"
  expect_eq "$(setting Warnings ShowLicenseDlg2017-11-25)" "" "agreement key before the answer"
  press "$dialog" alt+a
  for _ in $(seq 50); do [ -n "$(setting Warnings ShowLicenseDlg2017-11-25)" ] && break; sleep 0.1; done
  expect_eq "$(setting Warnings ShowLicenseDlg2017-11-25)" false "agreement key"
  expect_eq "$(setting Settings DefaultShowLicenseDlg2020-04-24)" true "default agreement key"
  expect_eq "$(xdotool getwindowname "$main")" "Framelace - Untitled Project" "title"

  # The first window is drawn: not blank, with coloured icons in the tool
  # bars.
  import -window "$main" "$ROOT/shot.png"
  colours=$(convert "$ROOT/shot.png" -format %k info:)
  [ "$colours" -gt 200 ] || fail "the window looks blank ($colours colours)"
  # The tool bars' rows, where the icons are: blue, green and red shapes.
  # Without a document most commands are off and their icons grey; Open,
  # Record and the options' icons keep their colours.
  toolbars=$(convert "$ROOT/shot.png" -crop 1280x200+0+20 -colorspace HSL -channel G -separate \
    -threshold 50% -format "%[fx:mean]" info:)
  awk -v m="$toolbars" 'BEGIN { exit !(m > 0.003) }' || fail "no coloured icons in the tool bars ($toolbars)"
  exit_program "$main"
  ;;

decline | escape)
  # Declining (or Escape) ends the program with 1 before anything else:
  # nothing recorded, the file named not opened.
  start_x 1280x1024
  seed "Settings/probe=1"
  cp "$BUILD/fixtures/mp3/cbr128_joint.mp3" "$ROOT/song.mp3"
  start -e "$ROOT/song.mp3"
  main_window >/dev/null
  dialog=$(window "^License Agreement\$")
  [ -n "$dialog" ] || fail "no agreement"
  if [ "$CASE" = decline ]; then press "$dialog" alt+d; else press "$dialog" Escape; fi
  finish
  expect_eq "$RC" 1 "exit code"
  expect_eq "$(setting Warnings ShowLicenseDlg2017-11-25)" "" "agreement key"
  expect_eq "$(setting Settings DefaultShowLicenseDlg2020-04-24)" "" "default agreement key"
  if setting Settings recentFileList | grep -q song; then fail "the file was opened"; fi
  ;;

agreed | agreed_by_default | touch_option | desktop_option)
  # No agreement when it was given, or when its default says so; -t and -d
  # change nothing.
  start_x 1280x1024
  args=()
  case $CASE in
  agreed | touch_option | desktop_option) quiet_start ;;
  agreed_by_default) seed "Settings/DefaultShowLicenseDlg2020-04-24=false" ;;
  esac
  [ "$CASE" = touch_option ] && args=(-t)
  [ "$CASE" = desktop_option ] && args=(-d)
  start "${args[@]}"
  main=$(main_window)
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^License Agreement$' || true)" ] || fail "agreement shown"
  expect_eq "$(setting Warnings ShowLicenseDlg2017-11-25)" false "agreement key written again"
  expect_eq "$(setting Settings DefaultShowLicenseDlg2020-04-24)" true "default agreement key written again"
  exit_program "$main"
  ;;

version_accept | version_decline)
  # The version check waits for the agreement: no connection while it is
  # open, one after Accept, none after Decline.
  start_x 1280x1024
  start_version_server
  seed "Settings/VersionCheckBaseUrl=https://127.0.0.1:$VERSION_PORT/xml/3.2.6.0"
  start
  main_window >/dev/null
  dialog=$(window "^License Agreement\$")
  [ -n "$dialog" ] || fail "no agreement"
  sleep 1
  expect_eq "$(connections)" 0 "connections while the agreement is open"
  if [ "$CASE" = version_accept ]; then
    press "$dialog" alt+a
    for _ in $(seq 100); do [ "$(connections)" -gt 0 ] && break; sleep 0.1; done
    sleep 1
    expect_eq "$(connections)" 1 "connections after Accept"
    exit_program "$(main_window)"
  else
    press "$dialog" alt+d
    finish
    expect_eq "$RC" 1 "exit code"
    sleep 1
    expect_eq "$(connections)" 0 "connections after Decline"
  fi
  ;;

help | version | unknown_option)
  # The parser answers these itself, before any window.
  start_x 1280x1024
  case $CASE in
  help) start --help ;;
  version) start --version ;;
  unknown_option) start --frobnicate ;;
  esac
  finish
  rc=$RC
  case $CASE in
  help)
    expect_eq "$rc" 0 "exit code"
    grep -q -- "--edit" "$ROOT/out" || fail "help lists no --edit"
    grep -q "Edit only (do not play initially)." "$ROOT/out" || fail "help lacks the edit option's text"
    grep -q "file or project." "$ROOT/out" || fail "help lacks the file argument"
    ;;
  version)
    expect_eq "$rc" 0 "exit code"
    expect_eq "$(cat "$ROOT/out")" "Framelace 3.2.5.137" "version"
    ;;
  unknown_option)
    expect_eq "$rc" 1 "exit code"
    grep -q "Unknown option 'frobnicate'" "$ROOT/out" || fail "no error for the unknown option"
    ;;
  esac
  [ ! -f "$CONF" ] || fail "settings written"
  ;;

plays | edit_only | two_files)
  # The file named opens as audio and plays, unless -e is given; of two
  # files only the first is opened.
  start_x 1280x1024
  start_sound
  quiet_start
  for name in song second; do cp "$BUILD/fixtures/mp3/cbr128_joint.mp3" "$ROOT/$name.mp3"; done
  case $CASE in
  plays) start "$ROOT/song.mp3" ;;
  edit_only) start -e "$ROOT/song.mp3" ;;
  two_files) start -e "$ROOT/song.mp3" "$ROOT/second.mp3" ;;
  esac
  main=$(main_window)
  if [ "$CASE" = plays ]; then
    playing 10 || fail "nothing plays"
  else
    ! playing 2 || fail "it plays"
  fi
  exit_program "$main"
  recent=$(setting Settings recentFileList)
  grep -q "$ROOT/song.mp3" <<<"$recent" || fail "the file was not opened (recent files: $recent)"
  if grep -q second <<<"$recent"; then fail "the second file was opened"; fi
  ;;

first_size_1280x800 | first_size_1024x768)
  # First start: 1280 x 778, or the screen less 100 where it is smaller.
  screen=${CASE#first_size_}
  start_x "$screen"
  quiet_start
  start
  main=$(main_window)
  case $screen in
  1280x800) expect_eq "$(geometry "$main")" 1280x778 "first size" ;;
  1024x768) expect_eq "$(geometry "$main")" 924x668 "first size" ;;
  esac
  exit_program "$main"
  ;;

size_returns)
  # A window resized and closed comes back at its size, even on a screen
  # smaller than the first-run size.
  start_x 1024x768
  quiet_start
  start
  main=$(main_window)
  xdotool windowsize --sync "$main" 900 500
  expect_eq "$(geometry "$main")" 900x500 "resized"
  exit_program "$main"
  start
  main=$(main_window)
  expect_eq "$(geometry "$main")" 900x500 "size after a restart"
  exit_program "$main"
  ;;

size_fits)
  # A window closed at 1600 x 1000 on a 1600 x 1024 screen comes back inside
  # a 1280 x 800 screen, its status bar in reach. (Qt scales a record itself
  # only when the screens' widths differ by more than a quarter.)
  start_x 1600x1024
  quiet_start
  start
  main=$(main_window)
  xdotool windowsize --sync "$main" 1600 1000
  expect_eq "$(geometry "$main")" 1600x1000 "resized"
  exit_program "$main"
  restart_x 1280x800
  start
  main=$(main_window)
  fills_screen() { [ "$1x$2+$3+$4" = 1280x800+0+0 ]; }
  read -r w h x y < <(await_geometry "$main" fills_screen)
  expect_eq "${w}x$h" 1280x800 "size on the smaller screen"
  expect_eq "$x,$y" 0,0 "position on the smaller screen"
  exit_program "$main"
  ;;

larger_screen_1280x800 | larger_screen_1024x768)
  # A window closed at 1600 x 1000 on a 1920 x 1200 screen, a screen so much
  # wider that Qt refuses its geometry record, comes back inside the smaller
  # screen and no smaller than a first start makes it there. The screenshot
  # is kept in the build tree (test-artifacts/layout).
  screen=${CASE#larger_screen_}
  start_x 1920x1200
  quiet_start
  start
  main=$(main_window)
  xdotool windowsize --sync "$main" 1600 1000
  xdotool windowmove --sync "$main" 200 120
  expect_eq "$(geometry "$main")" 1600x1000 "resized"
  exit_program "$main"
  restart_x "$screen"
  start
  main=$(main_window)
  case $screen in
  1280x800) first=(1280 778) ;;
  1024x768) first=(924 668) ;;
  esac
  inside_screen() {
    [ "$3" -ge 0 ] && [ "$4" -ge 0 ] && [ $(($3 + $1)) -le "${screen%x*}" ] && [ $(($4 + $2)) -le "${screen#*x}" ]
  }
  read -r w h x y < <(await_geometry "$main" inside_screen)
  echo "on $screen: ${w}x$h at $x,$y"
  mkdir -p "$BUILD/test-artifacts/layout"
  import -window root "$BUILD/test-artifacts/layout/larger_screen_$screen.png"
  inside_screen "$w" "$h" "$x" "$y" || fail "${w}x$h at $x,$y is not inside the $screen screen"
  [ "$w" -ge "${first[0]}" ] && [ "$h" -ge "${first[1]}" ] ||
    fail "${w}x$h is smaller than the first-run window ${first[0]}x${first[1]}"
  exit_program "$main"
  ;;

close_writes_settings)
  # Closing writes the window's seventeen values.
  start_x 1280x1024
  quiet_start
  start
  main=$(main_window)
  exit_program "$main"
  for key in playSelUsingSpace showPopupGuides mainWindowGeometry mainWindowState1_1 ShowEffectsToolbar \
    LargeMainToolbar LargeMediaToolbar LargeEffectsToolbar LargeEditToolbar LargeOptionsToolbar \
    TextMainToolbar TextMediaToolbar TextEffectsToolbar TextEditToolbar TextOptionsToolbar; do
    [ -n "$(setting Settings "$key")" ] || fail "Settings/$key not written"
  done
  for key in 'Settings\size' 'Settings\pos'; do
    [ -n "$(setting MainWindow "$key")" ] || fail "MainWindow/$key not written"
  done
  # A first start shows every tool bar with large icons and text.
  for key in LargeMainToolbar LargeMediaToolbar TextMainToolbar TextMediaToolbar ShowEffectsToolbar; do
    expect_eq "$(setting Settings "$key")" true "Settings/$key"
  done
  expect_eq "$(setting Settings showPopupGuides)" true "Settings/showPopupGuides"
  ;;

second_instance)
  # New Application Window starts the program again, detached: the new one
  # lives on when the first has ended.
  start_x 1280x1024
  quiet_start
  start
  main=$(main_window)
  press "$main" ctrl+shift+n
  second=
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null || true); do
      [ "$id" != "$main" ] && second=$id
    done
    [ -n "$second" ] && break
    sleep 0.1
  done
  [ -n "$second" ] || fail "no second window"
  second_pid=$(xdotool getwindowpid "$second")
  [ -n "$second_pid" ] && [ "$second_pid" != "$PROGRAM_PID" ] || fail "the second window is the first program's"
  exit_program "$main"
  sleep 2
  kill -0 "$second_pid" 2>/dev/null || fail "the second program ended with the first"
  expect_eq "$(xdotool getwindowname "$second")" "Framelace - Untitled Project" "second window's title"
  kill "$second_pid"
  ;;

desktop_entry)
  desktop-file-validate "$BUILD/share/applications/framelace.desktop" || fail "desktop entry invalid"
  grep -qx "Exec=framelace %f" "$BUILD/share/applications/framelace.desktop" || fail "Exec line"
  for size in 16 32 48 128 256 512; do
    identify -format "%wx%h" "$BUILD/share/icons/hicolor/${size}x${size}/apps/framelace.png" | grep -qx "${size}x${size}" ||
      fail "icon of $size pixels"
  done
  ;;

manual)
  # The manual names each menu's chapter and the keys of its keyboard table.
  text=$(pdftotext "$BUILD/share/framelace/Framelace_Manual.pdf" -)
  for words in "File menu" "Edit menu" "Effects menu" "Audio menu" "Tools menu" "Help menu" "Keyboard shortcuts" \
    "Move Next Edit Point" "Shift+PgDown" "Ctrl+Shift+Home" "Shift+End" "Ctrl+Right" "Alt+Shift++" "Shift+Up"; do
    grep -qF -- "$words" <<<"$text" || fail "manual lacks '$words'"
  done
  ;;

installed)
  # The installed program finds its helper library and shared files beside
  # itself, as in the build tree.
  cmake --install "$BUILD" --prefix "$ROOT/prefix" >/dev/null || fail "install failed"
  for file in bin/framelace lib/framelace/liboxlibavlib.so share/framelace/Framelace_Manual.pdf \
    share/framelace/licence.html share/applications/framelace.desktop share/icons/hicolor/48x48/apps/framelace.png; do
    [ -f "$ROOT/prefix/$file" ] || fail "$file not installed"
  done
  start_x 1280x1024
  quiet_start
  PROGRAM=$ROOT/prefix/bin/framelace
  # The AAC helper library is loaded with the first AAC file, not at start.
  start
  main=$(main_window)
  if grep -q oxlibavlib "/proc/$PROGRAM_PID/maps"; then fail "the AAC library was loaded at start"; fi
  exit_program "$main"
  cp "$BUILD/fixtures/aac/lc_stereo_44100_64.m4a" "$ROOT/song.m4a"
  start -e "$ROOT/song.m4a"
  main=$(window "^Framelace - ")
  [ -n "$main" ] || fail "no main window"
  for _ in $(seq 100); do grep -q oxlibavlib "/proc/$PROGRAM_PID/maps" && break; sleep 0.1; done
  grep -q oxlibavlib "/proc/$PROGRAM_PID/maps" || fail "the AAC library was not loaded for an AAC file"
  exit_program "$main"
  if grep -q "error loading AAC library" "$ROOT/out"; then fail "the installed program lacks its library"; fi
  grep -q "$ROOT/song.m4a" <<<"$(setting Settings recentFileList)" || fail "the AAC file was not opened"
  ;;

run_script)
  # With everything installed the run script builds nothing new, runs no
  # apt and starts the program, which prints its version and nothing else.
  mkdir -p "$ROOT/bin"
  for tool in apt-get apt; do
    printf '#!/bin/sh\ntouch "%s/apt-was-run"\nexit 1\n' "$ROOT" >"$ROOT/bin/$tool"
    chmod +x "$ROOT/bin/$tool"
  done
  start_x 1280x1024
  out=$(PATH="$ROOT/bin:$PATH" BUILD_DIR="$BUILD" bash "$SOURCE/scripts/run.sh" --version 2>&1) || fail "run.sh failed: $out"
  # Nothing of the build shows when nothing is rebuilt.
  expect_eq "$out" "Framelace 3.2.5.137" "run.sh --version"
  [ ! -e "$ROOT/apt-was-run" ] || fail "run.sh ran apt"
  # A build's step lines show as they come: this build's second step waits
  # until its first has come out of run.sh, and says whether it came.
  real_cmake=$(command -v cmake)
  cat >"$ROOT/bin/cmake" <<EOF
#!/bin/sh
[ "\$1" = --build ] || exec "$real_cmake" "\$@"
echo "[ 50%] Building CXX object first.o"
for _ in \$(seq 100); do [ -e "$ROOT/first-shown" ] && break; sleep 0.1; done
if [ -e "$ROOT/first-shown" ]; then echo "[100%] the first step was shown"; else echo "[100%] held back"; fi
EOF
  chmod +x "$ROOT/bin/cmake"
  PATH="$ROOT/bin:$PATH" BUILD_DIR="$BUILD" bash "$SOURCE/scripts/run.sh" --version 2>&1 |
    while IFS= read -r line; do
      echo "$line" >>"$ROOT/steps"
      [ "$line" != "[ 50%] Building CXX object first.o" ] || touch "$ROOT/first-shown"
    done
  expect_eq "$(cat "$ROOT/steps")" $'[ 50%] Building CXX object first.o\n[100%] the first step was shown\nFramelace 3.2.5.137' \
    "run.sh with a slow build"
  rc=0
  env -u DISPLAY bash "$SOURCE/scripts/run.sh" >/dev/null 2>&1 || rc=$?
  expect_eq "$rc" 2 "run.sh without a display"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$CASE]"
