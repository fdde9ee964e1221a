#pragma once

#include <cstdint>
#include <string>

namespace ostravel {

// How a build talks to the user: the desktop program shows message boxes,
// the command-line tool prints, tests record what was said.
class BuildFeedback {
public:
    virtual ~BuildFeedback() = default;
    virtual void ShowNotice(const std::string& text, const std::string& title) = 0;
    virtual void ShowError(const std::string& text, const std::string& title) = 0;
    // The build has reached a new stage ("Building the tunnel mesh", ...).
    virtual void Stage(const std::string& /*stage*/) {}
    // How far the stage has got: done of total steps (segments swept, bytes
    // written). Called at a coarse grain (once per segment and pass, every
    // few megabytes), so that a user interface can show progress; it must not
    // change the build. Like every call here, it comes from the thread that
    // called the build, in order, also when the sweep runs on other threads.
    virtual void Progress(const std::string& /*stage*/, std::int64_t /*done*/, std::int64_t /*total*/) {}
    // A question with the answers yes and no (whether a texture may replace
    // a different file of its name); asked before anything is written. No
    // one to ask: no.
    virtual bool AskYesNo(const std::string& /*text*/, const std::string& /*title*/) { return false; }
    // Whether the user asked the build to stop. Asked between objects and
    // between files, from the thread that called the build; a build that
    // hears yes before it puts its files in place writes nothing and leaves
    // every file as it was. No one to ask: no.
    virtual bool CancelRequested() { return false; }
};

// The texts a build shows.
inline constexpr const char* kNoTunnelsText = "Track does not have any tunnels!";
inline constexpr const char* kNoticeTitle = "Notice!";
inline constexpr const char* kErrorTitle = "Error!";
inline constexpr const char* kStageMesh = "Building the tunnel mesh";
inline constexpr const char* kStageMeshFile = "Writing the 3DS file";
inline constexpr const char* kStageTrackFile = "Writing the track";
inline constexpr const char* kStageOtherFormats = "Writing the other formats";

}  // namespace ostravel
