#include "fileio/FileIdentity.h"

// What is built on the system's looks at files, the same everywhere; the
// looks themselves are in posix/ and windows/.

namespace ostravel {

Status IdentifyFile(const std::string& path, FileIdentity& out, FinalLink finalLink) {
    FileLocation where;
    if (Status located = LocateFile(path, where, finalLink); !located) return located;
    return IdentifyAt(where, out);
}

}  // namespace ostravel
