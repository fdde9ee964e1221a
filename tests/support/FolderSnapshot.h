// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a folder holds, to find every file as it was after an operation that
// was to change nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ostravel::testing {

// Everything in a folder and below it, each entry as what it is: a file's
// bytes, a link's target, a folder. Two snapshots are equal when every file
// is byte for byte as it was and nothing came or went (no left-over
// temporary file either).
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            all[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            all[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            all[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return all;
}

}  // namespace ostravel::testing
