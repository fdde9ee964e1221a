// SPDX-License-Identifier: GPL-3.0-or-later
#include "tunnel/SweepPieces.h"

#include <cmath>

#include "mesh/MeshBuilder.h"
#include "tunnel/BuildChecks.h"
#include "tunnel/detail/SweepPipeline.h"

namespace ostravel {

// Lists the parts of a tunnel sweep from its plan, and sweeps one such part again with fewer ring
// nodes and longer steps. Planning here and the full build take their wall looks from the same
// function, so both describe the same input. Each piece carries the call that the coarser sweep
// later hands to the section builder, while the caller supplies the looks. The scene set-up makes
// the two materials whose indices a build's calls refer to.
SweepPieces PlanSweepPieces(const TunnelShape& shape, const TrackModel& model,
                            const std::vector<SegmentPath>& segmentPaths, const TunnelSettings& settings) {
    const std::int32_t segmentCount = SegmentsOf(model);
    const std::optional<SectionLooks> looks = SectionLooksFor(settings, shape, segmentPaths, segmentCount);
    // The input points into looks, so looks must stay alive and unchanged while the plan is made.
    const SweepInput input{shape, segmentPaths, segmentCount, settings.detailStep, settings.doubleSided,
                           looks ? &*looks : nullptr};
    // The plan needs the materials only for the names of the file's objects.
    const std::vector<MeshMaterial> materials(2);
    // The indices 0 and 1 match the two placeholder materials above.
    const tunnel_detail::SweepPlan plan = tunnel_detail::PlanSweep(model, input, materials, 0, 1);
    SweepPieces pieces;
    // Calls that make no objects are left out, so a piece's position in the list can differ from
    // its call's position in the plan.
    for (const tunnel_detail::PlannedCall& c : plan.calls)
        if (c.objects > 0) pieces.pieces.push_back({c.call, c.firstObject, c.objects, c.triangles});
    pieces.tunnelledSegments = plan.tunnelledSegments;
    pieces.tunnelledRuns = plan.tunnelledRuns;
    return pieces;
}

namespace {

Color24 Halved(Color24 c) {
    return {ScaleComponent(c.red, 0.5), ScaleComponent(c.green, 0.5), ScaleComponent(c.blue, 0.5)};
}

}  // namespace

void StartTunnelScene(MeshScene& scene, const TunnelSettings& settings, std::int16_t& outer, std::int16_t& inner) {
    scene.objectNameCounter = 0;
    ResetScene(scene);
    // The returned indices are used below to reach the materials again when a texture is set.
    outer = AddMaterial(scene, settings.darkColour, settings.baseColour, settings.brightColour, 25, 5,
                        settings.transparency);
    inner = AddMaterial(scene, Halved(settings.darkColour), Halved(settings.baseColour), Halved(settings.brightColour),
                        25, 5, settings.transparency);
    // The textures by file name: the build copies them beside the .3ds.
    if (const std::string texture = OuterTexturePath(settings); !texture.empty())
        scene.materials[static_cast<std::size_t>(outer)].textureMap = TextureFileName(texture);
    if (const std::string texture = InnerTexturePath(settings); !texture.empty())
        scene.materials[static_cast<std::size_t>(inner)].textureMap = TextureFileName(texture);
}

// The build also asks this to decide whether every frame must be finished before the sweep, as the
// looks are made from all of them.
bool NeedsSectionLooks(const TunnelSettings& settings) { return settings.smoothWalls || BuildMapsTextures(settings); }

std::optional<SectionLooks> SectionLooksFor(const TunnelSettings& settings, const TunnelShape& shape,
                                            const std::vector<SegmentPath>& segmentPaths, std::int32_t segmentCount) {
    if (!NeedsSectionLooks(settings)) return std::nullopt;
    const bool mapping = BuildMapsTextures(settings);
    // Zero, negative, infinite and NaN scales all become 1.0, as NaN fails the comparison too;
    // 0.25 stays 0.25.
    const auto positive = [](double scale) { return scale > 0.0 && std::isfinite(scale) ? scale : 1.0; };
    return MakeSectionLooks(shape, segmentPaths, segmentCount, settings.smoothWalls, settings.smoothAngleDegrees,
                            mapping, positive(settings.textureScaleU), positive(settings.textureScaleV));
}

// Cuts the ring, and the looks if given, down to the nodes in coarser, then runs the piece's call
// on them into a scene emptied first. The caller's shape and looks are left as they are.
void SweepPieceCoarser(MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& segmentPaths,
                       const TunnelSettings& settings, const SectionLooks* looks, const SweepPiece& piece,
                       const CoarserSweep& coarser) {
    const std::size_t n = shape.nodeRing.size();
    TunnelShape kept;
    std::optional<SectionLooks> keptLooks;
    if (looks) keptLooks = *looks;
    for (std::int32_t node : coarser.nodes) {
        if (node < 0 || static_cast<std::size_t>(node) >= n) continue;
        kept.nodeRing.push_back(shape.nodeRing[static_cast<std::size_t>(node)]);
    }
    if (keptLooks) {
        // Edge j of the kept ring runs from kept node j to kept node j + 1
        // over the build's edges from one to the other, which share the
        // first one's group where no crease node was left out.
        const auto pick = [&](const std::vector<std::uint32_t>& all, std::vector<std::uint32_t>& out) {
            out.clear();
            // A list without exactly one entry per ring node stays empty in the kept looks.
            if (all.size() != n) return;
            for (std::int32_t node : coarser.nodes) out.push_back(all[static_cast<std::size_t>(node)]);
        };
        pick(looks->outerGroups, keptLooks->outerGroups);
        pick(looks->innerGroups, keptLooks->innerGroups);
        // U at each kept node, then the whole perimeter at the seam.
        const auto pickU = [&](const std::vector<float>& all, std::vector<float>& out) {
            out.clear();
            if (all.size() != n + 1) return;
            for (std::int32_t node : coarser.nodes) out.push_back(all[static_cast<std::size_t>(node)]);
            out.push_back(all[n]);
        };
        pickU(looks->outerU, keptLooks->outerU);
        pickU(looks->innerU, keptLooks->innerU);
    }
    // The two steps multiply, each counting as at least 1: a detail step of 2 with a ring factor
    // of 4 gives 8, and a factor of 0 leaves 2.
    const SweepInput input{kept,
                           segmentPaths,
                           static_cast<std::int32_t>(segmentPaths.size()),
                           std::max<std::int32_t>(settings.detailStep, 1) * std::max<std::int32_t>(coarser.ringFactor, 1),
                           settings.doubleSided,
                           keptLooks ? &*keptLooks : nullptr};
    ResetScene(scene);
    scene.materials.clear();
    BuildSection(scene, input, piece.call);
}

}  // namespace ostravel
