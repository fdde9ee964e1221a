#!/usr/bin/env bash
# Installs what is missing, builds into build/, and starts the main job:
# the desktop program when a display is available, otherwise the demo build
# (the bundled sample track with the Box shape, built into a fresh copy under
# objects/).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/app/ostravel ]; then
  exec build/src/app/ostravel
fi

demo="objects/demo-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$demo"
cp samples/tracks/twin-tunnels.kvtrack "$demo/"
echo "No display: running the demo build in $demo/"
build/src/cli/ostravel-cli build "$demo/twin-tunnels.kvtrack" -o "$demo/twin-tunnels.3ds" --preshape box
echo
echo "Files in $demo/:"
ls -l "$demo"
