/*
 * Reads the text form of a view or a picture size and places the camera for a view. Both parsers
 * fill locals and write to the caller's variables only after the whole text has passed, so a
 * refused text leaves the old values in place. A parsed ride position becomes a distance along the
 * scene's ride and then a pose, while a fit view gets its pose from the scene's points and the
 * viewport.
 */
#include "preview/PreviewView.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace ostravel {
namespace {

// The whole text must be digits: "12x" is refused because the scan ends before the text does. By
// then value already holds 12, so callers pass a variable they can discard.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A minus sign is let through here, so the caller's range test is what refuses "-0.5".
// std::from_chars also accepts "nan" and "inf"; the isfinite test matters because a NaN would pass
// both t < 0 and t > 1 unnoticed.
bool ParseFraction(std::string_view text, double& value) {
    if (text.empty() || text.front() == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

Status ParsePreviewView(PreviewView& view, std::string_view text, int segmentCount) {
    if (text == "fit") {
        view = PreviewView{};
        return Status::Ok();
    }
    constexpr std::string_view kRide = "ride:";
    if (text.substr(0, kRide.size()) != kRide)
        return Status::Failure("unknown view \"" + std::string(text) + "\": use fit, ride:SEGMENT or ride:SEGMENT:T");
    std::string_view rest = text.substr(kRide.size());
    const std::size_t colon = rest.find(':');
    PreviewView parsed;
    parsed.kind = PreviewView::Kind::Ride;
    // Without a second colon, colon is npos and substr takes all of rest. "ride:3:0.25" gives
    // segment 3 and t 0.25; "ride:3:" fails below on its empty fraction.
    if (!ParseInt(rest.substr(0, colon), parsed.ride.segment))
        return Status::Failure("bad segment in the view \"" + std::string(text) + "\": a segment number from 0");
    if (parsed.ride.segment >= segmentCount)
        return Status::Failure("segment " + std::to_string(parsed.ride.segment) + " does not exist: the track has " +
                               std::to_string(segmentCount) + " segments");
    if (colon != std::string_view::npos) {
        if (!ParseFraction(rest.substr(colon + 1), parsed.ride.t) || parsed.ride.t < 0.0 || parsed.ride.t > 1.0)
            return Status::Failure("bad position in the view \"" + std::string(text) +
                                   "\": T runs from 0 (the segment's start) to 1 (its end)");
    }
    view = parsed;
    return Status::Ok();
}

Status ParsePictureSize(int& width, int& height, std::string_view text) {
    const std::size_t x = text.find('x');
    int w = 0, h = 0;
    // The npos test must come first, since npos + 1 wraps to 0. In "1280x720x2" the height text is
    // "720x2", which ParseInt refuses.
    if (x == std::string_view::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h))
        return Status::Failure("bad picture size \"" + std::string(text) + "\": use WIDTHxHEIGHT, such as 1280x720");
    if (w < kMinPictureSide || h < kMinPictureSide || w > kMaxPictureSide || h > kMaxPictureSide)
        return Status::Failure("picture size " + std::string(text) + " out of range: each side from " +
                               std::to_string(kMinPictureSide) + " to " + std::to_string(kMaxPictureSide) + " pixels");
    width = w;
    height = h;
    return Status::Ok();
}

PreviewCamera CameraForView(const PreviewScene& scene, const PreviewView& view, Viewport viewport) {
    PreviewCamera camera;
    // A ride view of a scene without a ride falls back to the fit view.
    if (view.kind == PreviewView::Kind::Ride && !scene.ride.Empty())
        camera.pose = RidePose(scene.ride, scene.ride.DistanceOf(view.ride));
    else
        camera.pose = PoseOf(FitView(FitPoints(scene), viewport));
    // The lens depends on the pose, so the pose has to be set first.
    camera.lens = LensFor(camera.pose, DrawnBounds(scene));
    return camera;
}

}  // namespace ostravel
