#pragma once

// The picture plug-in (preview/PicturePlugin.h) loaded at run time, for the
// command-line tool's preview program. POSIX only.

#include <memory>
#include <mutex>
#include <string>

#include "preview/PreviewScene.h"

namespace ostravel {

class PicturePlugin {
public:
    // The plug-in in the folder (the preview program's own), loaded when a
    // picture is first read: a preview without textures never loads it.
    explicit PicturePlugin(const std::string& folder);
    PicturePlugin(const PicturePlugin&) = delete;
    PicturePlugin& operator=(const PicturePlugin&) = delete;

    // The picture of a file (a PictureReader): null when it cannot be read
    // as a picture, or when the plug-in cannot be loaded (Failure says why).
    std::shared_ptr<const PreviewPicture> Read(const std::string& picture);
    // Why the plug-in could not be loaded, or empty.
    std::string Failure() const;

private:
    bool Load();

    std::string path_;
    mutable std::mutex mutex_;
    bool tried_ = false;
    void* entry_ = nullptr;
    std::string failure_;
};

}  // namespace ostravel
