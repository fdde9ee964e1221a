#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build in build/ and its whole test suite;
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      in build-asan/ (skip with --no-sanitize);
#   3. short runs of the fuzz targets over their corpora in build-fuzz/
#      (clang; skip with --no-fuzz);
#   4. the Windows build (mingw-w64, on the Qt for Windows that
#      tools/install-deps.sh builds into its cache once: about 11 minutes on
#      2 cores, 3 on 15) in build-windows/, with the desktop program
#      ostravel.exe: the core's tests and the check of that Qt run under
#      Wine, ostravel-cli.exe must write the same bytes as the Linux build's
#      ostravel-cli on the sample tracks, six Windows builds of one track
#      started together must lose nothing, ostravel.exe driven with keys and
#      clicks in a virtual X server must show the editor and the preview and
#      build the same bytes as the Linux build, the zip's README-windows.txt
#      walkthrough must work step by step, and the installer must install
#      silently, open a track through its file association and uninstall
#      everything it put there (skip with --no-windows).
# Every optional dependency of the tests is required (OSTRAVEL_REQUIRE_ALL),
# so that no test is left out because something is missing. Exits non-zero
# on the first failure.
set -euo pipefail
cd "$(dirname "$0")"

sanitize=1
fuzz=1
windows=1
for arg in "$@"; do
  case "$arg" in
    --no-sanitize) sanitize=0 ;;
    --no-fuzz) fuzz=0 ;;
    --no-windows) windows=0 ;;
    -h|--help)
      echo "usage: ./test.sh [--no-sanitize] [--no-fuzz] [--no-windows]"
      exit 0 ;;
    *) echo "test.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$windows" = 1 ]; then
  ./tools/install-deps.sh
else
  ./tools/install-deps.sh --no-windows-qt
fi
jobs=$(nproc)

echo "== Build and test (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRAVEL_REQUIRE_ALL=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "$sanitize" = 1 ]; then
  echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRAVEL_SANITIZE=ON -DOSTRAVEL_HARDEN=OFF \
    -DOSTRAVEL_REQUIRE_ALL=ON -DOSTRAVEL_BUILD_BENCH=OFF -DOSTRAVEL_BUILD_FUZZ=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [ "$fuzz" = 1 ]; then
  echo "== Fuzz targets over their corpora plus new inputs (build-fuzz/)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRAVEL_HARDEN=OFF \
    -DOSTRAVEL_BUILD_UI=OFF -DOSTRAVEL_BUILD_TESTS=OFF -DOSTRAVEL_BUILD_BENCH=OFF
  cmake --build build-fuzz -j "$jobs" --target ostravel_fuzz_all
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
fi

if [ "$windows" = 1 ]; then
  echo "== Windows build under Wine (build-windows/)"
  # The Qt for Windows's toolchain file, which loads the project's own; a
  # folder configured with another (an older Qt, or none) starts afresh.
  qt_toolchain="$(tools/build-qt-windows.sh --prefix)/lib/cmake/Qt6/qt.toolchain.cmake"
  if [ -e build-windows/CMakeCache.txt ] &&
     ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt_toolchain" build-windows/CMakeCache.txt; then
    rm -rf build-windows/CMakeCache.txt build-windows/CMakeFiles
  fi
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRAVEL_REQUIRE_ALL=ON -DOSTRAVEL_BUILD_UI=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
  cmake --build build-windows -j "$jobs"
  # Wine with a prefix of its own in the build folder, quiet and without a
  # display: everything here is a console program but the check of the Qt,
  # the desktop program's test and the installer's, which make their own
  # virtual X servers (and the first two their own prefixes).
  export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  fi
  ctest --test-dir build-windows --output-on-failure -j "$jobs"
  tests/windows/compare-with-linux.sh build/src/cli/ostravel-cli build-windows/src/cli/ostravel-cli.exe
  tests/windows/builds-together.sh build-windows/src/cli/ostravel-cli.exe
  tests/windows/desktop.sh build-windows/src/app/ostravel.exe build/src/cli/ostravel-cli
  version="$(. tools/windows-files.sh && windows_version build-windows)"
  tools/windows-zip.sh build-windows
  tests/windows/readme-walkthrough.sh "build-windows/ostravel-$version-windows-x64.zip"
  tools/windows-installer.sh build-windows
  tests/windows/installer.sh "build-windows/Ostravel-$version-setup.exe"
  wineserver -k 2>/dev/null || true
fi
