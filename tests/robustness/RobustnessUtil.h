#pragma once

// Folders, files and feedback shared by the robustness tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "tunnel/BuildFeedback.h"

namespace ostravel::robustness {

// A fresh folder, removed with everything in it at the end of the test.
class Scratch : public testing::TempFolder {
public:
    std::string operator/(const std::string& name) const { return File(name); }
};

// The names in a folder (not recursive).
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename());
    return names;
}

using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

// Remembers what a build told the user.
class RecordingFeedback : public BuildFeedback {
public:
    void ShowNotice(const std::string& text, const std::string& title) override {
        notices.push_back(title + " " + text);
    }
    void ShowError(const std::string& text, const std::string& title) override { errors.push_back(title + " " + text); }

    std::vector<std::string> notices;
    std::vector<std::string> errors;
};

}  // namespace ostravel::robustness
