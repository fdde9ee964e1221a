#!/usr/bin/env bash
# Fails unless every DLL a Windows executable imports is one of the system's
# own: an API set (api-ms-win-*, ext-ms-*, which the loader maps to a system
# DLL) or a DLL found in the system32 folder of the Wine prefix $WINEPREFIX
# (made there if missing). Nothing of mingw-w64's run time or of Qt may be
# needed beside the executable.
#
#   only-system-dlls.sh EXE...
set -euo pipefail
: "${WINEPREFIX:?only-system-dlls: set WINEPREFIX}"
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
fi
system32="$WINEPREFIX/drive_c/windows/system32"
failed=0
for exe in "$@"; do
  while read -r dll; do
    case "${dll,,}" in api-ms-win-*|ext-ms-*) continue ;; esac
    if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "only-system-dlls: $(basename "$exe") imports $dll, which is no system DLL" >&2
      failed=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
exit "$failed"
