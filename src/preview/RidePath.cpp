/*
 * Lays the samples of all segments end to end as points with a running distance, then answers
 * questions about places on that lap. The constructor fills two lists that the other methods only
 * read: the points, closed by a copy of the first, and the segment starts, closed by the lap's
 * length. Lookups wrap the distance into the lap and then binary-search one of these lists, so
 * both must stay in order of distance.
 */
#include "preview/RidePath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ostravel {
namespace {

Vec3d Column(const Matrix4& m, int c) { return {m(0, c), m(1, c), m(2, c)}; }

}  // namespace

RidePath::RidePath(const std::vector<SegmentPath>& segmentPaths) {
    for (const SegmentPath& path : segmentPaths) {
        // A segment begins one chord on from the last sample of the segment
        // before it (a segment without samples, where the last one was).
        double start = points_.empty() ? 0.0 : points_.back().distance;
        // Adds the gap between the two segments: if the last point is at distance 90 and the next
        // segment's first sample lies 4 away, that segment starts at 94.
        if (!points_.empty() && !path.samples.empty())
            start += ostravel::Length(Column(path.samples[0].transform, 3) - points_.back().point);
        segmentStart_.push_back(start);
        for (const PathSample& s : path.samples) {
            Point p;
            p.point = Column(s.transform, 3);
            // The orientation's third column points backwards, hence the minus; an identity
            // orientation gives forward (0, 0, -1) and up (0, 1, 0).
            p.forward = -Column(s.orientation, 2);
            p.up = Column(s.orientation, 1);
            p.distance = start + s.distance;
            points_.push_back(p);
        }
    }
    // Segments without a single sample leave starts but no points. Clearing the starts makes
    // SegmentCount and Length agree with Empty.
    if (points_.empty()) {
        segmentStart_.clear();
        return;
    }
    // The lap closes on the first sample.
    Point closing = points_.front();
    closing.distance = points_.back().distance + ostravel::Length(closing.point - points_.back().point);
    points_.push_back(closing);
    // This extra entry lets SegmentLength subtract neighbours for the last segment too.
    segmentStart_.push_back(closing.distance);
}

double RidePath::SegmentStart(int segment) const {
    if (segmentStart_.empty()) return 0.0;
    // The upper limit is SegmentCount() itself, not one less: that entry holds the end of the lap.
    segment = std::clamp(segment, 0, SegmentCount());
    return segmentStart_[static_cast<std::size_t>(segment)];
}

double RidePath::SegmentLength(int segment) const {
    if (segment < 0 || segment >= SegmentCount()) return 0.0;
    return segmentStart_[static_cast<std::size_t>(segment) + 1] - segmentStart_[static_cast<std::size_t>(segment)];
}

double RidePath::DistanceOf(RidePosition position) const {
    if (Empty()) return 0.0;
    const int segment = std::clamp(position.segment, 0, SegmentCount() - 1);
    const double t = std::clamp(position.t, 0.0, 1.0);
    // With starts 0 and 40 and a lap of 100, segment 1 at t = 0.5 gives 40 + 0.5 * 60 = 70.
    return SegmentStart(segment) + t * SegmentLength(segment);
}

double RidePath::Wrapped(double distance) const {
    const double length = Length();
    if (!(length > 0.0) || !std::isfinite(distance)) return 0.0;
    // fmod keeps the sign of distance: on a lap of 100, -30 stays -30 and becomes 70 by the
    // addition. A tiny negative remainder can round up to exactly 100, which the last line turns
    // into 0.
    double d = std::fmod(distance, length);
    if (d < 0.0) d += length;
    return d >= length ? 0.0 : d;
}

RidePosition RidePath::PositionAt(double distance) const {
    if (Empty()) return {};
    const double d = Wrapped(distance);
    // The last segment that starts at or before d.
    const auto after = std::upper_bound(segmentStart_.begin(), segmentStart_.end() - 1, d);
    const int segment = static_cast<int>(after - segmentStart_.begin()) - 1;
    const double length = SegmentLength(segment);
    return {segment, length > 0.0 ? (d - SegmentStart(segment)) / length : 0.0};
}

RideFrame RidePath::FrameAt(double distance) const {
    RideFrame frame;
    if (Empty()) return frame;
    const double d = Wrapped(distance);
    const auto after = std::upper_bound(points_.begin(), points_.end(), d,
                                        [](double value, const Point& p) { return value < p.distance; });
    const std::size_t i = after == points_.begin() ? 0 : static_cast<std::size_t>(after - points_.begin()) - 1;
    const Point& a = points_[i];
    const Point& b = points_[std::min(i + 1, points_.size() - 1)];
    const double span = b.distance - a.distance;
    // Two points at the same distance have no span to divide by; the first one's frame is used.
    const double f = span > 0.0 ? std::clamp((d - a.distance) / span, 0.0, 1.0) : 0.0;

    frame.point = Lerp(a.point, b.point, f);
    frame.forward = Normalized(Lerp(a.forward, b.forward, f));
    const Vec3d up = Lerp(a.up, b.up, f);
    // Blending two frames can tilt up away from a right angle to forward, so its part along
    // forward is taken out before scaling. The cross product of the two unit vectors then has
    // length 1 by itself.
    frame.up = Normalized(up - frame.forward * Dot(up, frame.forward));
    frame.right = Cross(frame.forward, frame.up);
    return frame;
}

}  // namespace ostravel
