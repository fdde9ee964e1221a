#include "fileio/FileIdentity.h"

// What is built on the system's looks at files, the same everywhere; the
// looks themselves are in posix/ and windows/.

namespace ostravel {

Status IdentifyFile(const std::string& path, FileIdentity& out, FinalLink finalLink) {
    FileLocation where;
    if (Status located = LocateFile(path, where, finalLink); !located) return located;
    return IdentifyAt(where, out);
}

Status FileIdentities::Identify(const std::string& path, FileIdentity& out, FinalLink finalLink) {
    const auto key = std::make_pair(path, finalLink == FinalLink::Follow);
    auto known = known_.find(key);
    if (known == known_.end() && finalLink == FinalLink::Follow) {
        // A name that is no symbolic link (or no file at all) is the same
        // file whether a link there would be followed or not.
        const auto kept = known_.find(std::make_pair(path, false));
        if (kept != known_.end() && kept->second.status.ok &&
            !(kept->second.identity.exists && kept->second.identity.type == kSymbolicLinkType))
            known = kept;
    }
    if (known == known_.end()) {
        Known look;
        look.status = Look(path, look.identity, finalLink);
        known = known_.emplace(key, std::move(look)).first;
    }
    out = known->second.identity;
    return known->second.status;
}

}  // namespace ostravel
