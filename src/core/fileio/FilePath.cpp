/*
 * Tests for a regular file and cuts the last name off a path, with separators and system calls
 * chosen per platform.
 */
#include "fileio/FilePath.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#endif

#include "fileio/FileIdentity.h"

namespace ostravel {

#ifdef _WIN32
bool FileExists(const std::string& path) {
    FileIdentity identity;
    return !path.empty() && IdentifyFile(path, identity).ok && identity.IsRegular();
}
#else
bool FileExists(const std::string& path) {
    struct stat st {};
    if (path.empty()) return false;
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    // A path too long for one stat call may still name a file, so IdentifyFile decides; other
    // errors count as no file.
    if (errno != ENAMETOOLONG) return false;
    FileIdentity identity;
    return IdentifyFile(path, identity).ok && identity.IsRegular();
}
#endif

std::string FileNameOfPath(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string LastPathComponent(const std::string& path) {
#ifdef _WIN32
    const std::size_t folderEnd = path.find_last_of("/\\");
#else
    // A backslash is an ordinary character here: "a\b" stays whole, while FileNameOfPath gives
    // "b".
    const std::size_t folderEnd = path.find_last_of('/');
#endif
    return folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
}

}  // namespace ostravel
