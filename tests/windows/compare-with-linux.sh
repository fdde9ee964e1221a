#!/usr/bin/env bash
# The Windows build must write the same bytes as the Linux build: every case
# below builds a copy of a sample track with ostravel-cli.exe under Wine and
# with the Linux ostravel-cli, and each .3ds, rewritten track, backup and
# rewrite must be byte for byte the same. The cases cover every detail level,
# both pre-shapes and the shape files, colours, transparency, double-sided
# faces, each track modification, objects cut at the face limit, a track
# with every kind of chunk, output names outside ASCII (which reach the
# Windows program through its wide command line), and the other formats
# (glTF binary and text, OBJ with its .mtl, a BMP texture's PNG beside each
# glTF file).
#
#   compare-with-linux.sh LINUX_CLI WINDOWS_EXE
#
# Wine runs with the prefix in $WINEPREFIX, by default wine/ in the Windows
# build folder (the folder above WINDOWS_EXE that holds CMakeCache.txt), made
# there on first use, and with WINEDEBUG=-all unless that is set.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: compare-with-linux.sh LINUX_CLI WINDOWS_EXE" >&2
  exit 2
fi

linux="$(realpath "$1")"
windows="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ -z "${WINEPREFIX:-}" ]; then
  build="$(dirname "$windows")"
  while [ "$build" != / ] && [ ! -e "$build/CMakeCache.txt" ]; do build="$(dirname "$build")"; done
  [ "$build" != / ] || { echo "compare-with-linux: set WINEPREFIX (no build folder above $windows)" >&2; exit 2; }
  export WINEPREFIX="$build/wine"
fi
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
fi
# Arguments reach Wine as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8

work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-windows-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"
cp "$root"/samples/tracks/*.kvtrack "$root"/samples/elements/*.kvts "$root"/tests/golden/inputs/* "$work/inputs/"

compared=0
differ=0

# same NAME: the file NAME of the case folder, as each build wrote it.
same() {
  local a="$work/linux/$1" b="$work/windows/$1"
  if [ ! -e "$a" ] && [ ! -e "$b" ]; then return; fi
  compared=$((compared + 1))
  if [ ! -e "$a" ] || [ ! -e "$b" ]; then
    echo "compare-with-linux: $1: written by one build only" >&2
    differ=$((differ + 1))
  elif ! cmp "$a" "$b" >/dev/null; then
    echo "compare-with-linux: $1 differs: $(cmp "$a" "$b" | head -1)" >&2
    differ=$((differ + 1))
  fi
}

# run SIDE DIR ARGS...: one command of one build in DIR.
run() {
  local side="$1" dir="$2"
  shift 2
  if [ "$side" = linux ]; then
    (cd "$dir" && "$linux" "$@" >stdout.txt 2>stderr.txt)
  else
    (cd "$dir" && wine "$windows" "$@" >stdout.txt 2>stderr.txt)
  fi || {
    echo "compare-with-linux: $side: ostravel-cli $* failed:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  }
}

# build CASE TRACK OUTPUT [OPTIONS...]: builds a copy of TRACK into CASE/ on
# both sides and compares what they wrote: the mesh, the tracks and every
# file of the other formats (all there is in CASE/ but the command's output).
build() {
  local name="$1" track="$2" output="$3"
  shift 3
  for side in linux windows; do
    local dir="$work/$side/$name"
    mkdir -p "$dir"
    cp "$work/inputs/$track.kvtrack" "$dir/"
    run "$side" "$dir" build "$track.kvtrack" -o "$output" "$@"
  done
  for file in "$output" "$track.kvtrack" "$track.kvtrack.bak" edited.kvtrack; do same "$name/$file"; done
  local other
  for other in "$work/linux/$name"/*.glb "$work/linux/$name"/*.gltf "$work/linux/$name"/*.obj \
    "$work/linux/$name"/*.mtl "$work/linux/$name"/*.png; do
    [ -e "$other" ] && same "$name/$(basename "$other")"
  done
  return 0
}

shapes=../../inputs
for t in oval hills twin-tunnels; do
  build "$t-defaults" "$t" tunnel.3ds
  build "$t-extreme-rounded" "$t" tunnel.3ds --detail extreme --preshape rounded
  build "$t-high-shape" "$t" tunnel.3ds --detail high --shape "$shapes/Rounded.kvts" --colour FF8000
  build "$t-low-double" "$t" tunnel.3ds --detail low --double-sided --transparency 35 --dim 20
  build "$t-poor-keep" "$t" tunnel.3ds --detail poor --no-dim --keep-tunnel-flags --no-place
done
build hills-dim100 hills tunnel.3ds --dim 100 --colour FFFFFF --shape "$shapes/round48.kvts"
build twin-track-out twin-tunnels tunnel.3ds --track-out edited.kvtrack --shape "$shapes/Box.kvts" --tunnels 1-3,6
build lap-extreme lap tunnel.3ds --detail extreme --shape "$shapes/round48.kvts" --jobs 2
build lap-normal-double lap tunnel.3ds --shape "$shapes/round48.kvts" --double-sided --colour 102030
build rich-defaults rich tunnel.3ds --detail extreme
# Smooth shading and textures: the angles and lengths behind the groups and
# the mapping coordinates come out alike.
build twin-smooth twin-tunnels tunnel.3ds --smooth --preshape rounded
build hills-smooth-textured hills tunnel.3ds --smooth 50 --preshape rounded --texture "$shapes/rock.png" \
  --texture-scale 2 3 --double-sided
build lap-smooth-textured lap tunnel.3ds --detail extreme --shape "$shapes/round48.kvts" --smooth 20 \
  --texture "$shapes/rock.png" --inner-texture "$shapes/brick.png"
# The other formats: plain, smooth and textured (a PNG for each wall), a
# BMP converted to PNG beside each glTF file, objects cut at the face limit.
also=(--also tunnel.glb --also tunnel.gltf --also tunnel.obj)
build twin-also twin-tunnels tunnel.3ds "${also[@]}"
build twin-textured-also twin-tunnels tunnel.3ds --smooth --preshape rounded --texture "$shapes/rock.png" \
  --inner-texture "$shapes/brick.png" "${also[@]}"
build twin-bmp-also twin-tunnels tunnel.3ds --texture "$shapes/stones.bmp" --double-sided "${also[@]}"
build lap-also lap tunnel.3ds --detail extreme --shape "$shapes/round48.kvts" --smooth 20 --jobs 3 "${also[@]}"
build oval-latin oval "café crème.3ds"
build hills-cyrillic hills "туннель.3ds" --no-place
# Absolute paths, as a script gives them (under Wine, Unix paths on drive Z:).
for side in linux windows; do
  dir="$work/$side/absolute"
  mkdir -p "$dir"
  cp "$work/inputs/twin-tunnels.kvtrack" "$dir/"
  run "$side" "$dir" build "$dir/twin-tunnels.kvtrack" -o "$dir/abs.3ds" --shape "$work/inputs/Rounded.kvts"
done
for file in abs.3ds twin-tunnels.kvtrack twin-tunnels.kvtrack.bak; do same "absolute/$file"; done
# A second build of the same track: the generations rotate alike.
build oval-twice oval tunnel.3ds --keep-tunnel-flags
for side in linux windows; do run "$side" "$work/$side/oval-twice" build oval.kvtrack -o second.3ds; done
for file in second.3ds oval.kvtrack oval.kvtrack.bak oval.kvtrack.bak.1; do same "oval-twice/$file"; done

for t in oval hills twin-tunnels lap rich; do
  for side in linux windows; do
    mkdir -p "$work/$side/rewrite-$t"
    run "$side" "$work/$side/rewrite-$t" rewrite "../../inputs/$t.kvtrack" out.kvtrack
  done
  same "rewrite-$t/out.kvtrack"
done

if [ "$differ" -gt 0 ]; then
  echo "compare-with-linux: $differ of $compared files differ between the Windows and the Linux build" >&2
  exit 1
fi
echo "compare-with-linux: $compared files byte for byte the same in the Windows and the Linux build"
