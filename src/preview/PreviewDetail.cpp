// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PreviewDetail.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "geometry/Matrix3D.h"

namespace ostravel {
namespace {

// The samples a sweep uses of a path: as many as it says it has and holds.
std::size_t SamplesOf(const SegmentPath& path) {
    // A negative count gives 0 and one larger than the vector gives the vector's size: a count of
    // 12 with 10 samples held gives 10. Loops that index samples below this number therefore stay
    // in range.
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(path.sampleCount, 0, static_cast<std::int64_t>(path.samples.size())));
}

struct Point2 {
    double x = 0.0, y = 0.0;
};

// Projects p on the chord and clamps the result to its ends, so this is the distance to the
// stretch from a to b, not to the endless line. For p (3, 4), a (0, 0) and b (2, 0), t is 6 / 4,
// cut to 1, and the distance is that to b, about 4.12. When a and b coincide, t is 0 and the
// distance to a is returned.
double DistanceToChord(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Point2 Outside(const TunnelShape& shape, std::size_t i) {
    return {shape.nodeRing[i].outsidePoint.x, shape.nodeRing[i].outsidePoint.y};
}
Point2 Inside(const TunnelShape& shape, std::size_t i) {
    return {shape.nodeRing[i].insidePoint.x, shape.nodeRing[i].insidePoint.y};
}

// How far the nodes strictly between a and b (around the ring) lie from the
// chords a-b of the outside and the inside outline; the farthest in far.
double FarthestBetween(const TunnelShape& shape, std::size_t a, std::size_t b, std::size_t& far) {
    const std::size_t n = shape.nodeRing.size();
    // Starting below zero lets a node that lies exactly on the chord be taken as the farthest.
    // When b directly follows a there is nothing between them: -1 is returned and far keeps the
    // caller's value.
    double worst = -1.0;
    for (std::size_t i = (a + 1) % n; i != b; i = (i + 1) % n) {
        // A node is dropped from both outlines or from neither, so the worse of its two distances
        // counts.
        const double d = std::max(DistanceToChord(Outside(shape, i), Outside(shape, a), Outside(shape, b)),
                                  DistanceToChord(Inside(shape, i), Inside(shape, a), Inside(shape, b)));
        if (d > worst) {
            worst = d;
            far = i;
        }
    }
    return worst;
}

// The largest distance of a shape point from the track's centre line.
double ShapeRadius(const TunnelShape& shape) {
    // Both outlines are measured because either may reach farther out. The result is the lever arm
    // by which RingError turns a rotation error into a distance.
    double r = 0.0;
    for (const ShapeNode& node : shape.nodeRing)
        r = std::max({r, std::hypot(static_cast<double>(node.outsidePoint.x), static_cast<double>(node.outsidePoint.y)),
                      std::hypot(static_cast<double>(node.insidePoint.x), static_cast<double>(node.insidePoint.y))});
    return r;
}

// How far a skin swept every factor-th of the build's rings may lie from
// the build's: at each of the build's rings between two kept ones, the
// distance of its frame's origin from the straight line between theirs,
// plus radius times the distance of its rotation from the blend of theirs.
double RingError(const std::vector<SegmentPath>& paths, const SectionCall& call, std::int32_t step,
                 std::int32_t factor, double radius) {
    // A cap lies in a single ring, so leaving out rings between others cannot move it.
    if (call.part != SectionPart::OuterSkin && call.part != SectionPart::InnerSkin) return 0.0;
    const auto segment = static_cast<std::size_t>(call.segmentIndex);
    // A negative segment index turns into a huge unsigned value and is caught by the same range
    // test. With a factor of 1 no ring is left out.
    if (segment >= paths.size() || factor <= 1) return 0.0;
    const SegmentPath& path = paths[segment];
    // The last segment is followed by the first, as on a closed circuit.
    const SegmentPath& next = paths[segment + 1 < paths.size() ? segment + 1 : 0];
    if (SamplesOf(path) == 0 || SamplesOf(next) == 0) return 0.0;
    const auto samples = static_cast<std::int64_t>(SamplesOf(path));
    const std::int64_t coarse = static_cast<std::int64_t>(step) * factor;
    // Index samples stands for the first sample of the next segment, where this segment's skin
    // ends; smaller indices are the segment's own.
    const auto at = [&](std::int64_t i) -> const Matrix4& {
        return i < samples ? path.samples[static_cast<std::size_t>(i)].transform : next.samples[0].transform;
    };
    double worst = 0.0;
    // The coarse rings: 0, coarse, 2 coarse, ... below samples, then the
    // next segment's first (sample index `samples`).
    for (std::int64_t a = 0; a < samples; a += coarse) {
        const std::int64_t b = std::min(a + coarse, samples);
        const Matrix4& ma = at(a);
        const Matrix4& mb = at(b);
        // Checks just the rings that the coarser sweep leaves out: between 0 and 8 with step 2
        // these are 2, 4 and 6, with t 0.25, 0.5 and 0.75.
        for (std::int64_t i = a + step; i < b; i += step) {
            const double t = static_cast<double>(i - a) / static_cast<double>(b - a);
            const Matrix4& mi = at(i);
            double offset2 = 0.0, rotation2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                // Column 3 of the transform holds the frame's origin, the upper left 3 by 3 part
                // its rotation. The two are summed separately because only the rotation's error
                // grows with the distance from the centre line.
                const double d = mi(r, 3) - (ma(r, 3) + t * (mb(r, 3) - ma(r, 3)));
                offset2 += d * d;
                for (int c = 0; c < 3; ++c) {
                    const double e = mi(r, c) - (ma(r, c) + t * (mb(r, c) - ma(r, c)));
                    rotation2 += e * e;
                }
            }
            // The root of the squared matrix differences bounds how far a point at distance 1 is
            // moved, so the sum is an upper bound for each shape point. With an origin off by
            // 0.02, a rotation difference of 0.01 and a radius of 4 it is 0.06.
            worst = std::max(worst, std::sqrt(offset2) + radius * std::sqrt(rotation2));
        }
    }
    return worst;
}

}  // namespace

// Picks the ring's nodes for a coarser sweep by splitting at the farthest node, in the way of
// Douglas and Peucker, on a closed ring and on both outlines at once. The indices come back
// ascending, and error receives the largest distance accepted while splitting, which is at most
// the tolerance.
std::vector<std::int32_t> SimplifiedNodes(const TunnelShape& shape, const std::vector<std::uint32_t>& outerGroups,
                                          const std::vector<std::uint32_t>& innerGroups, double tolerance,
                                          double& error) {
    const std::size_t n = shape.nodeRing.size();
    error = 0.0;
    std::vector<bool> keep(n, false);
    // A triangle or less cannot lose a node, so all are returned with an error of 0. The code
    // below can then count on at least four.
    if (n <= 3) {
        std::vector<std::int32_t> all;
        for (std::size_t i = 0; i < n; ++i) all.push_back(static_cast<std::int32_t>(i));
        return all;
    }
    // The ring has no natural start, so node 0 serves as a fixed anchor for the splitting.
    keep[0] = true;
    // A node where the smoothing group changes is a crease: both edges'
    // shading depends on it.
    for (const std::vector<std::uint32_t>* groups : {&outerGroups, &innerGroups}) {
        // Groups that do not match the ring one to one, such as the empty list passed when there
        // are no looks, mark no creases.
        if (groups->size() != n) continue;
        // Each node is compared with the one before it, and node 0 with the last. Adding n before
        // subtracting 1 keeps the unsigned index from wrapping below zero.
        for (std::size_t i = 0; i < n; ++i)
            if ((*groups)[i] != (*groups)[(i + n - 1) % n]) keep[i] = true;
    }
    // Every stretch between kept nodes is split at its farthest node until
    // each lies within the tolerance (with node 0 alone, first at the node
    // farthest from it).
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(i);
    // One node alone gives no chord to measure from, so a second is chosen by its distance on the
    // outside outline. Being greater than 0 it can be appended without upsetting the ascending
    // order of kept.
    if (kept.size() == 1) {
        std::size_t far = 1;
        double best = -1.0;
        for (std::size_t i = 1; i < n; ++i) {
            const double d = std::hypot(Outside(shape, i).x - Outside(shape, 0).x, Outside(shape, i).y - Outside(shape, 0).y);
            if (d > best) {
                best = d;
                far = i;
            }
        }
        keep[far] = true;
        kept.push_back(far);
    }
    // A std::function, because the lambda has to call itself by name. Each call works on a shorter
    // stretch than its caller, so the recursion ends at neighbouring nodes at the latest.
    const std::function<void(std::size_t, std::size_t)> split = [&](std::size_t a, std::size_t b) {
        if ((a + 1) % n == b) return;
        std::size_t far = a;
        const double d = FarthestBetween(shape, a, b, far);
        if (d <= tolerance) {
            // Only accepted stretches count towards the error: one that is split again is judged
            // by its parts.
            error = std::max(error, d);
            return;
        }
        keep[far] = true;
        split(a, far);
        split(far, b);
    };
    // The last kept node is paired with the first, so the stretch across the ring's end is covered
    // too. With 0, 5 and 9 kept of 12 nodes the stretches are 0-5, 5-9 and 9-0, the last holding
    // nodes 10 and 11.
    for (std::size_t k = 0; k < kept.size(); ++k) split(kept[k], kept[(k + 1) % kept.size()]);
    std::vector<std::int32_t> nodes;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) nodes.push_back(static_cast<std::int32_t>(i));
    // A ring needs three nodes to enclose anything: add the farthest left out.
    while (nodes.size() < 3) {
        std::size_t far = 0;
        double best = -1.0;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const auto a = static_cast<std::size_t>(nodes[k]), b = static_cast<std::size_t>(nodes[(k + 1) % nodes.size()]);
            std::size_t f = a;
            const double d = FarthestBetween(shape, a, b == a ? (a + n - 1) % n : b, f);
            // Neighbouring nodes give -1, which does not beat the starting value, so only a
            // stretch with left-out nodes can supply the new one.
            if (d > best) {
                best = d;
                far = f;
            }
        }
        nodes.push_back(static_cast<std::int32_t>(far));
        // The new node was appended at the end. Sorting restores the ring order, on which the
        // pairs of the next pass and the caller's sweep rely.
        std::sort(nodes.begin(), nodes.end());
    }
    return nodes;
}

PreviewLooks LooksOf(const TunnelSettings& settings) {
    PreviewLooks looks;
    looks.textured = !settings.texturePath.empty();
    // A textured wall counts as smooth even when smooth walls are switched off.
    looks.smooth = settings.smoothWalls || looks.textured;
    // Both ends of the range count as not transparent; only values strictly between 0 and 100 do.
    looks.transparent = settings.transparency > 0 && settings.transparency < 100;
    return looks;
}

std::shared_ptr<PreviewFarDetail> MakeFarDetail(const PreviewSweepSource& source, const TrackModel& model,
                                                      const std::vector<SegmentPath>& segmentPaths) {
    // The paths must match the model's segments one to one and the shape must have nodes.
    // Otherwise nullptr is returned, which callers have to test for.
    if (static_cast<std::size_t>(SegmentsOf(model)) != segmentPaths.size() || source.shape.nodeRing.empty())
        return nullptr;
    auto detail = std::make_shared<PreviewFarDetail>();
    // Shape, settings and paths are stored first because planning, and later SweptPieceBounds and
    // SweepFarLevel, read them from detail alone.
    detail->shape = source.shape;
    detail->settings = source.settings;
    detail->segmentPaths = segmentPaths;
    detail->looks = SectionLooksFor(detail->settings, detail->shape, detail->segmentPaths, SegmentsOf(model));
    SweepPieces planned = PlanSweepPieces(detail->shape, model, detail->segmentPaths, detail->settings);
    detail->pieces = std::move(planned.pieces);
    detail->tunnelledSegments = planned.tunnelledSegments;
    detail->tunnelledRuns = planned.tunnelledRuns;

    const double radius = ShapeRadius(detail->shape);
    const std::vector<std::uint32_t> none;
    std::vector<double> shapeError;
    for (int level = 1; level <= kFarLevels; ++level) {
        CoarserSweep coarser;
        // Levels 1, 2, 3 and so on keep every 2nd, 4th, 8th ring, while the shape's tolerance
        // doubles with each level from radius / 256. At a radius of 4, level 1 allows 0.015625 and
        // level 2 allows 0.03125.
        coarser.ringFactor = 1 << level;
        double error = 0.0;
        coarser.nodes = SimplifiedNodes(detail->shape, detail->looks ? detail->looks->outerGroups : none,
                                        detail->looks ? detail->looks->innerGroups : none,
                                        radius * std::ldexp(1.0, level - 9), error);
        shapeError.push_back(error);
        detail->levels.push_back(std::move(coarser));
    }
    // RingError advances by this step, so a setting of 0 or less must not reach it.
    const std::int32_t step = std::max<std::int32_t>(detail->settings.detailStep, 1);
    detail->errors.resize(detail->pieces.size());
    for (std::size_t p = 0; p < detail->pieces.size(); ++p) {
        std::vector<double>& errors = detail->errors[p];
        for (int level = 1; level <= kFarLevels; ++level) {
            const double ring = RingError(detail->segmentPaths, detail->pieces[p].call, step, 1 << level, radius);
            // A coarser level is never finer than the one before it.
            const double error = ring + shapeError[static_cast<std::size_t>(level - 1)];
            // Taking the larger of the new and the previous error keeps the list from falling: 0.3
            // followed by 0.2 is stored as 0.3 and 0.3.
            errors.push_back(errors.empty() ? error : std::max(error, errors.back()));
        }
    }
    return detail;
}

// Gives the size in the world of one pixel at the box's nearest point, where an error would show
// most.
double PixelSizeAt(const PreviewBounds& bounds, const PreviewCamera& camera, Viewport viewport) {
    if (bounds.Empty()) return 0.0;
    const Vec3d eye = camera.pose.eye;
    // Clamping the eye to the box yields its nearest point. An eye inside the box is its own
    // nearest point, so the size is 0 and FarLevelOf accepts only levels without any error.
    const Vec3d nearest{std::clamp(eye.x, bounds.min.x, bounds.max.x), std::clamp(eye.y, bounds.min.y, bounds.max.y),
                        std::clamp(eye.z, bounds.min.z, bounds.max.z)};
    // At distance d the picture spans 2 d tan(fovY / 2) from top to bottom. At 100 units, with a
    // view of 90 degrees and 1000 pixels, a pixel covers 0.2 units. The height is at least 1 so
    // that an empty viewport does not divide by zero.
    return 2.0 * Length(eye - nearest) * std::tan(camera.lens.fovY / 2.0) / std::max(viewport.height, 1);
}

int FarLevelOf(const PreviewFarDetail& detail, std::size_t piece, const PreviewBounds& bounds,
               const PreviewCamera& camera, Viewport viewport) {
    // Level 0 is full detail, the answer whenever a piece's error or place is not known.
    if (piece >= detail.errors.size() || bounds.Empty()) return 0;
    const double pixel = PixelSizeAt(bounds, camera, viewport);
    int level = 0;
    const std::vector<double>& errors = detail.errors[piece];
    // Entry l belongs to level l + 1, and the last one that passes wins. Errors of 0.01, 0.05 and
    // 0.3 against an allowance of 0.1 give level 2.
    for (std::size_t l = 0; l < errors.size(); ++l)
        if (errors[l] <= kFarDetailPixels * pixel) level = static_cast<int>(l) + 1;
    return level;
}

PreviewBounds SweptPieceBounds(const PreviewFarDetail& detail, std::size_t piece) {
    PreviewBounds box;
    if (piece >= detail.pieces.size()) return box;
    const SectionCall& call = detail.pieces[piece].call;
    const std::vector<SegmentPath>& paths = detail.segmentPaths;
    const auto segment = static_cast<std::size_t>(call.segmentIndex);
    // A piece without a usable segment keeps an empty box, which FarLevelOf answers with level 0.
    if (segment >= paths.size() || SamplesOf(paths[segment]) == 0) return box;
    const std::vector<ShapeNode>& nodes = detail.shape.nodeRing;
    const auto ring = [&](const Matrix4& transform, bool outside, bool inside) {
        for (const ShapeNode& node : nodes) {
            if (outside) box.Include(ToVec3d(MatrixTransformPoint(transform, node.outsidePoint)));
            if (inside) box.Include(ToVec3d(MatrixTransformPoint(transform, node.insidePoint)));
        }
    };
    const SegmentPath& path = paths[segment];
    // A cap fills the gap between the two outlines, so both count, and entrance and exit alike
    // stand at their segment's first sample.
    if (call.part == SectionPart::EntranceCap || call.part == SectionPart::ExitCap) {
        ring(path.samples[0].transform, true, true);
        return box;
    }
    // The skin's rings: every detail step's sample, then the next segment's first.
    const bool outer = call.part == SectionPart::OuterSkin;
    const auto step = static_cast<std::size_t>(std::max<std::int32_t>(detail.settings.detailStep, 1));
    // With 10 samples and a step of 4 this places rings 0, 4 and 8; the next segment's first ring
    // then closes the end. A skin needs just its own outline.
    for (std::size_t i = 0; i < SamplesOf(path); i += step) ring(path.samples[i].transform, outer, !outer);
    const SegmentPath& next = paths[segment + 1 < paths.size() ? segment + 1 : 0];
    if (SamplesOf(next) > 0) ring(next.samples[0].transform, outer, !outer);
    return box;
}

std::vector<MeshObject> SweepFarLevel(const PreviewFarDetail& detail, std::size_t piece, int level,
                                      MeshScene& scene) {
    // Levels run from 0 to kFarLevels inclusive. Anything else, or an unknown piece, yields no
    // objects and leaves the scene untouched.
    if (piece >= detail.pieces.size() || level < 0 || level > kFarLevels) return {};
    CoarserSweep full;
    // Level 0 has no entry in levels, so its node list is made here with every node of the ring.
    for (std::size_t i = 0; i < detail.shape.nodeRing.size(); ++i) full.nodes.push_back(static_cast<std::int32_t>(i));
    SweepPieceCoarser(scene, detail.shape, detail.segmentPaths, detail.settings, detail.looks ? &*detail.looks : nullptr,
                      detail.pieces[piece], level == 0 ? full : detail.levels[static_cast<std::size_t>(level - 1)]);
    // The scene serves as a workspace: its objects are moved out, and clearing puts the moved-from
    // list into a known empty state for the next piece.
    std::vector<MeshObject> objects = std::move(scene.objects);
    scene.objects.clear();
    return objects;
}

}  // namespace ostravel
