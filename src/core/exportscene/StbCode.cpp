// SPDX-License-Identifier: GPL-3.0-or-later
// stb_image's and stb_image_write's code, for a build without Debian's
// compiled libstb (the cross build): the PNG conversion of glTF textures
// and nothing else uses it.

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>
