// The skins remember where each ring point welded, so that most triangles
// skip the search. Whatever the cross-section and the path, the objects must
// be those of welding the same triangles by the plain linear scan: welds
// between coincident nodes and between coincident rings, NaN points that
// never weld, and objects cut at the face limit in the middle of a band.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "geometry/Matrix3D.h"
#include "mesh/MeshBuilder.h"
#include "support/WeldReference.h"
#include "tunnel/SectionExtrusion.h"

namespace ostravel {
namespace {

using testing::PolygonShape;
using testing::StraightPaths;

// The corners of the skins in the order the generators emit them (their
// order is pinned by the extrusion tests), welded by the linear scan.
MeshScene ReferenceSkin(bool outer, const TunnelShape& shape, const std::vector<SegmentPath>& paths, int segment,
                        int step, bool doubleSided) {
    MeshScene scene;
    ResetScene(scene);
    scene.objectNameCounter = 0;
    BeginMeshObject(scene, "SEGT", 0, false, true);
    const auto& nodes = shape.nodeRing;
    const std::size_t n = nodes.size();
    const auto ring = [&](const Matrix4& w) {
        std::vector<Vector3D> r(n);
        for (std::size_t m = 0; m < n; ++m)
            r[m] = MatrixTransformPoint(w, outer ? nodes[m].outsidePoint : nodes[m].insidePoint);
        return r;
    };
    const MapCoord none{};
    const auto tri = [&](const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) {
        ReferenceAddTriangle(scene, p1, p2, p3, none, none, none);
    };
    const auto join = [&](const std::vector<Vector3D>& b, const std::vector<Vector3D>& a) {
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t m2 = m + 1 == n ? 0 : m + 1;
            if (outer || doubleSided) {
                tri(b[m], a[m], a[m2]);
                tri(a[m2], b[m2], b[m]);
            }
            if (!outer || doubleSided) {
                tri(b[m2], a[m2], a[m]);
                tri(a[m], b[m], b[m2]);
            }
        }
    };
    const SegmentPath& path = paths[static_cast<std::size_t>(segment)];
    std::vector<Vector3D> before;
    for (int k = 0; k < path.sampleCount; k += step) {
        std::vector<Vector3D> now = ring(path.samples[static_cast<std::size_t>(k)].transform);
        if (k > 0) join(before, now);
        before = now;
    }
    const std::size_t next = static_cast<std::size_t>(segment) + 1 == paths.size() ? 0 : segment + 1;
    join(before, ring(paths[next].samples[0].transform));
    FlushMeshObject(scene);
    return scene;
}

// Objects equal bit for bit (NaN vertices included).
::testing::AssertionResult SameObjects(const MeshScene& got, const MeshScene& want) {
    if (got.objects.size() != want.objects.size())
        return ::testing::AssertionFailure() << got.objects.size() << " objects, want " << want.objects.size();
    for (std::size_t i = 0; i < got.objects.size(); ++i) {
        const MeshObject &g = got.objects[i], &w = want.objects[i];
        if (g.name != w.name) return ::testing::AssertionFailure() << "object " << i << " is named " << g.name;
        if (g.vertices.size() != w.vertices.size() ||
            (!g.vertices.empty() &&
             std::memcmp(g.vertices.data(), w.vertices.data(), g.vertices.size() * sizeof(Vector3D)) != 0))
            return ::testing::AssertionFailure() << "object " << i << ": vertices differ (" << g.vertices.size()
                                                 << " against " << w.vertices.size() << ")";
        if (g.faces.size() != w.faces.size())
            return ::testing::AssertionFailure() << "object " << i << ": " << g.faces.size() << " faces, want "
                                                 << w.faces.size();
        for (std::size_t f = 0; f < g.faces.size(); ++f) {
            const MeshFace &a = g.faces[f], &b = w.faces[f];
            if (a.a != b.a || a.b != b.b || a.c != b.c)
                return ::testing::AssertionFailure() << "object " << i << ", face " << f << ": (" << a.a << ", "
                                                     << a.b << ", " << a.c << "), want (" << b.a << ", " << b.b
                                                     << ", " << b.c << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TunnelShape WithCoincidentNodes() {
    TunnelShape shape = PolygonShape(6);
    shape.nodeRing[1] = shape.nodeRing[0];  // neighbours at one place
    shape.nodeRing[4] = shape.nodeRing[2];  // and two apart
    shape.nodeRing[5].insidePoint = shape.nodeRing[5].outsidePoint;
    return shape;
}

TunnelShape WithNaN() {
    TunnelShape shape = PolygonShape(5);
    shape.nodeRing[2].outsidePoint.y = std::nanf("");
    shape.nodeRing[3].insidePoint.x = std::nanf("");
    return shape;
}

// Every sample at one place: each ring welds onto the one before.
std::vector<SegmentPath> StandingPaths() {
    std::vector<SegmentPath> paths = StraightPaths(2, 6);
    for (SegmentPath& p : paths)
        for (PathSample& s : p.samples) s.transform = MatrixIdentity();
    return paths;
}

// A round section large enough for a skin of several objects.
TunnelShape Round(int n) {
    TunnelShape shape;
    for (int m = 0; m < n; ++m) {
        const double a = 2 * 3.14159265358979 * m / n;
        ShapeNode node;
        node.insidePoint = {static_cast<float>(3 * std::cos(a)), static_cast<float>(3 * std::sin(a)), 0};
        node.outsidePoint = {static_cast<float>(3.5 * std::cos(a)), static_cast<float>(3.5 * std::sin(a)), 0};
        shape.nodeRing.push_back(node);
    }
    return shape;
}

struct SweepCase {
    std::string name;
    TunnelShape shape;
    std::vector<SegmentPath> paths;
    int step;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class SweepWeld : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepWeld, GivesTheObjectsOfTheLinearScan) {
    const SweepCase& c = GetParam();
    for (bool outer : {true, false}) {
        for (bool doubleSided : {false, true}) {
            SCOPED_TRACE(std::string(outer ? "outer" : "inner") + (doubleSided ? ", double-sided" : ""));
            MeshScene scene;
            ResetScene(scene);
            scene.objectNameCounter = 0;
            const auto count = static_cast<std::int32_t>(c.paths.size());
            if (outer)
                BuildOuterSkin(scene, c.shape, c.paths, count, 0, 0, c.step, doubleSided);
            else
                BuildInnerSkin(scene, c.shape, c.paths, count, 0, 0, c.step, doubleSided);
            EXPECT_TRUE(SameObjects(scene, ReferenceSkin(outer, c.shape, c.paths, 0, c.step, doubleSided)));
        }
    }
}

// A build shares a call's objects out between threads: each object is made
// from a freshly begun object by emitting only its own triangles, and the
// objects are joined in order. That must give the call's own objects, as
// must emitting the call in pieces of any length into one object.
TEST_P(SweepWeld, EachObjectMadeOnItsOwnIsTheObjectOfTheWholeCall) {
    const SweepCase& c = GetParam();
    const auto count = static_cast<std::int32_t>(c.paths.size());
    for (const SectionPart part :
         {SectionPart::OuterSkin, SectionPart::InnerSkin, SectionPart::EntranceCap, SectionPart::ExitCap}) {
        for (bool doubleSided : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(part)) + (doubleSided ? ", double-sided" : ""));
            const SweepInput input{c.shape, c.paths, count, c.step, doubleSided};
            const SectionCall call{part, 0, 1};
            MeshScene whole;
            BuildSection(whole, input, call);
            const std::int64_t triangles = SectionTriangleCount(input, call);
            ASSERT_EQ(static_cast<std::size_t>((triangles + kMaxFacesPerObject - 1) / kMaxFacesPerObject),
                      whole.objects.size());

            MeshScene joined;
            for (std::int64_t first = 0; first < triangles; first += kMaxFacesPerObject) {
                MeshScene alone;
                alone.objectNameCounter = static_cast<std::int32_t>(first / kMaxFacesPerObject);
                BeginMeshObject(alone, kSectionBaseName, call.materialIndex, false, true);
                EmitSectionTriangles(alone, input, call, first,
                                     std::min<std::int64_t>(kMaxFacesPerObject, triangles - first));
                FlushMeshObject(alone);
                ASSERT_EQ(alone.objects.size(), 1u);
                joined.objects.push_back(std::move(alone.objects[0]));
            }
            EXPECT_TRUE(SameObjects(joined, whole));

            // Pieces that start anywhere: within a node's triangles, a band
            // or an object.
            MeshScene pieces;
            BeginMeshObject(pieces, kSectionBaseName, call.materialIndex, false, true);
            for (std::int64_t first = 0, length = 1; first < triangles; first += length, length = length * 3 + 2)
                EmitSectionTriangles(pieces, input, call, first, std::min(length, triangles - first));
            FlushMeshObject(pieces);
            EXPECT_TRUE(SameObjects(pieces, whole));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SweepWeld,
    ::testing::Values(SweepCase{"polygon", PolygonShape(5), StraightPaths(2, 12), 1},
                      SweepCase{"coincident nodes", WithCoincidentNodes(), StraightPaths(2, 12), 1},
                      SweepCase{"NaN points", WithNaN(), StraightPaths(2, 12), 1},
                      SweepCase{"standing rings", PolygonShape(4), StandingPaths(), 1},
                      SweepCase{"cut at the face limit mid-band", Round(97), StraightPaths(2, 60), 1},
                      SweepCase{"detail step 3", Round(31), StraightPaths(2, 40), 3},
                      SweepCase{"double-sided cap beyond the face limit", Round(2600), StraightPaths(2, 3), 1}),
    [](const ::testing::TestParamInfo<SweepCase>& info) {
        std::string name;
        for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

}  // namespace
}  // namespace ostravel
