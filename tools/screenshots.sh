#!/usr/bin/env bash
# Builds the desktop program and takes the documentation's screenshots: the
# main window (a node picked, the mouse read-out filled in) and the tunnel
# settings dialog over a sample track, written to docs/screenshots/.
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/docs/screenshots"

command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is needed" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ostravel

mkdir -p "$out"
rm -f "$out/main-window.png" "$out/settings-dialog.png"
env -u QT_QPA_PLATFORM OSTRAVEL_SCREENSHOT_DIR="$out" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/src/app/ostravel"
for shot in main-window settings-dialog; do
  [ -s "$out/$shot.png" ] || { echo "screenshots: $shot.png was not written" >&2; exit 1; }
done
echo "screenshots: written to $out"
