#pragma once

// The views a preview picture can be taken from, as the command line names
// them ("fit", "ride:SEGMENT", "ride:SEGMENT:T"), and picture sizes
// ("1280x720").

#include <string_view>

#include "fileio/Status.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewScene.h"
#include "preview/RidePath.h"

namespace ostravel {

struct PreviewView {
    enum class Kind { Fit, Ride };
    Kind kind = Kind::Fit;
    RidePosition ride;  // for Kind::Ride
};

// The sides a picture may have. The largest picture, 8192 x 8192, takes
// about 400 MB to draw: its own 24-bit pixels (192 MiB) and one tile of at
// most 2 million pixels drawn at a time; the default 1280 x 720 about 160 MB.
inline constexpr int kMinPictureSide = 16;
inline constexpr int kMaxPictureSide = 8192;

// "fit", or "ride:S" / "ride:S:T" for a segment S of the track (from 0, as
// `ostravel-cli info` numbers them) and T from 0 (its start node, the
// default) to 1 (its end node).
Status ParsePreviewView(PreviewView& view, std::string_view text, int segmentCount);

// "WIDTHxHEIGHT", each from kMinPictureSide to kMaxPictureSide pixels.
Status ParsePictureSize(int& width, int& height, std::string_view text);

// The camera of a view of the scene for a picture of the viewport's size.
PreviewCamera CameraForView(const PreviewScene& scene, const PreviewView& view, Viewport viewport);

}  // namespace ostravel
