#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Matrix3D.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// One traced frame. In frame coordinates -z is forward, +x right, +y up.
struct PathSample {
    Matrix4 orientation;  // rotation only
    Matrix4 transform;    // MatrixTranslate(point) * orientation
    float t = 0.0f;
    float bank = 0.0f;
    float distance = 0.0f;
};

struct SegmentPath {
    std::int32_t sampleCount = 0;
    float length = 0.0f;
    std::vector<PathSample> samples;
};

// Rebuilds segmentPaths, one entry per segment. Returns false (and leaves
// segmentPaths empty) when the track cannot be traced: fewer than two
// segments, fewer nodes than segments, a curve whose length is not finite, or
// a segment that would need more samples than the tracer allows; reason says
// which.
bool TraceTrack(const TrackModel& model, std::vector<SegmentPath>& segmentPaths, std::string* reason = nullptr);

float EstimateSegmentLength(const Vector3D& p0, const Vector3D& c0, const Vector3D& p1, const Vector3D& c1);

}  // namespace ostravel
