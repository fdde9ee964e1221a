#pragma once

// What the preview command needs from OpenGL and Qt: the texture pictures
// read, and a picture of the scene drawn and encoded as PNG. Only the
// preview program has one (src/cli-preview), so that ostravel-cli loads
// neither library.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/Status.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "preview/PreviewView.h"

namespace ostravel::cli {

class PreviewDrawer {
public:
    virtual ~PreviewDrawer() = default;
    // The picture will be size pixels large, of walls with these looks: the
    // drawer may start making ready to draw (its context, its framebuffer,
    // its programs) while the track is read.
    virtual void Prepare(Viewport /*size*/, const PreviewLooks& /*looks*/) const {}
    // The picture of a texture file (a PictureReader): null when it cannot
    // be read as a picture.
    virtual std::shared_ptr<const PreviewPicture> ReadPicture(const std::string& path) const = 0;
    // The scene from the view, size pixels large, as PNG bytes. Fails with
    // the reason in one line (no OpenGL context, no memory for the picture).
    virtual Status DrawPng(const PreviewScene& scene, const PreviewView& view, Viewport size,
                           std::vector<std::uint8_t>& png) const = 0;
};

}  // namespace ostravel::cli
