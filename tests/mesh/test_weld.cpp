// The indexed welding of AddTriangle against the plain linear scan.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mesh/MeshBuilder.h"
#include "mesh/SweepWeld.h"
#include "mesh/WeldIndex.h"
#include "support/WeldReference.h"

namespace ostravel {
namespace {

// Replays generated triangles into two scenes, once through the code under test and once through
// ReferenceAddTriangle, and requires both results to agree to the bit. The input comes from fixed
// seeds and is complete before either run starts, so only the adding function differs. Floats are
// compared by bit pattern, because == would take -0.0 for +0.0 and would find a NaN unequal to
// itself. The last two tests call the weld indexes directly, without a scene.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The size check comes first because the loop indexes b by a's size. A failed ASSERT leaves only
// this helper: the caller runs on, and a test that wants to stop has to ask HasFatalFailure().
void ExpectSameVectors(const std::vector<Vector3D>& a, const std::vector<Vector3D>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(Bits(a[i].x) == Bits(b[i].x) && Bits(a[i].y) == Bits(b[i].y) && Bits(a[i].z) == Bits(b[i].z))
            << what << " vertex " << i;
    }
}

void ExpectSameMaps(const std::vector<MapCoord>& a, const std::vector<MapCoord>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(Bits(a[i].u) == Bits(b[i].u) && Bits(a[i].v) == Bits(b[i].v)) << what << " map " << i;
    }
}

// Vertex order counts as much as vertex values: faces are compared by their indices, so a corner
// welded to another vertex at the same position still fails.
void ExpectSameScenes(const MeshScene& a, const MeshScene& b) {
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t k = 0; k < a.objects.size(); ++k) {
        SCOPED_TRACE("object " + std::to_string(k));
        const MeshObject& x = a.objects[k];
        const MeshObject& y = b.objects[k];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.materialIndex, y.materialIndex);
        EXPECT_EQ(x.hasMapping, y.hasMapping);
        ExpectSameVectors(x.vertices, y.vertices, "object");
        ExpectSameMaps(x.mapCoords, y.mapCoords, "object");
        ASSERT_EQ(x.faces.size(), y.faces.size());
        for (std::size_t i = 0; i < x.faces.size(); ++i) {
            ASSERT_TRUE(x.faces[i].a == y.faces[i].a && x.faces[i].b == y.faces[i].b && x.faces[i].c == y.faces[i].c)
                << "face " << i;
        }
        EXPECT_EQ(x.smoothingGroups, y.smoothingGroups);
    }
    // The counter and the open mesh are compared too, since a run may end without a flush and its
    // last triangles then show only there.
    EXPECT_EQ(a.objectNameCounter, b.objectNameCounter);
    ExpectSameVectors(a.openMesh.vertices, b.openMesh.vertices, "open");
    ExpectSameMaps(a.openMesh.mapCoords, b.openMesh.mapCoords, "open");
    ASSERT_EQ(a.openMesh.faces.size(), b.openMesh.faces.size());
    for (std::size_t i = 0; i < a.openMesh.faces.size(); ++i) {
        const OpenFace& f = a.openMesh.faces[i];
        const OpenFace& g = b.openMesh.faces[i];
        ASSERT_TRUE(f.a == g.a && f.b == g.b && f.c == g.c) << "open face " << i;
    }
}

// Positions chosen to trip an index: signed zeros, NaNs of several payloads,
// neighbouring floats, infinities, denormals, and coordinates that are
// permutations of each other.
std::vector<Vector3D> AdversarialPool(std::mt19937& rng) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN with the sign bit set and another payload than quiet_NaN(), so that a vertex stored
    // with the wrong NaN shows up in the bit comparison.
    const float nan2 = std::bit_cast<float>(0xFFC00001u);
    const float inf = std::numeric_limits<float>::infinity();
    const float den = std::numeric_limits<float>::denorm_min();
    const float one = 1.0f;
    // The float right after 1.0f, one bit away: a weld with any tolerance, or a key that drops low
    // bits, would join the two.
    const float next = std::nextafter(1.0f, 2.0f);
    const float values[] = {0.0f, -0.0f, one, next, -one, 0.5f, inf, -inf, den, -den, nan, nan2, 1e30f, 3.25f};
    std::vector<Vector3D> pool;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
    for (int i = 0; i < 300; ++i) {
        // A braced list is evaluated from left to right, so the three draws have a fixed order and
        // a seed gives the same pool on each run.
        Vector3D v{values[pick(rng)], values[pick(rng)], values[pick(rng)]};
        // Keep NaN corners rare: each one adds a vertex that never welds.
        if ((std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) && i % 8 != 0) v = {one, 0.0f, -0.0f};
        pool.push_back(v);
    }
    return pool;
}

// One recorded call. A Triangle reads p and m, a Begin reads useMapping, keepCounter and material,
// and a Flush reads nothing but its kind.
struct Step {
    enum Kind { Triangle, Begin, Flush } kind = Triangle;
    Vector3D p[3] = {};
    MapCoord m[3] = {};
    bool useMapping = false, keepCounter = true;
    std::int16_t material = 0;
};

// Records the calls instead of making them, so that one list can be replayed through both adding
// functions. Every random draw happens here, and adding or moving one changes all the steps after
// it.
std::vector<Step> MakeSteps(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::vector<Vector3D> pool = AdversarialPool(rng);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Step> steps;
    // Coordinates are drawn afresh for each corner, so pooled positions that repeat come back with
    // other mapping coordinates.
    auto map = [&] { return MapCoord{coord(rng), coord(rng)}; };
    auto triangle = [&](Vector3D a, Vector3D b, Vector3D c) {
        Step s{Step::Triangle, {a, b, c}, {map(), map(), map()}};
        steps.push_back(s);
    };
    // Pooled corners: many welds, repeated and equal corners, three flushes.
    for (int i = 0; i < 32000; ++i) {
        const int roll = percent(rng);
        Vector3D a = pool[pick(rng)], b = pool[pick(rng)], c = pool[pick(rng)];
        if (roll < 10) b = a;             // two equal corners
        else if (roll < 13) b = c = a;    // three
        // Rolls 50 and 51, one in a hundred each, lie outside the range below 13 that makes equal
        // corners. The triangle is still added afterwards, so a Flush is followed by a triangle
        // with no Begin between them.
        if (roll == 50) {
            Step s;
            s.kind = Step::Begin;
            s.useMapping = percent(rng) < 50;
            s.keepCounter = percent(rng) < 80;
            s.material = static_cast<std::int16_t>(percent(rng) % 3);
            steps.push_back(s);
        } else if (roll == 51) {
            Step s;
            s.kind = Step::Flush;
            steps.push_back(s);
        }
        triangle(a, b, c);
    }
    // Mostly distinct corners: a large open object and a grown index.
    Step big;
    big.kind = Step::Begin;
    big.useMapping = true;
    big.material = 1;
    steps.push_back(big);
    for (int i = 0; i < 4000; ++i) {
        const Vector3D a{coord(rng), coord(rng), coord(rng)};
        // b shares x and z with a, and c often shares y, so positions that differ in a single
        // coordinate must stay apart. The loop draws about 10,800 new positions: 8,000 for a and
        // b, and 70% of 4,000 for c.
        const Vector3D b{a.x, coord(rng), a.z};
        const Vector3D c = percent(rng) < 30 ? pool[pick(rng)] : Vector3D{coord(rng), a.y, coord(rng)};
        triangle(a, b, c);
        // The same corners in reverse order: those without a NaN are already known, but they
        // arrive with new mapping coordinates.
        if (percent(rng) < 20) triangle(c, b, a);
    }
    return steps;
}

template <typename Add>
MeshScene RunSteps(const std::vector<Step>& steps, Add add) {
    MeshScene scene;
    ResetScene(scene);
    // Both runs start counting names from the same value, as names and the counter are compared at
    // the end.
    scene.objectNameCounter = 0;
    BeginMeshObject(scene, "SEGT", 0, false, false);
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Triangle: add(scene, s.p[0], s.p[1], s.p[2], s.m[0], s.m[1], s.m[2]); break;
            case Step::Begin: BeginMeshObject(scene, "SEGT", s.material, s.useMapping, s.keepCounter); break;
            case Step::Flush: FlushMeshObject(scene); break;
        }
    }
    // No flush follows the last step, so what is still open stays in openMesh for ExpectSameScenes
    // to compare.
    return scene;
}

TEST(WeldDifferential, IndexedWeldingBuildsTheSameSceneAsTheLinearScan) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<Step> steps = MakeSteps(seed);
        const MeshScene indexed = RunSteps(steps, AddTriangle);
        const MeshScene reference = RunSteps(steps, ReferenceAddTriangle);
        // Guards the test itself: with fewer finished objects, the comparison would say little
        // about welding across object borders.
        ASSERT_GE(reference.objects.size(), 3u);
        ExpectSameScenes(indexed, reference);
        // The ASSERTs in the helpers do not leave this function, so without this line a broken
        // seed would be followed by the next ones.
        if (HasFatalFailure()) return;
    }
}

// Welding by position and mapping coordinate: corners from a small pool of
// places and coordinates (NaN, -0.0 and +0.0 among them), so that the same
// place comes with the same and with other coordinates, over objects that
// turn it on and off and cross the face limit.
TEST(WeldDifferential, WeldingByMappingBuildsTheSameSceneAsTheLinearScan) {
    std::mt19937 rng(7);
    const std::vector<Vector3D> places = AdversarialPool(rng);
    const float values[] = {0.0f, -0.0f, 0.5f, 1.0f, std::nanf(""), 0.25f};
    std::uniform_int_distribution<std::size_t> pick(0, places.size() - 1), value(0, std::size(values) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    struct Corner {
        Vector3D p;
        MapCoord m;
    };
    std::vector<std::array<Corner, 3>> triangles;
    // Before triangle i: 0 nothing, 1 begin mapped and welded by mapping, 2
    // begin mapped and welded by position (each straight after an object
    // the face limit flushed).
    std::vector<int> begins;
    for (int i = 0; i < 32000; ++i) {
        begins.push_back(i == 10000 ? 2 : i == 20000 ? 1 : 0);
        std::array<Corner, 3> t;
        for (Corner& c : t) {
            // Only the first 16 places are used, so that corners repeat often. Of these, only
            // places 0 and 8 can hold a NaN.
            c.p = places[pick(rng) % 16];
            // v is 0.5 or 1.0: a draw of 4 gives values[2], a draw of 5 gives values[3]. With both
            // zeros counted as one, u has four values besides NaN, so there are at most 16 * 4 * 2
            // = 128 different corners without a NaN.
            c.m = {values[value(rng)], values[value(rng) % 2 + 2]};
            if (percent(rng) < 2) c.m.u = std::nanf("");
        }
        // The whole corner is copied, place and coordinate, so the two are equal under either way
        // of welding unless they hold a NaN.
        if (percent(rng) < 10) t[1] = t[0];
        triangles.push_back(t);
    }
    const auto run = [&](auto add) {
        MeshScene scene;
        ResetScene(scene);
        BeginMeshObject(scene, "SEGT", 0, true, false);
        SetWeldByMapping(scene, true);
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            if (begins[i] != 0) {
                BeginMeshObject(scene, "SEGT", 0, true, true);
                // Welding by mapping is switched on after the begin, and for each object anew; a
                // begin alone is what case 2 uses to get welding by position.
                if (begins[i] == 1) SetWeldByMapping(scene, true);
            }
            const auto& t = triangles[i];
            add(scene, t[0].p, t[1].p, t[2].p, t[0].m, t[1].m, t[2].m);
        }
        FlushMeshObject(scene);
        return scene;
    };
    const MeshScene indexed = run(AddTriangle);
    const MeshScene reference = run(ReferenceAddTriangle);
    ASSERT_GE(reference.objects.size(), 3u);
    ExpectSameScenes(indexed, reference);
}

// A sweep's welding, which takes a corner remembered from an earlier
// triangle without a search and searches only for the others (one alone,
// in most triangles), against the linear scan. Each corner is one of a pool
// of slots (a ring point), each slot with its place and coordinate from the
// adversarial pool and its remembered vertex; triangles take their slots
// from a window that moves along the pool, so that most have one, two or
// three corners remembered, at every position in the triangle, and objects
// are begun, flushed and cut at the face limit in between.
TEST(WeldDifferential, RememberedCornersBuildTheSameSceneAsTheLinearScan) {
    std::mt19937 rng(11);
    const std::vector<Vector3D> places = AdversarialPool(rng);
    const float values[] = {0.0f, -0.0f, 0.5f, 1.0f, std::nanf(""), 0.25f};
    std::uniform_int_distribution<std::size_t> value(0, std::size(values) - 1), near(0, 5);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<MapCoord> coords;
    // Each slot keeps one coordinate for good. A remembered vertex stands for a place and a
    // coordinate together, so a slot must not change either between triangles.
    for (std::size_t k = 0; k < places.size(); ++k) coords.push_back({values[value(rng)], values[value(rng) % 2 + 2]});
    struct Triangle {
        std::size_t slot[3];
        int before;  // 0 nothing, 1 begin, 2 flush
    };
    std::vector<Triangle> triangles;
    for (std::size_t i = 0, window = 0; i < 32000; ++i) {
        if (percent(rng) < 30) window = (window + 1) % places.size();
        Triangle t{};
        // Slots come from the window and the five after it, wrapping at the end: window 298 plus 4
        // is slot 2 of 300. Two corners may draw the same slot, and then share one
        // RememberedCorner in the call.
        for (std::size_t& slot : t.slot) slot = (window + near(rng)) % places.size();
        const int roll = percent(rng);
        t.before = roll == 0 ? 1 : roll == 1 ? 2 : 0;
        triangles.push_back(t);
    }
    for (const bool mapped : {false, true}) {
        for (const bool byMapping : {false, true}) {
            if (byMapping && !mapped) continue;
            SCOPED_TRACE(std::string(mapped ? "mapped" : "plain") + (byMapping ? ", welded by mapping" : ""));
            const auto run = [&](bool remembering) {
                MeshScene scene;
                ResetScene(scene);
                const auto begin = [&] {
                    BeginMeshObject(scene, "SEGT", 0, mapped, true);
                    if (byMapping) SetWeldByMapping(scene, true);
                };
                begin();
                // Never reset within a run, neither at a begin nor at a flush. The window goes
                // round the pool about 32 times, so slots return with a vertex remembered from an
                // object long finished, which must not be taken for one of the open object.
                std::vector<RememberedCorner> corners(places.size());
                for (const Triangle& t : triangles) {
                    if (t.before == 1) begin();
                    if (t.before == 2) FlushMeshObject(scene);
                    const std::size_t a = t.slot[0], b = t.slot[1], c = t.slot[2];
                    // The reference always takes coordinates, so plain objects hand it this
                    // default one, while the remembering side uses the overload without any.
                    const MapCoord none{};
                    const MapCoord &ma = mapped ? coords[a] : none, &mb = mapped ? coords[b] : none,
                                   &mc = mapped ? coords[c] : none;
                    if (!remembering) {
                        ReferenceAddTriangle(scene, places[a], places[b], places[c], ma, mb, mc);
                    } else if (mapped) {
                        AddTriangleRemembering(scene, places[a], places[b], places[c], ma, mb, mc, corners[a],
                                               corners[b], corners[c]);
                    } else {
                        AddTriangleRemembering(scene, places[a], places[b], places[c], corners[a], corners[b],
                                               corners[c]);
                    }
                }
                FlushMeshObject(scene);
                return scene;
            };
            const MeshScene remembered = run(true);
            const MeshScene reference = run(false);
            ASSERT_GE(reference.objects.size(), 3u);
            ExpectSameScenes(remembered, reference);
        }
    }
}

// Index 2, added with -0.0, hides index 0, added with 0.0, because the two zeros are one key and
// the latest entry wins. The NaN entry can never be found, yet Size() counts it, as it counts the
// hidden one.
TEST(WeldIndexTest, MappedIndexKeysOnPositionAndCoordinate) {
    MappedWeldIndex index;
    index.Add({1, 2, 3}, 0.0f, 1.0f, 0);
    index.Add({1, 2, 3}, 4.0f, 1.0f, 1);
    index.Add({1, 2, 3}, -0.0f, 1.0f, 2);
    index.Add({1, 2, 3}, std::nanf(""), 1.0f, 3);
    EXPECT_EQ(index.Find({1, 2, 3}, 0.0f, 1.0f), 2);
    EXPECT_EQ(index.Find({1, 2, 3}, 4.0f, 1.0f), 1);
    EXPECT_EQ(index.Find({1, 2, 3}, 4.0f, 2.0f), -1);
    EXPECT_EQ(index.Find({1, 2, 3}, std::nanf(""), 1.0f), -1);
    EXPECT_EQ(index.Size(), 4);
}

// Size() counts additions, not different positions: four here, though two share a position and one
// holds a NaN. Looking up (3, 2, 1) checks that swapped coordinates are not taken for (1, 2, 3).
TEST(WeldIndexTest, KeepsTheLatestIndexPerPositionAndSurvivesClearAndGrowth) {
    WeldIndex index;
    EXPECT_EQ(index.Find({1, 2, 3}), -1);
    index.Add({1, 2, 3}, 0);
    index.Add({-0.0f, 0, 0}, 1);
    index.Add({1, 2, 3}, 2);
    index.Add({std::nanf(""), 0, 0}, 3);
    EXPECT_EQ(index.Size(), 4);
    EXPECT_EQ(index.Find({1, 2, 3}), 2);
    EXPECT_EQ(index.Find({0.0f, -0.0f, 0.0f}), 1);
    EXPECT_EQ(index.Find({std::nanf(""), 0, 0}), -1);
    EXPECT_EQ(index.Find({3, 2, 1}), -1);

    // The first round clears the few entries made above, the second an index grown to 30,000.
    for (int round = 0; round < 2; ++round) {
        index.Clear();
        EXPECT_EQ(index.Size(), 0);
        EXPECT_EQ(index.Find({1, 2, 3}), -1);
        for (int i = 0; i < 30000; ++i) index.Add({float(i), float(i % 7), -float(i)}, i);
        // Looks up 31 samples, 0 to 29910; for i = 997 the position is (997, 3, -997). All values
        // are whole numbers a float holds exactly, so no two positions fall together.
        for (int i = 0; i < 30000; i += 997) ASSERT_EQ(index.Find({float(i), float(i % 7), -float(i)}), i);
        EXPECT_EQ(index.Find({1, 2, 3}), -1);
    }
}

}  // namespace
}  // namespace ostravel
