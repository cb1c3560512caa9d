#!/usr/bin/env bash
# Installs the Debian packages Cantobox needs to build, run and test, when missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang clang-format libclang-rt-14-dev
  libsdl2-dev libx11-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libstb-dev libpng-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libtag1-dev libmagic-dev libcdio-dev libcdio-paranoia-dev
  ffmpeg vorbis-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  attr sox xvfb xauth xdotool x11-utils imagemagick librsvg2-bin
  libxtst-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
