#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: validate-builds.sh OSTRAVEL-CLI SAMPLES-DIR GOLDEN-INPUTS VALIDATE...
# Builds a sample track with its glTF files as a user would (plain, smooth,
# textured with the sample PNG, with a PNG for each wall, and with a BMP)
# and runs Khronos's glTF validator (VALIDATE, the command that takes the
# files) on every .glb and .gltf written: none may have an error or a
# warning. Exit code 77 means skipped (no validator).
set -u
cli="$1"
samples="$2"
inputs="$3"
shift 3
if [ $# -eq 0 ]; then
  echo "validate builds: no glTF validator, skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
build() {
  local name="$1"
  shift
  mkdir -p "$work/$name"
  cp "$samples/tracks/twin-tunnels.kvtrack" "$work/$name/"
  if ! (cd "$work/$name" && "$cli" build twin-tunnels.kvtrack -o tunnel.3ds --also tunnel.glb --also tunnel.gltf \
      "$@" >build.log 2>&1); then
    echo "validate builds: $name: the build failed"
    cat "$work/$name/build.log"
    status=1
    return
  fi
}

build plain
build smooth --smooth 50 --preshape rounded
build textured --smooth --texture "$samples/textures/bricks.png" --texture-scale 2 2
build two-textures --texture "$inputs/rock.png" --inner-texture "$inputs/brick.png" --double-sided
build bmp --smooth --texture "$inputs/stones.bmp"
[ -f "$work/bmp/tunnel.glb.stones.bmp.png" ] || { echo "validate builds: bmp: no PNG beside the .glb"; status=1; }

mapfile -t files < <(find "$work" -name '*.glb' -o -name '*.gltf' | sort)
if ! "$@" "${files[@]}" >"$work/validator.log" 2>&1; then
  status=1
fi
cat "$work/validator.log"
[ "$status" -eq 0 ] && echo "validate builds: ${#files[@]} files, no error or warning"
exit "$status"
