// Smoothing groups across the cross-section and mapping coordinates of the
// sweep: which faces share a group, where the texture's seam lies, and that V
// follows the track across segments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "mesh/MeshBuilder.h"
#include "shape/TunnelShape.h"
#include "tunnel/SectionExtrusion.h"

namespace ostravel {
namespace {

using testing::PolygonShape;
using testing::StraightPaths;

std::vector<Vector3D> Points(const TunnelShape& shape, bool outside) {
    std::vector<Vector3D> points;
    for (const ShapeNode& n : shape.nodeRing) points.push_back(outside ? n.outsidePoint : n.insidePoint);
    return points;
}

TunnelShape PreShape(std::int16_t kind) {
    TunnelShape shape;
    LoadPreShape(shape, kind);
    return shape;
}

std::vector<Vector3D> Ring(std::initializer_list<Vector3D> points) { return points; }

// A drop: an arc of a circle turning 15 degrees per corner, closed by two
// straight edges that meet at a point turning 60 degrees (node 0).
std::vector<Vector3D> Drop() {
    const double pi = 3.14159265358979323846;
    std::vector<Vector3D> ring{{0.0f, static_cast<float>(-2 * std::sin(pi / 3) - std::tan(pi / 6)), 0.0f}};
    for (int a = -60; a <= 240; a += 15) {
        const double r = a * pi / 180;
        ring.push_back({static_cast<float>(2 * std::cos(r)), static_cast<float>(2 * std::sin(r)), 0.0f});
    }
    return ring;
}

struct GroupCase {
    const char* name;
    std::vector<Vector3D> ring;
    double angle;
    // Per node m: whether the corner there (between edge m - 1 and edge m)
    // is smooth ('s') or a crease ('c').
    std::string corners;
};

class EdgeGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(EdgeGroups, FacesShareABitAcrossSmoothCornersAndNoneAcrossCreases) {
    const GroupCase& c = GetParam();
    const std::vector<std::uint32_t> groups = EdgeSmoothingGroups(c.ring, c.angle);
    const std::size_t n = c.ring.size();
    ASSERT_EQ(groups.size(), n);
    ASSERT_EQ(c.corners.size(), n);
    for (std::size_t m = 0; m < n; ++m) {
        EXPECT_NE(groups[m], 0u) << "edge " << m;
        EXPECT_EQ(groups[m] & kCapSmoothingGroup, 0u) << "edge " << m << " uses the caps' bit";
        const std::uint32_t before = groups[m == 0 ? n - 1 : m - 1];
        if (c.corners[m] == 's') {
            EXPECT_NE(before & groups[m], 0u) << "smooth corner at node " << m;
        } else {
            EXPECT_EQ(before & groups[m], 0u) << "crease at node " << m;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EdgeGroups,
    ::testing::Values(
        GroupCase{"BoxOutside", Points(PreShape(kPreShapeBox), true), 30, "cccc"},
        GroupCase{"BoxInsideAtTheWidestAngle", Points(PreShape(kPreShapeBox), false), 90, "cccc"},
        GroupCase{"BoxSmoothAboveItsRightAngles", Points(PreShape(kPreShapeBox), true), 91, "ssss"},
        // The Rounded shape turns 45 degrees at every node.
        GroupCase{"RoundedAt30", Points(PreShape(kPreShapeRounded), true), 30, "cccccccc"},
        GroupCase{"RoundedAt60", Points(PreShape(kPreShapeRounded), false), 60, "ssssssss"},
        GroupCase{"OneSharpPoint", Drop(), 30, "c" + std::string(Drop().size() - 1, 's')},
        GroupCase{"OddRunsInARing", Points(PolygonShape(5), true), 30, "ccccc"},
        GroupCase{"TwoNodeWall", Ring({{0, 0, 0}, {0, 3, 0}}), 180, "cc"},
        // A doubled node: the zero-length edge goes with the edge before it.
        GroupCase{"ZeroLengthEdge", Ring({{2, -1, 0}, {2, -1, 0}, {2, 3, 0}, {-2, 3, 0}, {-2, -1, 0}}), 30,
                  "scccc"},
        GroupCase{"RoundShapeOfManyNodes", Points(PolygonShape(24), true), 30, std::string(24, 's')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeGroupsLimits, EmptyRingsAndRingsOfOnePlaceAreOneGroupOrNone) {
    EXPECT_TRUE(EdgeSmoothingGroups({}, 30).empty());
    EXPECT_EQ(EdgeSmoothingGroups(Ring({{1, 1, 0}}), 30), std::vector<std::uint32_t>{1});
    EXPECT_EQ(EdgeSmoothingGroups(Ring({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}), 30), (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST(EdgeGroupsLimits, ManyCreasesNeverRunOutOfBitsAndNeighboursDiffer) {
    // A saw: 64 edges, every corner a crease.
    std::vector<Vector3D> saw;
    for (int k = 0; k < 32; ++k) {
        saw.push_back({static_cast<float>(k), 0, 0});
        saw.push_back({static_cast<float>(k) + 0.5f, 1, 0});
    }
    saw.push_back({32, -5, 0});
    saw.push_back({1, -5, 0});
    const std::vector<std::uint32_t> groups = EdgeSmoothingGroups(saw, 30);
    std::set<std::uint32_t> used(groups.begin(), groups.end());
    EXPECT_LE(used.size(), 3u);
    for (std::size_t m = 0; m < groups.size(); ++m) {
        EXPECT_NE(groups[m], 0u);
        EXPECT_EQ(groups[m] & groups[(m + 1) % groups.size()], 0u) << "edges " << m << " and " << m + 1;
    }
}

// ---------------------------------------------------------------------------
// The sweep with the looks: three straight segments of 10 units (segment i
// starts at z = -10 i) with 5 samples each, every sample used.

struct Swept {
    std::vector<SegmentPath> paths = StraightPaths(3, 5);
    TunnelShape shape = PolygonShape(4);  // inside a square of side 2, outside of side 4
    SectionLooks looks;
    MeshScene scene;

    Swept(bool smooth, bool mapping, double scaleU = 2.0, double scaleV = 4.0) {
        looks = MakeSectionLooks(shape, paths, 3, smooth, 30.0, mapping, scaleU, scaleV);
        ResetScene(scene);
        scene.objectNameCounter = 0;
    }
    const MeshObject& Build(SectionPart part, int segment, bool doubleSided = false) {
        const SweepInput input{shape, paths, 3, 1, doubleSided, &looks};
        BuildSection(scene, input, {part, segment, 0});
        return scene.objects.back();
    }
};

TEST(SweptLooks, EveryFaceOfAnEdgeKeepsItsGroupAlongTheTrackAndCapsTheirOwn) {
    Swept s(true, false);
    const MeshObject& skin = s.Build(SectionPart::OuterSkin, 1, true);
    ASSERT_EQ(skin.smoothingGroups.size(), skin.faces.size());
    // Each face lies on one edge of the square: the edge whose two nodes its
    // corners' x and y come from.
    for (std::size_t f = 0; f < skin.faces.size(); ++f) {
        const MeshFace& face = skin.faces[f];
        std::set<std::pair<float, float>> nodes;
        for (std::int16_t v : {face.a, face.b, face.c}) {
            const Vector3D& p = skin.vertices[static_cast<std::size_t>(v)];
            nodes.insert({p.x, p.y});
        }
        ASSERT_EQ(nodes.size(), 2u);
        std::size_t edge = 4;
        for (std::size_t m = 0; m < 4; ++m) {
            const Vector3D& a = s.shape.nodeRing[m].outsidePoint;
            const Vector3D& b = s.shape.nodeRing[(m + 1) % 4].outsidePoint;
            if (nodes.count({a.x, a.y}) && nodes.count({b.x, b.y})) edge = m;
        }
        ASSERT_LT(edge, 4u);
        // The outer skin's own faces look away from the track; those that
        // double-sided walls add look at it, in groups of their own.
        const Vector3D normal = testing::Normal(testing::Triangles(skin)[f]);
        const Vector3D& a = s.shape.nodeRing[edge].outsidePoint;
        const Vector3D& b = s.shape.nodeRing[(edge + 1) % 4].outsidePoint;
        const bool outward = normal.x * (a.x + b.x) + normal.y * (a.y + b.y) > 0;
        const std::uint32_t group = s.looks.outerGroups[edge];
        EXPECT_EQ(skin.smoothingGroups[f], outward ? group : OppositeSmoothingGroup(group)) << "face " << f;
        EXPECT_EQ(group & OppositeSmoothingGroup(group), 0u);
    }
    const MeshObject& cap = s.Build(SectionPart::EntranceCap, 0);
    for (std::uint32_t g : cap.smoothingGroups) EXPECT_EQ(g, kCapSmoothingGroup);
    // Double-sided, the cap's back faces take a group of their own.
    const MeshObject& both = s.Build(SectionPart::ExitCap, 1, true);
    std::set<std::uint32_t> capGroups(both.smoothingGroups.begin(), both.smoothingGroups.end());
    EXPECT_EQ(capGroups, (std::set<std::uint32_t>{kCapSmoothingGroup, OppositeSmoothingGroup(kCapSmoothingGroup)}));
    for (std::uint32_t g : capGroups) {
        for (std::uint32_t skinGroup : s.looks.outerGroups) {
            EXPECT_EQ(g & (skinGroup | OppositeSmoothingGroup(skinGroup)), 0u);
        }
    }
}

TEST(SweptLooks, WithoutLooksEveryFaceIsInGroupZeroWithoutMapping) {
    MeshScene scene;
    ResetScene(scene);
    const auto paths = StraightPaths(3, 5);
    const TunnelShape shape = PolygonShape(4);
    BuildSection(scene, {shape, paths, 3, 1, false}, {SectionPart::OuterSkin, 0, 0});
    ASSERT_EQ(scene.objects.size(), 1u);
    for (std::uint32_t g : scene.objects[0].smoothingGroups) EXPECT_EQ(g, 0u);
    EXPECT_FALSE(scene.objects[0].hasMapping);
}

// U at a vertex of the outer skin: the outside square runs (-2,-2), (2,-2),
// (2,2), (-2,2), 4 units a side, and U is divided by the scale 2.
TEST(SweptLooks, TheSeamKeepsBothEndsOfThePerimeter) {
    Swept s(false, true);
    const MeshObject& skin = s.Build(SectionPart::OuterSkin, 0);
    ASSERT_TRUE(skin.hasMapping);
    ASSERT_EQ(skin.mapCoords.size(), skin.vertices.size());
    // Six rings (five samples and the closing one), each of five vertices:
    // node 0 twice, at U 0 and at the whole perimeter.
    EXPECT_EQ(skin.vertices.size(), 6u * 5u);
    std::map<float, std::set<float>> uAtZ0;  // per z: the U values at node 0's place
    for (std::size_t v = 0; v < skin.vertices.size(); ++v) {
        const Vector3D& p = skin.vertices[v];
        const float u = skin.mapCoords[v].u;
        float along = 8 + (2 - p.x);
        if (p.x == -2) along = p.y == -2 ? 0 : 12 + (2 - p.y);
        if (p.x == 2) along = 4 + (p.y + 2);
        if (p.x == -2 && p.y == -2) {
            uAtZ0[p.z].insert(u);
        } else {
            EXPECT_FLOAT_EQ(u, along / 2) << p.x << "," << p.y;
        }
    }
    ASSERT_EQ(uAtZ0.size(), 6u);
    for (const auto& [z, us] : uAtZ0) EXPECT_EQ(us, (std::set<float>{0.0f, 8.0f})) << "z " << z;
    // Every face across the seam's edge (node 3 to node 0) uses the U = 8 end.
    for (const MeshFace& f : skin.faces) {
        bool onLastEdge = false, atNode0 = false;
        for (std::int16_t v : {f.a, f.b, f.c}) {
            const Vector3D& p = skin.vertices[static_cast<std::size_t>(v)];
            onLastEdge |= p.x == -2 && p.y == 2;
            atNode0 |= p.x == -2 && p.y == -2;
        }
        if (!onLastEdge || !atNode0) continue;
        for (std::int16_t v : {f.a, f.b, f.c}) {
            const Vector3D& p = skin.vertices[static_cast<std::size_t>(v)];
            if (p.x == -2 && p.y == -2) {
                EXPECT_EQ(skin.mapCoords[static_cast<std::size_t>(v)].u, 8.0f);
            }
        }
    }
}

TEST(SweptLooks, VFollowsTheTracedLengthAcrossSegmentsAndToTheEndOfTheLap) {
    Swept s(false, true);
    // The straight paths run along -z from 0: the traced length is -z, over
    // every skin and every segment, divided by the scale 4.
    for (int segment = 0; segment < 3; ++segment) {
        for (SectionPart part : {SectionPart::OuterSkin, SectionPart::InnerSkin}) {
            const MeshObject& skin = s.Build(part, segment);
            float least = 1e9f, most = -1e9f;
            for (std::size_t v = 0; v < skin.vertices.size(); ++v) {
                const float vCoord = skin.mapCoords[v].v;
                least = std::min(least, vCoord);
                most = std::max(most, vCoord);
                // The last segment closes on segment 0's first ring, at the
                // lap's whole length: 20 units, then 2 to its last sample
                // and the 22 from there back to z = 0.
                const float along = segment == 2 && skin.vertices[v].z == 0 ? 44.0f : -skin.vertices[v].z;
                EXPECT_FLOAT_EQ(vCoord, along / 4) << "segment " << segment;
            }
            EXPECT_FLOAT_EQ(least, 10.0f * segment / 4);
            EXPECT_FLOAT_EQ(most, (segment == 2 ? 44.0f : 10.0f * (segment + 1)) / 4);
        }
    }
}

TEST(SweptLooks, CapsTakePlanarCoordinatesFromTheCrossSection) {
    Swept s(false, true);
    const MeshObject& cap = s.Build(SectionPart::ExitCap, 1);
    ASSERT_TRUE(cap.hasMapping);
    EXPECT_EQ(cap.vertices.size(), 8u);
    for (std::size_t v = 0; v < cap.vertices.size(); ++v) {
        EXPECT_FLOAT_EQ(cap.mapCoords[v].u, cap.vertices[v].x / 2);
        EXPECT_FLOAT_EQ(cap.mapCoords[v].v, cap.vertices[v].y / 4);
    }
}

TEST(SweptLooks, FacesSplitAtTheFaceLimitKeepTheirGroupsAndCoordinates) {
    // A long segment: 2 * 4 * 2000 faces, three objects of at most 10000.
    Swept s(true, true);
    s.paths = StraightPaths(2, 2001, 1000.0f);
    s.looks = MakeSectionLooks(s.shape, s.paths, 2, true, 30.0, true, 1.0, 1.0);
    const SweepInput input{s.shape, s.paths, 2, 1, false, &s.looks};
    BuildSection(s.scene, input, {SectionPart::OuterSkin, 0, 0});
    ASSERT_EQ(s.scene.objects.size(), 2u);
    EXPECT_EQ(s.scene.objects[0].faces.size(), 10000u);
    EXPECT_EQ(s.scene.objects[0].name, "SEGT0000");
    EXPECT_EQ(s.scene.objects[1].name, "SEGT0001");
    for (const MeshObject& o : s.scene.objects) {
        ASSERT_TRUE(o.hasMapping);
        std::set<std::uint32_t> groups(o.smoothingGroups.begin(), o.smoothingGroups.end());
        EXPECT_EQ(groups, (std::set<std::uint32_t>(s.looks.outerGroups.begin(), s.looks.outerGroups.end())));
        for (std::size_t v = 0; v < o.vertices.size(); ++v) {
            EXPECT_FLOAT_EQ(o.mapCoords[v].v, -o.vertices[v].z) << o.name;
        }
    }
}

}  // namespace
}  // namespace ostravel
