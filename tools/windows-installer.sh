#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows installer from a Windows build:
#   tools/windows-installer.sh [BUILD_DIR]     (default build-windows)
# writes BUILD_DIR/Ostravel-VERSION-setup.exe with makensis (Debian's nsis)
# from packaging/windows/ostravel.nsi: both programs (ostravel.exe where the
# build made it), the samples, README-windows.txt and LICENSE.txt
# (tools/windows-files.sh), the icons drawn from the program's SVGs, and a
# script for the Start menu's command prompt. The installer is made beside
# and renamed into place.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/windows-files.sh
build="$(realpath "${1:-build-windows}")"
[ -f "$build/CMakeCache.txt" ] || { echo "windows-installer: $build is no build folder" >&2; exit 1; }
for tool in makensis rsvg-convert python3; do
  command -v "$tool" >/dev/null || { echo "windows-installer: $tool not found (tools/install-deps.sh installs it)" >&2; exit 1; }
done
version="$(windows_version "$build")"
stage="$(mktemp -d "${TMPDIR:-/tmp}/ostravel-installer-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
files="$stage/files"
stage_windows_files "$build" "$files" installer

# icon OUT.ico SVG [SVG_16]: the sizes Windows shows, 16 pixels from the
# picture drawn for that size where there is one.
icon() {
  local out="$1" svg="$2" small="${3:-$2}" pngs=() size
  for size in 16 24 32 48 64 256; do
    local from="$svg"
    [ "$size" -le 24 ] && from="$small"
    rsvg-convert --width "$size" --height "$size" --format png --output "$stage/$size.png" "$from"
    pngs+=("$stage/$size.png")
  done
  python3 tools/make-ico.py "$out" "${pngs[@]}"
}
icon "$files/ostravel.ico" src/ui/icons/ostravel.svg src/ui/icons/ostravel-16.svg
# The file types' icons, as the Linux desktop shows them.
icon "$files/track.ico" src/app/icons/application-x-kavrondo-track.svg
icon "$files/shape.ico" src/app/icons/application-x-kavrondo-tunnel-shape.svg

# The Start menu's "Ostravel command line": ostravel-cli on the PATH and
# OSTRAVEL naming the install folder, in the user's own folder.
printf '%s\r\n' '@echo off' \
  'set "OSTRAVEL=%~dp0"' \
  'set "OSTRAVEL=%OSTRAVEL:~0,-1%"' \
  'set "PATH=%OSTRAVEL%;%PATH%"' \
  'cd /d "%USERPROFILE%"' \
  'echo Ostravel command line: "ostravel-cli help" lists the commands; the samples are in "%OSTRAVEL%\samples".' \
  >"$files/ostravel-prompt.cmd"

# What the installer writes, folder by folder, and what the uninstaller
# removes: exactly those files, then each folder if it is empty.
{
  echo '!macro InstallFiles'
  (cd "$files" && find . -type d | sort) | while read -r dir; do
    rel="${dir#.}"; rel="${rel#/}"
    echo "  SetOutPath \"\$INSTDIR${rel:+\\${rel//\//\\}}\""
    (cd "$files/$dir" && find . -maxdepth 1 -type f | sort) | while read -r f; do
      echo "  File \"$files/${rel:+$rel/}${f#./}\""
    done
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$files" && find . -type f | sort) | while read -r f; do
    rel="${f#./}"
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$files" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    rel="${dir#./}"
    echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
  echo '!macroend'
} >"$stage/files.nsh"

options=(-V2 -DVERSION="$version" -DSTAGE="$files" -DLISTS="$stage/files.nsh" -DOUTFILE="$stage/Ostravel-$version-setup.exe"
         -DSIZE_KB="$(du -sk "$files" | cut -f1)")
[ "$windows_desktop" = 1 ] && options+=(-DDESKTOP)
makensis "${options[@]}" packaging/windows/ostravel.nsi
out="$build/Ostravel-$version-setup.exe"
mv -f "$stage/Ostravel-$version-setup.exe" "$out"
echo "windows-installer: wrote $out"
