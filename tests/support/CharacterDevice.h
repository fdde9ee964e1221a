#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace ostravel::testing {

// A character device for a test to point links at. As root it is a node of
// its own in folder (the device /dev/null is), so that a writer that wrongly
// replaced what a link leads to would replace that node and never the
// system's /dev/null; without root it is the system's own, which an
// unprivileged process cannot replace.
inline std::string CharacterDeviceIn(const std::filesystem::path& folder) {
    if (::geteuid() == 0) {
        const std::string node = (folder / "null-device").string();
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
    }
    return "/dev/null";
}

}  // namespace ostravel::testing
