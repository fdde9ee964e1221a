#!/usr/bin/env bash
# Builds ostravel-screenshots and takes the documentation's screenshots: the
# main window (a node picked, the mouse read-out filled in), the tunnel
# settings dialog over a sample track, alone and with its preview open beside
# it, and the preview window (orbit and ride views, and a ride faceted and
# with smooth textured walls), written to docs/screenshots/.
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/docs/screenshots"

command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is needed" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ostravel-screenshots

mkdir -p "$out"
shots=(main-window settings-dialog settings-preview preview-orbit preview-ride preview-flat preview-smooth-textured)
for shot in "${shots[@]}"; do rm -f "$out/$shot.png"; done
# The sample tracks and shapes stand in for the program's folder.
env -u QT_QPA_PLATFORM \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/ostravel-screenshots" "$out" "$root/samples"
for shot in "${shots[@]}"; do
  [ -s "$out/$shot.png" ] || { echo "screenshots: $shot.png was not written" >&2; exit 1; }
done
echo "screenshots: written to $out"
