#pragma once

// Files and feedback for the tests of whole builds.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/WholeFile.h"
#include "support/FolderSnapshot.h"
#include "support/MakeTempFolder.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/BuildFeedback.h"

namespace ostravel::testing {

// What a build said, in order.
struct Message {
    std::string kind;  // "notice", "error" or "stage"
    std::string text;
    std::string title;
};

class RecordingFeedback : public BuildFeedback {
public:
    void ShowNotice(const std::string& text, const std::string& title) override {
        said.push_back({"notice", text, title});
    }
    void ShowError(const std::string& text, const std::string& title) override { said.push_back({"error", text, title}); }
    void Stage(const std::string& stage) override { said.push_back({"stage", stage, ""}); }

    std::vector<Message> Dialogs() const {
        std::vector<Message> out;
        for (const Message& m : said)
            if (m.kind != "stage") out.push_back(m);
        return out;
    }
    std::vector<std::string> Stages() const {
        std::vector<std::string> out;
        for (const Message& m : said)
            if (m.kind == "stage") out.push_back(m.text);
        return out;
    }

    std::vector<Message> said;
};

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        try {
            path_ = MakeTemporaryFolder("ostravel-tunnel-");
        } catch (const std::system_error&) {
            ADD_FAILURE() << "cannot create a temporary folder";
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Joined as bytes, so that a UTF-8 name stays UTF-8 on Windows too.
    std::string operator/(const std::string& name) const { return (path_ / "").string() + name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(ReadWholeFile(out, path).ok) << path;
    return out;
}

// Through the file layer, which takes the path as UTF-8 on every system (a
// name outside the system's narrow code page included).
inline void WriteText(const std::string& path, const std::string& text) {
    const Status written = WriteFileAtomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(written.ok) << path << ": " << written.reason;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }


// Writes a generated closed track whose segments listed in `tunnelled` carry
// the tunnel flag.
inline void WriteGeneratedTrack(const std::string& path, int segments, const std::vector<int>& tunnelled,
                                double length = 200.0) {
    generated::ClosedTrackOptions options;
    options.segmentCount = segments;
    options.totalLength = length;
    options.hillHeight = 1.0;
    options.tunnelled = false;
    TrackModel model = generated::GenerateClosedTrack(options);
    for (int i : tunnelled) model.segments[static_cast<std::size_t>(i)].tunnel = true;
    const Status written = WriteTrackFile(path, model);
    ASSERT_TRUE(written.ok) << written.reason;
}

}  // namespace ostravel::testing
