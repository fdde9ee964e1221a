// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File names that every system the tracks travel to can hold. A track, its
// scenery and its textures are made on Linux and used on Windows, so every
// name the program writes must be one Windows takes as it is, on either
// system.

#include <string>

#include "fileio/Status.h"

namespace ostravel {

// Whether name (one path component, UTF-8) is a file name Windows can hold
// as it is: no control character, none of < > : " | ? * (a colon would
// name an alternate data stream), no trailing dot or space, and not one of
// the device names CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without
// an extension, in any case. The reason quotes the name and says what is
// wrong with it.
Status CheckPortableFileName(const std::string& name);

// Whether two names of one folder name the same entry as the file system
// compares them: byte for byte on POSIX systems, without regard to the case
// of ASCII letters on Windows.
bool SameFileName(const std::string& a, const std::string& b);

}  // namespace ostravel
