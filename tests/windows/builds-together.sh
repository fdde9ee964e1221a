#!/usr/bin/env bash
# The track's lock between real Windows processes: six builds of one track
# started together under Wine, each with its own -o, must all succeed and
# lose nothing. Every object ends up in the final track, each build keeps
# the version it replaced (so .bak to .bak.5 exist), and no temporary file
# is left.
#
#   builds-together.sh WINDOWS_EXE
#
# Wine runs with the prefix in $WINEPREFIX (test.sh sets it) and
# WINEDEBUG=-all unless that is set.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: builds-together.sh WINDOWS_EXE" >&2
  exit 2
fi
windows="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
: "${WINEDEBUG:=-all}"
export WINEDEBUG

work="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-together-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$root/samples/tracks/oval.kvtrack" "$work/"
cd "$work"
pids=()
for i in 1 2 3 4 5 6; do
  wine "$windows" build oval.kvtrack -o "t$i.3ds" --keep-tunnel-flags --detail extreme >"out$i.txt" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "builds-together: build $((i + 1)) failed:" >&2
    cat "out$((i + 1)).txt" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
scenery="$(wine "$windows" info oval.kvtrack | tr -d '\r' | sed -n 's/^scenery objects: //p')"
for i in 1 2 3 4 5 6; do
  case ", $scenery," in
    *", t$i.3ds,"*) ;;
    *) echo "builds-together: t$i.3ds is not in the track's scenery ($scenery)" >&2; exit 1 ;;
  esac
done
expected="oval.kvtrack oval.kvtrack.bak oval.kvtrack.bak.1 oval.kvtrack.bak.2 oval.kvtrack.bak.3 oval.kvtrack.bak.4 oval.kvtrack.bak.5"
files="$(ls -A | grep -v '^out[0-9].txt$' | grep -v '^t[0-9].3ds$' | sort | tr '\n' ' ' | sed 's/ $//')"
if [ "$files" != "$expected" ]; then
  echo "builds-together: the folder holds $files; expected $expected" >&2
  exit 1
fi
echo "builds-together: six builds started together, every object placed and every version kept"
