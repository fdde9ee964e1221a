#pragma once

// The traced track as one closed lap for riding along it: every sample
// frame of every segment in order, with its distance from the start of
// segment 0. The last segment runs on to the first sample of segment 0, as
// the tunnel's skins do.

#include <vector>

#include "preview/PreviewMath.h"
#include "trace/TraceTrack.h"

namespace ostravel {

// A place on the track: a segment and how far along it, t = 0 at its start
// node and t = 1 at its end node, measured by distance travelled.
struct RidePosition {
    int segment = 0;
    double t = 0.0;
};

// The frame at a place on the track, in track coordinates; forward, up and
// right are of length 1 and at right angles.
struct RideFrame {
    Vec3d point;
    Vec3d forward{0, 0, -1};
    Vec3d up{0, 1, 0};
    Vec3d right{1, 0, 0};
};

class RidePath {
public:
    RidePath() = default;
    explicit RidePath(const std::vector<SegmentPath>& segmentPaths);

    bool Empty() const { return points_.empty(); }
    int SegmentCount() const { return static_cast<int>(segmentStart_.empty() ? 0 : segmentStart_.size() - 1); }
    // The length of the whole lap and of one segment, in track units.
    double Length() const { return segmentStart_.empty() ? 0.0 : segmentStart_.back(); }
    double SegmentStart(int segment) const;
    double SegmentLength(int segment) const;

    // The distance from the start of segment 0 to a position; the segment
    // and t are brought into range first.
    double DistanceOf(RidePosition position) const;
    // The position at a distance, taken around the lap (any distance, also
    // negative, names a place on it).
    RidePosition PositionAt(double distance) const;
    // The frame at a distance around the lap, between the two samples
    // around it.
    RideFrame FrameAt(double distance) const;
    // A distance taken around the lap into [0, Length()).
    double Wrapped(double distance) const;

private:
    struct Point {
        Vec3d point, forward, up;
        double distance = 0.0;
    };
    std::vector<Point> points_;         // in track order; the first again at the end
    std::vector<double> segmentStart_;  // one per segment, then the lap's length
};

}  // namespace ostravel
