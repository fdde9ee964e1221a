/*
 * Tests whether a path leads to a regular file and cuts the last component off a path.
 */
#include "fileio/FilePath.h"

#include <sys/stat.h>

#include <cerrno>

#include "fileio/FileIdentity.h"

namespace ostravel {

bool FileExists(const std::string& path) {
    struct stat st {};
    if (path.empty()) return false;
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    // Only a path too long for stat gets a second look, through IdentifyFile.
    if (errno != ENAMETOOLONG) return false;
    FileIdentity identity;
    return IdentifyFile(path, identity).ok && identity.IsRegular();
}

std::string FileNameOfPath(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace ostravel
