# Cross-builds the command-line tool and the core's tests for 64-bit Windows
# with Debian's mingw-w64 (the POSIX threads variant, for std::thread and
# std::jthread):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs link the C and C++ run time statically, so ostravel-cli.exe
# needs nothing beside it but the system's own DLLs. Where wine is installed
# the tests run under it (ctest --test-dir build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OSTRAVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OSTRAVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTRAVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OSTRAVEL_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross compiler's own root only; the
# build machine's /usr/include never reaches the cross build.
set(CMAKE_FIND_ROOT_PATH /usr/${OSTRAVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(OSTRAVEL_WINE NAMES wine wine64)
if(OSTRAVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTRAVEL_WINE})
endif()
