/*
 * Runs the four tunnel mesh generators on straight paths and regular polygon cross-sections and
 * checks the geometry they append to a scene. Most cases start from an emptied scene, make one
 * generator call, then read back faces, vertices or object records. The parameterized suites and
 * the facing test go through one dispatcher, which gives skins and caps a common call shape; the
 * other tests mostly call the generators directly. Expected values are worked out by hand from
 * node count, sample count and detail step, so a change in emission order, ring choice or object
 * splitting shows up as a specific mismatch.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "mesh/MeshBuilder.h"
#include "tunnel/SectionExtrusion.h"

namespace ostravel {
namespace {

using testing::FaceCount;
using testing::Normal;
using testing::PolygonShape;
using testing::Same;
using testing::StraightPaths;
using testing::Tri;
using testing::Triangles;

enum class Gen { Outer, Inner, Entrance, Exit };

const char* Name(Gen g) {
    switch (g) {
        case Gen::Outer: return "outer skin";
        case Gen::Inner: return "inner skin";
        case Gen::Entrance: return "entrance cap";
        case Gen::Exit: return "exit cap";
    }
    // Reached only when the value is none of the four enumerators; each case above returns by
    // itself.
    return "";
}

// Caps sit on a single ring, so detailStep is dropped for them, and they take no path count. For
// skins the count is always the full size of paths, which lets the last segment wrap round to
// segment 0.
void Generate(Gen g, MeshScene& scene, const TunnelShape& shape, const std::vector<SegmentPath>& paths, int segment,
         int detailStep, bool doubleSided, std::int16_t material = 0) {
    const auto count = static_cast<std::int32_t>(paths.size());
    switch (g) {
        case Gen::Outer: BuildOuterSkin(scene, shape, paths, count, segment, material, detailStep, doubleSided); break;
        case Gen::Inner: BuildInnerSkin(scene, shape, paths, count, segment, material, detailStep, doubleSided); break;
        case Gen::Entrance: BuildEntranceCap(scene, shape, paths, segment, material, doubleSided); break;
        case Gen::Exit: BuildExitCap(scene, shape, paths, segment, material, doubleSided); break;
    }
}

MeshScene FreshScene() {
    MeshScene scene;
    ResetScene(scene);
    // Generated names are numbered from this counter, so it has to be zero for the tests to expect
    // SEGT0000 as the first name.
    scene.objectNameCounter = 0;
    return scene;
}

// ---------------------------------------------------------------------------
// Triangle counts: 2*N*(floor((samples-1)/step)+1) per skin, 2*N per cap,
// doubled when double-sided.

struct CountCase {
    Gen gen;
    int nodes, samples, step;
    bool doubleSided;
    // Expected total for the whole scene, written in the table as a product so the factors stay
    // visible: triangles per node edge, then nodes, then bands.
    int faces;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as CountCase. Without it a failing case would be reported as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << Name(c.gen) << ", " << c.nodes << " nodes, " << c.samples << " samples, step " << c.step
        << (c.doubleSided ? ", double-sided" : "");
}

class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, MatchTheFormula) {
    const CountCase c = GetParam();
    MeshScene scene = FreshScene();
    // Three segments with the middle one generated, so the closing ring comes from an ordinary
    // following segment and no wrap-around is involved.
    const auto paths = StraightPaths(3, c.samples);
    Generate(c.gen, scene, PolygonShape(c.nodes), paths, 1, c.step, c.doubleSided);
    EXPECT_EQ(FaceCount(scene), c.faces) << Name(c.gen);
    // An assertion rather than an expectation, because the next line indexes the first object. All
    // cases in the table stay far below the face limit, hence exactly one object.
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].name, "SEGT0000");
}

// For example, 10 samples at step 4 give floor(9/4)+1 = 3 bands, and 5 nodes double-sided give
// 4*5*3 = 60 faces. The cap rows list 10 samples although the count does not depend on them.
INSTANTIATE_TEST_SUITE_P(
    Generators, Counts,
    ::testing::Values(CountCase{Gen::Outer, 4, 10, 1, false, 2 * 4 * 10},
                      CountCase{Gen::Inner, 4, 10, 1, false, 2 * 4 * 10},
                      CountCase{Gen::Outer, 4, 10, 1, true, 4 * 4 * 10},
                      CountCase{Gen::Inner, 5, 10, 4, true, 4 * 5 * 3},
                      CountCase{Gen::Outer, 5, 10, 3, false, 2 * 5 * 4},   // 0, 3, 6, 9
                      CountCase{Gen::Outer, 4, 11, 2, false, 2 * 4 * 6},   // 0..10 by 2
                      CountCase{Gen::Outer, 4, 1, 1, false, 2 * 4},        // one sample: one band
                      CountCase{Gen::Inner, 4, 7, 8, false, 2 * 4},        // step beyond the samples
                      CountCase{Gen::Outer, 2, 4, 1, false, 2 * 2 * 4},    // two nodes: edges 0-1 and 1-0
                      CountCase{Gen::Entrance, 6, 10, 1, false, 2 * 6},
                      CountCase{Gen::Exit, 6, 10, 1, true, 4 * 6}));

TEST(Extrusion, WeldsEachRingPointOnce) {
    // 10 rings of the segment plus the closing ring, N points each.
    MeshScene scene = FreshScene();
    BuildOuterSkin(scene, PolygonShape(4), StraightPaths(2, 10), 2, 0, 0, 1, false);
    ASSERT_EQ(scene.objects.size(), 1u);
    // The 80 triangles have 240 corners but share 44 vertices. A generator that stopped reusing
    // points between neighbouring bands or edges would still pass the face counts and fail here.
    EXPECT_EQ(scene.objects[0].vertices.size(), 11u * 4u);
    EXPECT_FALSE(scene.objects[0].hasMapping);
}

// ---------------------------------------------------------------------------
// Corner order of the first triangles of each generator, by position. A
// corner is a ring and a node: for skins B is the ring at sample 0, A the
// ring at sample 1; for caps I and O are the inside and outside rings at
// sample 0. Node 0 is m, node 1 is next(m).

struct Corner {
    // One of 'A', 'B', 'I' or 'O'. For 'A' and 'B' the choice between inside and outside points
    // depends on the generator under test.
    char ring;
    int node;
};
struct OrderCase {
    Gen gen;
    bool doubleSided;
    // Only a leading part of the output, in emission order; triangles after these are not
    // compared.
    std::vector<std::vector<Corner>> triangles;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << Name(c.gen) << (c.doubleSided ? ", double-sided" : ", single-sided");
}

class CornerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CornerOrder, FirstTrianglesHaveTheirCornersInOrder) {
    const OrderCase c = GetParam();
    const TunnelShape shape = PolygonShape(4);
    const auto paths = StraightPaths(3, 4);
    const int segment = 1;  // starts at z = -10
    MeshScene scene = FreshScene();
    Generate(c.gen, scene, shape, paths, segment, 1, c.doubleSided);
    const std::vector<Tri> tris = Triangles(scene);
    // Guards the indexing of tris in the loop below, which runs over the expected list.
    ASSERT_GE(tris.size(), c.triangles.size());

    const bool outerSkin = c.gen == Gen::Outer;
    const auto position = [&](Corner k) {
        const ShapeNode& node = shape.nodeRing[static_cast<std::size_t>(k.node)];
        // 'I' falls through to the inside point, as do 'A' and 'B' for the inner skin.
        const bool outside = k.ring == 'O' || ((k.ring == 'A' || k.ring == 'B') && outerSkin);
        Vector3D p = outside ? node.outsidePoint : node.insidePoint;
        // Samples lie 0.5 apart along -z, so sample 1 of this segment is at -10.5. The other three
        // letters all mean sample 0. Overwriting z is enough because the straight path leaves x
        // and y of the node unchanged.
        p.z = k.ring == 'A' ? -10.5f : -10.0f;
        return p;
    };
    for (std::size_t t = 0; t < c.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const Vector3D want = position(c.triangles[t][static_cast<std::size_t>(k)]);
            const Vector3D got = tris[t].p[k];
            EXPECT_TRUE(Same(got, want)) << Name(c.gen) << (c.doubleSided ? " double" : " single") << ": triangle "
                                         << t << " corner " << k << " is (" << got.x << ", " << got.y << ", "
                                         << got.z << ")";
        }
}

// Single-sided rows reach the next node edge at their third triangle, while double-sided rows
// spend four triangles on an edge first. In double-sided skins the reversed pair splits the quad
// along the other diagonal, A0-B1 instead of A1-B0; in caps both pairs share I0-O1. Double-sided
// Inner lists the same corners as double-sided Outer, taken from the inside ring.
INSTANTIATE_TEST_SUITE_P(
    Generators, CornerOrder,
    ::testing::Values(
        OrderCase{Gen::Outer, false, {{{'B', 0}, {'A', 0}, {'A', 1}}, {{'A', 1}, {'B', 1}, {'B', 0}},
                                      {{'B', 1}, {'A', 1}, {'A', 2}}}},
        OrderCase{Gen::Outer, true, {{{'B', 0}, {'A', 0}, {'A', 1}}, {{'A', 1}, {'B', 1}, {'B', 0}},
                                     {{'B', 1}, {'A', 1}, {'A', 0}}, {{'A', 0}, {'B', 0}, {'B', 1}}}},
        OrderCase{Gen::Inner, false, {{{'B', 1}, {'A', 1}, {'A', 0}}, {{'A', 0}, {'B', 0}, {'B', 1}},
                                      {{'B', 2}, {'A', 2}, {'A', 1}}}},
        OrderCase{Gen::Inner, true, {{{'B', 0}, {'A', 0}, {'A', 1}}, {{'A', 1}, {'B', 1}, {'B', 0}},
                                     {{'B', 1}, {'A', 1}, {'A', 0}}, {{'A', 0}, {'B', 0}, {'B', 1}}}},
        OrderCase{Gen::Entrance, false, {{{'I', 0}, {'O', 0}, {'O', 1}}, {{'O', 1}, {'I', 1}, {'I', 0}},
                                         {{'I', 1}, {'O', 1}, {'O', 2}}}},
        OrderCase{Gen::Entrance, true, {{{'I', 0}, {'I', 1}, {'O', 1}}, {{'O', 1}, {'O', 0}, {'I', 0}},
                                        {{'I', 0}, {'O', 0}, {'O', 1}}, {{'O', 1}, {'I', 1}, {'I', 0}}}},
        OrderCase{Gen::Exit, false, {{{'I', 0}, {'I', 1}, {'O', 1}}, {{'O', 1}, {'O', 0}, {'I', 0}},
                                     {{'I', 1}, {'I', 2}, {'O', 2}}}},
        OrderCase{Gen::Exit, true, {{{'I', 0}, {'I', 1}, {'O', 1}}, {{'O', 1}, {'O', 0}, {'I', 0}},
                                    {{'I', 0}, {'O', 0}, {'O', 1}}, {{'O', 1}, {'I', 1}, {'I', 0}}}}));

// ---------------------------------------------------------------------------
// Facing over the whole output: for a counter-clockwise cross-section the
// outer skin faces away from the track, the inner skin towards it, the
// entrance cap backwards (+z) and the exit cap forwards (-z); double-sided
// output has both facings in equal numbers.

TEST(Extrusion, FacingOfEachGenerator) {
    const TunnelShape shape = PolygonShape(8);
    const auto paths = StraightPaths(3, 6);
    for (Gen g : {Gen::Outer, Gen::Inner, Gen::Entrance, Gen::Exit})
        for (bool doubleSided : {false, true}) {
            // Generators append to the scene, so each combination needs its own; otherwise
            // triangles of earlier runs would be counted too.
            MeshScene scene = FreshScene();
            Generate(g, scene, shape, paths, 1, 1, doubleSided);
            int front = 0, back = 0;
            for (const Tri& t : Triangles(scene)) {
                const Vector3D n = Normal(t);
                double side;
                if (g == Gen::Entrance || g == Gen::Exit) {
                    side = g == Gen::Entrance ? n.z : -n.z;
                } else {
                    const double cx = (t.p[0].x + t.p[1].x + t.p[2].x) / 3.0;
                    const double cy = (t.p[0].y + t.p[1].y + t.p[2].y) / 3.0;
                    // The cross-section surrounds the z axis, so the triangle's centre in x and y
                    // doubles as the outward direction. A positive dot product with the normal
                    // means the face looks away from the track.
                    const double outward = n.x * cx + n.y * cy;
                    side = g == Gen::Outer ? outward : -outward;
                }
                (side > 0 ? front : back) += 1;
            }
            EXPECT_GT(front, 0) << Name(g);
            // A triangle with a zero side value lands in back, so a degenerate face also fails the
            // single-sided case.
            EXPECT_EQ(back, doubleSided ? front : 0) << Name(g) << (doubleSided ? " double" : " single");
        }
}

// ---------------------------------------------------------------------------
// Which rings a skin uses.

std::set<float> ZOfVertices(const MeshScene& scene) {
    // Ordered and free of duplicates: one entry per ring height however many nodes the ring has,
    // with the smallest z, farthest along the track, first.
    std::set<float> z;
    for (const MeshObject& o : scene.objects)
        for (const Vector3D& v : o.vertices) z.insert(v.z);
    return z;
}

TEST(Extrusion, DetailStepFourOnTenSamplesUsesZeroFourEightAndTheClosingRing) {
    MeshScene scene = FreshScene();
    const auto paths = StraightPaths(3, 10);  // segment 0: z = 0 .. -4.5; segment 1 starts at -10
    BuildInnerSkin(scene, PolygonShape(4), paths, 3, 0, 0, 4, false);
    // Exact float comparison works because the heights are multiples of 0.5. Sample 9 at -4.5 must
    // be absent, since step 4 skips it.
    EXPECT_EQ(ZOfVertices(scene), (std::set<float>{-10.0f, -4.0f, -2.0f, 0.0f}));
    // The last band joins sample 8 straight to the next segment's sample 0.
    const std::vector<Tri> tris = Triangles(scene);
    ASSERT_EQ(tris.size(), 2u * 4u * 3u);
    // Each band holds 2*4 = 8 triangles, so index 16 opens the third and last band.
    const Tri& lastBandFirst = tris[2 * 4 * 2];
    EXPECT_EQ(lastBandFirst.p[0].z, -4.0f);
    EXPECT_EQ(lastBandFirst.p[1].z, -10.0f);
}

TEST(Extrusion, LastSegmentClosesOnSampleZeroOfSegmentZero) {
    // A closed circuit of two straight pieces: segment 1 runs away along -z
    // and segment 0 is placed far off, so the closing ring is recognisable.
    auto paths = StraightPaths(2, 3);
    // Only sample 0 is moved. If the skin closed on any other sample of segment 0, the positions
    // checked below would not match.
    paths[0].samples[0].transform = MatrixTranslate(100.0f, 0.0f, 5.0f);
    MeshScene scene = FreshScene();
    BuildOuterSkin(scene, PolygonShape(4), paths, 2, 1, 0, 1, false);
    const std::vector<Tri> tris = Triangles(scene);
    ASSERT_EQ(tris.size(), 2u * 4u * 3u);
    const Tri& closing = tris[2 * 4 * 2];  // (B[0], A[0], A[1]) of the last band
    // Segment 1 has samples at -10, -10.5 and -11, so the last band starts from its final sample.
    EXPECT_EQ(closing.p[0].z, -11.0f);
    // Node 0 of the outside ring is at (-2, -2) and node 1 at (2, -2); the translation by (100, 0,
    // 5) gives these two points.
    EXPECT_TRUE(Same(closing.p[1], Vector3D{98.0f, -2.0f, 5.0f}));
    EXPECT_TRUE(Same(closing.p[2], Vector3D{102.0f, -2.0f, 5.0f}));
}

TEST(Extrusion, ClosesOnTheNextSegmentWhetherOrNotItIsTunnelled) {
    // The generators know nothing of tunnel flags: segment 0's skin always
    // reaches sample 0 of segment 1.
    MeshScene scene = FreshScene();
    BuildOuterSkin(scene, PolygonShape(4), StraightPaths(4, 3), 4, 0, 0, 1, false);
    // The segment's own three samples end at z = -1, so a minimum of -10 can only come from the
    // next segment.
    EXPECT_EQ(*ZOfVertices(scene).begin(), -10.0f);
}

// ---------------------------------------------------------------------------
// Objects and names.

TEST(Extrusion, NamesContinueAcrossGeneratorsAndObjectsAreCutAtTheFaceLimit) {
    // 64 nodes over 100 samples: 12800 faces, cut into 10000 + 2800.
    MeshScene scene = FreshScene();
    const TunnelShape shape = PolygonShape(64);
    const auto paths = StraightPaths(2, 100, 60.0f);
    BuildOuterSkin(scene, shape, paths, 2, 0, 0, 1, false);
    BuildEntranceCap(scene, shape, paths, 0, 0, false);
    BuildInnerSkin(scene, shape, paths, 2, 1, 1, 1, false);
    // Two objects for the outer skin, one for the cap and two for the inner skin. The cap does not
    // fill up the 2800-face object before it: each generator call opens an object of its own.
    ASSERT_EQ(scene.objects.size(), 5u);
    const std::vector<std::string> names{"SEGT0000", "SEGT0001", "SEGT0002", "SEGT0003", "SEGT0004"};
    const std::vector<std::size_t> faces{10000, 2800, 128, 10000, 2800};
    const std::vector<int> materials{0, 0, 0, 1, 1};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(scene.objects[i].name, names[i]);
        EXPECT_EQ(scene.objects[i].faces.size(), faces[i]) << names[i];
        EXPECT_EQ(scene.objects[i].materialIndex, materials[i]) << names[i];
    }
    // The counter moves once per object, including those created by a split, so the next name
    // would be SEGT0005.
    EXPECT_EQ(scene.objectNameCounter, 5);
}

TEST(Extrusion, EmptyCrossSectionAddsNoObject) {
    MeshScene scene = FreshScene();
    const TunnelShape empty;
    const auto paths = StraightPaths(2, 5);
    for (Gen g : {Gen::Outer, Gen::Inner, Gen::Entrance, Gen::Exit}) Generate(g, scene, empty, paths, 0, 1, true);
    EXPECT_TRUE(scene.objects.empty());
    // An empty run must not use up a name either, or later objects would be numbered with gaps.
    EXPECT_EQ(scene.objectNameCounter, 0);
}

TEST(Extrusion, SegmentWithoutPathEmitsNothing) {
    MeshScene scene = FreshScene();
    const auto paths = StraightPaths(2, 5);
    for (Gen g : {Gen::Outer, Gen::Inner, Gen::Entrance, Gen::Exit}) {
        // With two paths the valid indices are 0 and 1, so 2 is the first one past the end, and
        // the next call covers the negative side. Neither may wrap round to an existing segment.
        Generate(g, scene, PolygonShape(4), paths, 2, 1, false);
        Generate(g, scene, PolygonShape(4), paths, -1, 1, false);
    }
    EXPECT_TRUE(scene.objects.empty());
}

}  // namespace
}  // namespace ostravel
