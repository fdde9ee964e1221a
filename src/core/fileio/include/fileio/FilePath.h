#pragma once

#include <string>

namespace ostravel {

// Whether path names a regular file (or a link to one).
bool FileExists(const std::string& path);

// The part of a path after its last '/' or '\\' (the whole path when it has
// neither).
std::string FileNameOfPath(const std::string& path);

// The last component of a path as this system splits it: the part after
// the last '/', and on Windows after the last '/' or '\' (on POSIX a
// backslash is part of a name).
std::string LastPathComponent(const std::string& path);

}  // namespace ostravel
