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

# Two code-generation faults of GCC for 64-bit Windows, turned off for
# everything this toolchain builds (the programs, GoogleTest and the Qt for
# Windows alike):
# - Interprocedural register allocation takes the registers a called inline
#   function clobbers from the copy in the caller's own object file, but the
#   linker keeps one copy of such a function (a COMDAT section) from any
#   object. With another copy kept, a register the caller believes kept is
#   overwritten: Qt's random generator, calling the standard library's
#   Mersenne twister whose kept copy came from the program's own objects,
#   wrote through such a register at start.
# - The stack is 16-byte aligned on Windows and GCC does not realign it for
#   32-byte (AVX) locals, so an aligned vector move of one faults; Qt builds
#   parts of its drawing with AVX2 for processors that have it. The assembler
#   writes every aligned vector move as an unaligned one, which does the same
#   on aligned data.
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra -Wa,-muse-unaligned-vector-move")

find_program(OSTRAVEL_WINE NAMES wine wine64)
if(OSTRAVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTRAVEL_WINE})
endif()
