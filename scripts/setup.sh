#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fixtures need.
# Quiet and quick when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  qtbase5-dev qtmultimedia5-dev libqt5svg5-dev
  libboost-serialization-dev libboost-iostreams-dev libboost-filesystem-dev
  libmpg123-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libtag1-dev libsoundtouch-dev zlib1g-dev libmp3lame-dev libpulse-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  ffmpeg lame sox mpg123 espeak-ng
  xvfb xauth xclip librsvg2-bin libqt5svg5 fonts-dejavu-core
  xdotool imagemagick desktop-file-utils poppler-utils
  pulseaudio pulseaudio-utils libqt5multimedia5-plugins
  python3 openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
