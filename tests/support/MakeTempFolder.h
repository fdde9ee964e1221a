/*
 * Makes a new, uniquely named temporary folder, throwing std::system_error when no folder could be
 * made under the chosen names; removing it is left to the caller.
 */
#pragma once

#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace ostravel::testing {

// Creates a new folder named prefix followed by six random characters in
// the system's temporary folder.
inline std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        // create_directory returns false for a folder that already exists, so a taken name leads
        // to another try.
        if (std::filesystem::create_directory(path)) return path;
    }
    throw std::system_error(EEXIST, std::generic_category());
#else
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen characters over the X's, so pattern holds the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
    return pattern;
#endif
}

}  // namespace ostravel::testing
