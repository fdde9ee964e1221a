# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows zip and the installer both carry, sourced by
# tools/windows-zip.sh and tools/windows-installer.sh (from the repository's
# top folder):
#
#   windows_version BUILD             the project's version in a Windows build
#   stage_windows_files BUILD DEST zip|installer
#
# stage_windows_files puts into DEST: ostravel-cli.exe and, where the build
# made it, ostravel.exe (both stripped of the debugging information a
# RelWithDebInfo build carries), with the desktop program its user guide in
# doc, the samples, README-windows.txt and LICENSE.txt (both with Windows
# line ends). The zip has the samples in
# tracks, elements and textures beside the programs and an empty objects
# folder (the desktop program's own folders, so that the unpacked folder is
# used in place); the installer has them in samples. It sets
# windows_desktop to 1 when ostravel.exe is among them, else 0.

windows_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# The licence: the project's LICENSE, or the GPL's text as Debian ships it.
windows_licence() {
  if [ -f LICENSE ]; then
    echo LICENSE
  elif [ -f /usr/share/common-licenses/GPL-3 ]; then
    echo /usr/share/common-licenses/GPL-3
  else
    echo "windows-files: no LICENSE and no /usr/share/common-licenses/GPL-3" >&2
    return 1
  fi
}

stage_windows_files() {
  local build="$1" dest="$2" layout="$3"
  local cli="$build/src/cli/ostravel-cli.exe" desktop="$build/src/app/ostravel.exe"
  local samples keep drop licence
  if [ ! -f "$cli" ]; then
    echo "windows-files: no $cli; build it first (docs/building.md, Windows)" >&2
    return 1
  fi
  licence="$(windows_licence)" || return 1
  mkdir -p "$dest"
  x86_64-w64-mingw32-strip -o "$dest/ostravel-cli.exe" "$cli"
  windows_desktop=0
  if [ -f "$desktop" ]; then
    x86_64-w64-mingw32-strip -o "$dest/ostravel.exe" "$desktop"
    windows_desktop=1
    # Help's user guide, where the program looks for it beside itself.
    mkdir -p "$dest/doc"
    cp docs/user-guide.md "$dest/doc/"
    cp -r docs/screenshots "$dest/doc/"
  fi
  case "$layout" in
    zip) samples="$dest"; mkdir -p "$dest/objects"; keep=zip; drop=installer ;;
    installer) samples="$dest/samples"; mkdir -p "$samples"; keep=installer; drop=zip ;;
    *) echo "windows-files: unknown layout $layout" >&2; return 1 ;;
  esac
  cp -r samples/tracks samples/elements samples/textures "$samples/"
  # README-windows.txt's lines marked for this folder lose their mark, the
  # others go.
  local desktop_keep=desktop desktop_drop=cli-only
  if [ "$windows_desktop" = 0 ]; then desktop_keep=cli-only; desktop_drop=desktop; fi
  sed -e "/^@$drop /d" -e "/^@$desktop_drop /d" -e "s/^@$keep //" -e "s/^@$desktop_keep //" \
      -e 's/$/\r/' tools/README-windows.txt >"$dest/README-windows.txt"
  if grep -q '^@' "$dest/README-windows.txt"; then
    echo "windows-files: README-windows.txt has a mark other than @zip, @installer, @desktop and @cli-only" >&2
    return 1
  fi
  sed 's/$/\r/' "$licence" >"$dest/LICENSE.txt"
}
