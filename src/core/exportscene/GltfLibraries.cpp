// SPDX-License-Identifier: GPL-3.0-or-later
// The implementations of tinygltf and stb, compiled into the program where
// no library of them can be linked (the Windows build): the same headers
// Debian builds its libtinygltf and libstb from.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
