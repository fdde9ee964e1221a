#pragma once

// Generated inputs of known size for benchmarks and tests: closed tracks of
// any number of segments and length, and round cross-sections of any number
// of nodes. Header only, plain C++.

#include <cmath>
#include <cstdint>
#include <vector>

#include "shape/TunnelShape.h"
#include "trackio/TrackModel.h"

namespace ostravel::generated {

struct ClosedTrackOptions {
    int segmentCount = 200;
    double totalLength = 5000.0;  // track units, measured along the ground plan
    double hillHeight = 8.0;      // the track rises and falls by this much, three times a lap
    double bankAmplitude = 0.3;   // radians; the bank at the nodes varies between -/+ this
    bool tunnelled = true;        // the tunnel flag of every segment
};

// A closed lap: the nodes lie on a circle (counter-clockwise seen from above)
// with gentle hills, joined by cubic curves whose control points follow the
// tangent, so that the lap is smooth. Every count matches its list, so the
// model can be written as a track file as it is.
inline TrackModel GenerateClosedTrack(const ClosedTrackOptions& options = {}) {
    const int n = options.segmentCount < 1 ? 1 : options.segmentCount;
    const double pi = 3.14159265358979323846;
    const double radius = options.totalLength / (2.0 * pi);
    const double step = 2.0 * pi / n;
    // Control-point distance along the tangent (per radian) that makes a cubic
    // follow a circular arc of `step` radians.
    const double handle = 4.0 / 3.0 * std::tan(step / 4.0);

    TrackModel model;
    model.trackColours = {0x3060C0, 0x202020, 0xA0A0A0, 0x808080, 0x404040, 0xFFFFFF, 0x000000, 0x0000FF};
    model.nodeCount = n;
    model.segmentCount = n;
    model.nodes.reserve(static_cast<std::size_t>(n));
    model.segments.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = step * i;
        // Point and derivative d/da of the lap at angle a.
        const double x = radius * std::cos(a), z = -radius * std::sin(a);
        const double y = options.hillHeight * std::sin(3.0 * a);
        const double dx = -radius * std::sin(a), dz = -radius * std::cos(a);
        const double dy = 3.0 * options.hillHeight * std::cos(3.0 * a);
        BezierNode node;
        node.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        node.controlOut = {static_cast<float>(x + handle * dx), static_cast<float>(y + handle * dy),
                           static_cast<float>(z + handle * dz)};
        node.controlIn = {static_cast<float>(x - handle * dx), static_cast<float>(y - handle * dy),
                          static_cast<float>(z - handle * dz)};
        node.roll = static_cast<float>(options.bankAmplitude * std::sin(2.0 * a));
        model.nodes.push_back(node);

        TrackSegment segment;
        segment.tunnel = options.tunnelled;
        model.segments.push_back(segment);
    }
    return model;
}

// A round cross-section of `nodes` nodes, counter-clockwise seen looking
// forward: inside points on `radius` around (0, centreHeight), outside points
// `thickness` further out.
inline TunnelShape RoundShape(int nodes = 64, double radius = 4.0, double thickness = 0.5, double centreHeight = 2.0) {
    TunnelShape shape;
    const double pi = 3.14159265358979323846;
    for (int m = 0; m < nodes; ++m) {
        const double a = 2.0 * pi * m / nodes;
        const double c = std::cos(a), s = std::sin(a);
        ShapeNode node;
        node.insidePoint = {static_cast<float>(radius * c), static_cast<float>(centreHeight + radius * s), 0.0f};
        node.outsidePoint = {static_cast<float>((radius + thickness) * c),
                             static_cast<float>(centreHeight + (radius + thickness) * s), 0.0f};
        shape.nodeRing.push_back(node);
    }
    return shape;
}

}  // namespace ostravel::generated
