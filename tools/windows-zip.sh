#!/usr/bin/env bash
# Makes the Windows zip of the command-line tool from a Windows build:
#   tools/windows-zip.sh [BUILD_DIR]     (default build-windows)
# writes BUILD_DIR/ostravel-cli-VERSION-windows-x64.zip with ostravel-cli.exe
# (stripped), samples/tracks, samples/elements, samples/textures and README-windows.txt (with
# Windows line ends), all in one folder named like the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build-windows}")"
exe="$build/src/cli/ostravel-cli.exe"
if [ ! -f "$exe" ]; then
  echo "windows-zip: no $exe; build it first (see docs/building.md, Windows)" >&2
  exit 1
fi
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="ostravel-cli-$version-windows-x64"
stage="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-zip-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/samples"
# Without the debugging information a RelWithDebInfo build carries.
x86_64-w64-mingw32-strip -o "$stage/$name/ostravel-cli.exe" "$exe"
cp -r samples/tracks samples/elements samples/textures "$stage/$name/samples/"
sed 's/$/\r/' tools/README-windows.txt >"$stage/$name/README-windows.txt"
rm -f "$build/$name.zip"
(cd "$stage" && zip -qr -X "$build/$name.zip" "$name")
echo "windows-zip: wrote $build/$name.zip"
