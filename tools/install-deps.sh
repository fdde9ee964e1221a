#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and Khronos's
# glTF validator (the npm package gltf-validator) into a cache folder of the
# user's, $OSTRAVEL_TOOLS_CACHE or ~/.cache/ostravel (where CMake looks for
# it; nothing of it goes into the source tree); skips what is already
# installed, so a second run does nothing. Further package names on the
# command line are installed as well (tools/plot-bench.sh uses that).
# Then builds the Qt for Windows into its cache folder where that does not
# hold it yet (tools/build-qt-windows.sh), unless --no-windows-qt comes
# first.
set -euo pipefail
windows_qt=1
if [ "${1:-}" = --no-windows-qt ]; then
  windows_qt=0
  shift
fi
packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-svg-dev libgl-dev libassimp-dev libtinygltf-dev nlohmann-json3-dev
  libqt6opengl6-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libcli11-dev groff-base
  dpkg-dev librsvg2-bin desktop-file-utils lintian appstream shared-mime-info libglib2.0-bin
  libstb-dev nlohmann-json3-dev nodejs
  xvfb xauth x11-utils x11-apps xdotool python3
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  python3-pyatspi at-spi2-core dbus-bin dbus-daemon
  mingw-w64 wine wine64 zip unzip nsis
  "$@"
)
# Debian's nodejs comes without npm; some builds of it bring their own.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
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

# The glTF validator, at the version the tests were written against.
validator_version=2.0.0-dev.3.10
cache="${OSTRAVEL_TOOLS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ostravel}/node"
installed=$(sed -n 's/^ *"version": *"\(.*\)",*$/\1/p' "$cache/node_modules/gltf-validator/package.json" 2>/dev/null || true)
if [ "$installed" != "$validator_version" ]; then
  echo "Installing gltf-validator $validator_version into $cache"
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-audit --no-fund --no-save --silent "gltf-validator@$validator_version"
fi

if [ "$windows_qt" = 1 ] && ! "$(dirname "$0")/build-qt-windows.sh" --check; then
  "$(dirname "$0")/build-qt-windows.sh"
fi
