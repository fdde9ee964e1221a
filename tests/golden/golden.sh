#!/usr/bin/env bash
# The output bytes of the command-line tool, pinned: every case below builds
# or rewrites a committed input and the SHA-256 of each file it writes (and
# of the text that info and shape-info print) must equal the line for it in
# expected.sha256. Any change of one byte fails the test; a change that is
# meant must update expected.sha256 in the same commit (--update rewrites it).
#
#   golden.sh CLI            check
#   golden.sh CLI --update   write expected.sha256 from what CLI gives now
set -euo pipefail

cli="$(realpath "$1")"
mode="${2:-check}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
expected="$here/expected.sha256"

work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-golden-XXXXXX")"
trap 'rm -rf "$work"' EXIT
actual="$work/actual.sha256"
: >"$actual"

track_of() {
  case "$1" in
    oval|hills|twin-tunnels) echo "$root/samples/tracks/$1.kvtrack" ;;
    lap|rich) echo "$here/inputs/$1.kvtrack" ;;
    *) echo "golden: no input track '$1'" >&2; exit 2 ;;
  esac
}

# hash NAME FILE: records the file's digest under NAME ("absent" when the
# file does not exist, so that which files are written is pinned too).
hash() {
  local digest=absent
  if [ -e "$2" ]; then digest="$(sha256sum "$2" | cut -d' ' -f1)"; fi
  echo "$digest  $1" >>"$actual"
}

# build CASE TRACK [OPTIONS...]: builds a copy of TRACK into CASE/, hashing
# the .3ds, the rewritten track and the backup of the original.
build() {
  local name="$1" input="$2"
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$(track_of "$input")" "$dir/$input.kvtrack"
  (cd "$dir" && "$cli" build "$input.kvtrack" -o tunnel.3ds "$@" >stdout.txt 2>stderr.txt) || {
    echo "golden: build $name failed:" >&2
    cat "$dir/stderr.txt" >&2
    exit 1
  }
  hash "$name/tunnel.3ds" "$dir/tunnel.3ds"
  hash "$name/$input.kvtrack" "$dir/$input.kvtrack"
  hash "$name/$input.kvtrack.bak" "$dir/$input.kvtrack.bak"
}

shapes="$root/samples/elements"
round48="$here/inputs/round48.kvts"

# The settings dialog's defaults, every detail level, both pre-shapes and the
# shape files, colours, transparency, double-sided faces and each track
# modification on and off.
for t in oval hills twin-tunnels; do
  build "$t-defaults" "$t"
  build "$t-extreme-rounded" "$t" --detail extreme --preshape rounded
  build "$t-high-shape" "$t" --detail high --shape "$shapes/Rounded.kvts" --colour FF8000
  build "$t-low-double" "$t" --detail low --double-sided --transparency 35 --dim 20
  build "$t-poor-keep" "$t" --detail poor --no-dim --keep-tunnel-flags --no-place
done
build hills-dim0 hills --dim 0 --colour 0180FF
build hills-dim100 hills --dim 100 --colour FFFFFF --shape "$round48"
build twin-track-out twin-tunnels --track-out edited.kvtrack --shape "$shapes/Box.kvts"
hash "twin-track-out/edited.kvtrack" "$work/twin-track-out/edited.kvtrack"
# Objects cut at the face limit, many of them, on a long lap.
build lap-extreme lap --detail extreme --shape "$round48"
build lap-normal-double lap --shape "$round48" --double-sided --colour 102030 --transparency 100
# Every segment type, scenery, terrain and texts outside ASCII.
build rich-defaults rich --detail extreme

# Rewrites and what the inspection commands print.
for t in oval hills twin-tunnels lap rich; do
  mkdir -p "$work/rewrite-$t"
  "$cli" rewrite "$(track_of "$t")" "$work/rewrite-$t/out.kvtrack" >/dev/null
  hash "rewrite-$t/out.kvtrack" "$work/rewrite-$t/out.kvtrack"
  (cd "$(dirname "$(track_of "$t")")" && "$cli" info "$t.kvtrack") >"$work/rewrite-$t/info.txt"
  hash "info-$t.txt" "$work/rewrite-$t/info.txt"
  "$cli" info --json "$(track_of "$t")" >"$work/rewrite-$t/info.json"
  hash "info-$t.json" "$work/rewrite-$t/info.json"
done
for s in "$shapes/Box.kvts" "$shapes/Rounded.kvts" "$round48"; do
  (cd "$(dirname "$s")" && "$cli" shape-info "$(basename "$s")") >"$work/shape-info.txt"
  hash "shape-info-$(basename "$s").txt" "$work/shape-info.txt"
done

# The mesh in the other formats beside the .3ds: the .3ds and the track are
# the bytes of the same build without them (twin-tunnels-defaults, lap-extreme).
build twin-also twin-tunnels --also tunnel.glb --also tunnel.gltf --also tunnel.obj
for f in tunnel.glb tunnel.gltf tunnel.mtl tunnel.obj; do hash "twin-also/$f" "$work/twin-also/$f"; done
build lap-also lap --detail extreme --shape "$round48" --also tunnel.glb --also tunnel.obj
for f in tunnel.glb tunnel.mtl tunnel.obj; do hash "lap-also/$f" "$work/lap-also/$f"; done
# Smooth shading and textures: the texture is copied beside the .3ds (and
# hashed there); objects cut at the face limit keep their groups and
# coordinates.
textures="$here/inputs"
build twin-smooth twin-tunnels --smooth --preshape rounded
build hills-smooth60-textured hills --smooth 60 --preshape rounded --texture "$textures/rock.png" --texture-scale 2 3
hash "hills-smooth60-textured/rock.png" "$work/hills-smooth60-textured/rock.png"
build oval-box-textured-inner oval --smooth --texture "$textures/rock.png" --inner-texture "$textures/brick.png" \
  --double-sided
hash "oval-box-textured-inner/brick.png" "$work/oval-box-textured-inner/brick.png"
build lap-smooth-textured lap --detail extreme --shape "$round48" --smooth 20 --texture "$textures/rock.png"
# Textures in the other formats: the glTF files with each wall's colour and
# picture; a BMP (stones.bmp, 32 x 16) carried beside each glTF file as a
# PNG, the .3ds and the OBJ naming the BMP.
build twin-textured-also twin-tunnels --smooth --preshape rounded --texture "$textures/rock.png" \
  --inner-texture "$textures/brick.png" --also tunnel.glb --also tunnel.gltf --also tunnel.obj
for f in tunnel.glb tunnel.gltf tunnel.mtl tunnel.obj; do hash "twin-textured-also/$f" "$work/twin-textured-also/$f"; done
build twin-bmp-also twin-tunnels --texture "$textures/stones.bmp" --also tunnel.glb --also tunnel.gltf --also tunnel.obj
for f in stones.bmp tunnel.glb.stones.bmp.png tunnel.glb tunnel.gltf.stones.bmp.png tunnel.gltf tunnel.mtl tunnel.obj; do
  hash "twin-bmp-also/$f" "$work/twin-bmp-also/$f"
done

if [ "$mode" = "--update" ]; then
  cp "$actual" "$expected"
  echo "golden: wrote $(wc -l <"$expected") digests to $expected"
  exit 0
fi
if ! diff -u "$expected" "$actual"; then
  echo "golden: the output bytes above differ from expected.sha256" >&2
  exit 1
fi
echo "golden: $(wc -l <"$actual") files as expected"
