#!/usr/bin/env bash
# Makes the portable Windows zip from a Windows build:
#   tools/windows-zip.sh [BUILD_DIR]     (default build-windows)
# writes BUILD_DIR/ostravel-VERSION-windows-x64.zip: one folder of that name
# with ostravel-cli.exe, ostravel.exe where the build made it, the samples
# in tracks, elements and textures, an empty objects folder,
# README-windows.txt and LICENSE.txt (tools/windows-files.sh). The zip is
# made beside and renamed into place, so a failed run leaves the last one.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/windows-files.sh
build="$(realpath "${1:-build-windows}")"
[ -f "$build/CMakeCache.txt" ] || { echo "windows-zip: $build is no build folder" >&2; exit 1; }
version="$(windows_version "$build")"
name="ostravel-$version-windows-x64"
stage="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-zip-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
stage_windows_files "$build" "$stage/$name" zip
(cd "$stage" && zip -qr -X "$stage/$name.zip" "$name")
mv -f "$stage/$name.zip" "$build/$name.zip"
echo "windows-zip: wrote $build/$name.zip"
