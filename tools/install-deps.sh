#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is
# already installed, so a second run does nothing. Further package names on
# the command line are installed as well (tools/plot-bench.sh uses that).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev libgl-dev libassimp-dev libtinygltf-dev
  libqt6opengl6-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libcli11-dev groff-base
  dpkg-dev librsvg2-bin desktop-file-utils
  xvfb xauth x11-utils xdotool python3
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  python3-pyatspi at-spi2-core dbus-bin dbus-daemon
  mingw-w64 wine wine64 zip
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
