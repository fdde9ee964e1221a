#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the Qt the Windows desktop program links: Debian's own qt6-base
# source, of the version of the installed host Qt, cross-built with the
# project's mingw-w64 toolchain as static release libraries holding only what
# the program uses (Core, Gui, Widgets, OpenGL, OpenGLWidgets, Concurrent,
# Test, the windows platform plug-in, PNG and JPEG, the bundled third-party
# libraries). No Qt Svg: the archive this machine reaches has no source of
# qt6-svg to give (its tarballs answer 404), so the program's icons are to be
# drawn to PNG at build time, as the Linux package's are.
#
#   tools/build-qt-windows.sh            build it unless the cache holds it
#   tools/build-qt-windows.sh --prefix   print the cache folder and nothing else
#   tools/build-qt-windows.sh --check    exit 0 when the cache holds it, 1 if not
#
# The result goes into ${XDG_CACHE_HOME:-$HOME/.cache}/ostravel/, in a folder
# named by the Qt version and a hash of this script, the toolchain file and
# the host Qt's Debian version, so that a change to any of them builds it
# anew. The folder appears whole or not at all: the build installs beside it
# and renames. JOBS sets the number of compile jobs (default: the processors
# this process may use).
#
# The sources come through a private apt configuration (nothing of the
# machine's own apt state is changed) whose deb-src entries are made at run
# time from the machine's own "deb" entries, so the mirror is whatever this
# machine already uses. apt checks the Sources index against the archive's
# signed Release file and each downloaded file against the index;
# dpkg-source checks the tarballs against the .dsc's checksums as it
# unpacks them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The host Qt the cross build runs moc, rcc and uic from, and whose version
# it builds.
host_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
base_version="$(host_version qt6-base-dev || true)"
if [ -z "$base_version" ]; then
  echo "build-qt-windows: the host Qt (qt6-base-dev) is not installed; run tools/install-deps.sh" >&2
  exit 1
fi
qt_version="${base_version%%[+-]*}"   # 6.4.2+dfsg-10 -> 6.4.2
# The Debian revision is part of the key too: a new upload of the host Qt
# (a security fix) builds the Windows one anew from its source.
key="$( (cat "$0" "$toolchain"; echo "$base_version") | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/ostravel"
prefix="$cache/qt-$qt_version-mingw-static-$key"

case "${1:-}" in
  --prefix) echo "$prefix"; exit 0 ;;
  --check) [ -e "$prefix/.complete" ]; exit $? ;;
  "") ;;
  *) echo "usage: tools/build-qt-windows.sh [--prefix|--check]" >&2; exit 2 ;;
esac

mkdir -p "$cache"
# One build at a time per cache, whichever work tree starts it; a second
# caller waits and then finds the result.
exec 9>"$cache/qt-build.lock"
if ! flock -n 9; then
  echo "build-qt-windows: another build of Qt for Windows is running; waiting for it"
  flock 9
fi
if [ -e "$prefix/.complete" ]; then
  echo "build-qt-windows: Qt $qt_version for Windows is in $prefix"
  exit 0
fi

jobs="${JOBS:-$(nproc)}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "build-qt-windows: JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
# What the build costs, measured (docs/building.md): about 1300 CPU-seconds
# of compiling and a minute of fetching, configuring and installing.
estimate=$(( (1300 / jobs + 60 + 59) / 60 ))
echo "================================================================"
echo "build-qt-windows: building Qt $qt_version for Windows (static, mingw-w64)"
echo "  into $prefix"
echo "  with $jobs jobs: this takes about $estimate minutes, once; later runs use the cache"
echo "================================================================"
started=$(date +%s)

# What a build that was killed left behind (none runs now: this one holds
# the lock).
rm -rf "$cache"/qt-build-??????
work="$(mktemp -d "$cache/qt-build-XXXXXX")"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# -- The sources -------------------------------------------------------------
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources.list.d" "$apt/preferences.d"
# deb822 files: every enabled paragraph whose Types holds "deb", with
# "deb-src" as its only type. One-line files: every "deb" line as "deb-src".
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  awk -v RS= -v ORS='\n\n' '
    /(^|\n)Enabled:[ \t]*[Nn][Oo]/ { next }
    {
      n = split($0, lines, "\n"); out = ""; isdeb = 0
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Types:/) {
          if (line ~ /[ \t]deb([ \t]|$)/) isdeb = 1
          line = "Types: deb-src"
        }
        out = out line "\n"
      }
      if (isdeb) printf "%s\n", out
    }' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] || continue
  sed -n 's/^[ \t]*deb\([ \t]\)/deb-src\1/p' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
if ! grep -qs '^Types: deb-src\|^deb-src' "$apt"/sources.list.d/*; then
  echo "build-qt-windows: no 'deb' entry in /etc/apt/sources.list or /etc/apt/sources.list.d to take the sources from" >&2
  exit 1
fi
# The downloads are made as root here, into this private folder.
apt_options=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt/sources.list.d"
  -o Dir::Etc::PreferencesParts="$apt/preferences.d"
  -o Dir::State::Lists="$apt/lists"
  -o Dir::Cache="$apt"
  -o Dir::Cache::Archives="$apt/archives"
  -o APT::Sandbox::User=root
  -o Debug::NoLocking=1
)
echo "build-qt-windows: fetching the source of qt6-base $base_version"
apt-get "${apt_options[@]}" -qq update
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only \
  "qt6-base=$base_version")
# dpkg-source -x stops on a tarball whose size or checksum differs from the
# .dsc's. The .dsc itself came checked by apt, so the warning that no keyring
# holds its signer's key stays in the log.
unpack() {
  local dsc
  dsc="$(ls "$work/src/$1"_*.dsc)"
  (cd "$work/src" && dpkg-source --require-strong-checksums -x "$dsc" "$1") >"$work/unpack-$1.log" 2>&1 || {
    cat "$work/unpack-$1.log" >&2
    echo "build-qt-windows: $1's source did not unpack: it does not match its .dsc" >&2
    exit 1
  }
}
unpack qt6-base

# -- The build ---------------------------------------------------------------
# Static and release, against the host Qt's tools. Every library Qt can bring
# itself is the bundled one (no system_* and no pkg-config, so nothing of the
# build machine's /usr reaches the Windows libraries). Two things the Debian
# source needs: it leaves out src/3rdparty/wintab, so tablet events are off;
# and direct2d stays on, since the windows plug-in's font database needs it
# to link.
features=(
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_opengl=ON
  -DFEATURE_concurrent=ON -DFEATURE_testlib=ON
  -DFEATURE_png=ON -DFEATURE_jpeg=ON -DFEATURE_direct2d=ON
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF
  -DFEATURE_openssl=OFF -DFEATURE_tabletevent=OFF -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_system_textmarkdownreader=OFF
)
host_cmake_dir="$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6/Qt6Config.cmake$')")")"
cmake -S "$work/src/qt6-base" -B "$work/build" -G Ninja --log-level=WARNING \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  "${features[@]}" >"$work/configure.log" 2>&1 || {
    tail -50 "$work/configure.log" >&2
    echo "build-qt-windows: configuring Qt failed (the whole log above was $work/configure.log)" >&2
    exit 1
  }
configured=$(date +%s)
echo "build-qt-windows: configured in $((configured - started)) s; compiling"
cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
  grep -m20 -B2 -A10 'error' "$work/build.log" >&2 || tail -50 "$work/build.log" >&2
  echo "build-qt-windows: building Qt failed" >&2
  exit 1
}
# Installed below a staging root with the prefix's own path inside it, so
# that every path Qt writes into its files is the final one; then renamed
# into place.
DESTDIR="$work/stage" cmake --install "$work/build" >/dev/null
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
echo "$qt_version $(date -u +%Y-%m-%dT%H:%M:%SZ)" >"$prefix/.complete"
finished=$(date +%s)
echo "build-qt-windows: Qt $qt_version for Windows built in $(( (finished - started) / 60 )) min $(( (finished - started) % 60 )) s" \
  "($(du -sh "$prefix" | cut -f1)) into $prefix"
