/*
 * Pins down the editing operations on a tunnel shape's node ring: append, insert, delete,
 * midpoint, mirror, flip, reset and loading a preset. Tests build a small ring by hand or through
 * Numbered or OddShape, apply one operation, then compare the ring with a table or with a copy
 * taken earlier. Points are compared as bit patterns, so a result that differs only in rounding or
 * in the sign of a zero fails. Out-of-range indices and unknown presets are covered too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shape/TunnelShape.h"
#include "support/ShapeFixtures.h"

namespace ostravel {
namespace {

using testing::Bits;
using testing::OddShape;
using testing::RingBits;

// Comparing bits separates 0.0f from -0.0f, which a plain float comparison would treat as equal.
// The points are printed on failure because bit patterns alone are hard to read.
void ExpectSame(const Vector3D& got, const Vector3D& want) {
    EXPECT_EQ(Bits(got.x), Bits(want.x)) << got << " vs " << want;
    EXPECT_EQ(Bits(got.y), Bits(want.y)) << got << " vs " << want;
    EXPECT_EQ(Bits(got.z), Bits(want.z)) << got << " vs " << want;
}

// A ring whose nodes are told apart by inside x: 10, 20, 30, ...
TunnelShape Numbered(int count) {
    TunnelShape s;
    // Every y is 1 and every z is 0, so x alone identifies a node. A count of 0 gives an empty
    // ring.
    for (int i = 0; i < count; ++i) AppendNode(s, {10.0f * static_cast<float>(i + 1), 1.0f, 0.0f});
    return s;
}

// Reduces a ring to its order of nodes, so one vector comparison shows which node was added or
// removed and where.
std::vector<float> InsideXs(const TunnelShape& s) {
    std::vector<float> xs;
    for (const ShapeNode& n : s.nodeRing) xs.push_back(n.insidePoint.x);
    return xs;
}

// Zero counts as the positive side, so a point at the origin moves to (0.5, 0.5). The last case
// adds 0.5 in double and narrows once, fixing the rounding that the bit comparison expects.
TEST(AppendNode, OutsidePointMovesEachAxisHalfAUnitAwayFromTheAxis) {
    const struct {
        Vector3D point, outside;
    } cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f, 0}},
        {{-0.25f, 0, 0}, {-0.75f, 0.5f, 0}},
        {{-0.0f, -0.0f, 0}, {0.5f, 0.5f, 0}},  // negative zero is not below the axis
        {{3, -2, 0}, {3.5f, -2.5f, 0}},
        {{-1, 4, 9.5f}, {-1.5f, 4.5f, 9.5f}},  // z carried along
        {{0.1f, -0.1f, 0}, {static_cast<float>(0.1f + 0.5), static_cast<float>(-0.1f - 0.5), 0}},
    };
    for (const auto& c : cases) {
        // One node is already there, so the new one has to land at index 1, behind it.
        TunnelShape s = Numbered(1);
        AppendNode(s, c.point);
        ASSERT_EQ(s.nodeRing.size(), 2u);
        ExpectSame(s.nodeRing[1].insidePoint, c.point);
        ExpectSame(s.nodeRing[1].outsidePoint, c.outside);
        ExpectSame(OutwardPoint(c.point), c.outside);
    }
}

TEST(InsertAndDelete, IndicesOutsideTheRingAreIgnored) {
    const struct {
        int count;
        std::int32_t index;
        std::vector<float> afterInsert, afterDelete;
    } cases[] = {
        {3, 0, {10, 5, 20, 30}, {20, 30}},
        {3, 1, {10, 20, 5, 30}, {10, 30}},
        {3, 2, {10, 20, 30, 5}, {10, 20}},  // after the last node: at the end
        {3, 3, {10, 20, 30}, {10, 20, 30}},  // index == count
        {3, -1, {10, 20, 30}, {10, 20, 30}},
        {3, INT32_MIN, {10, 20, 30}, {10, 20, 30}},
        {3, INT32_MAX, {10, 20, 30}, {10, 20, 30}},
        {0, 0, {}, {}},
        {0, -1, {}, {}},
        {1, 0, {10, 5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count << " index " << c.index);
        TunnelShape ins = Numbered(c.count);
        // An x of 5 cannot collide with Numbered's multiples of ten, and the negative y makes the
        // outside point go down, to -1.5.
        InsertNodeAfter(ins, c.index, {5, -1, 0});
        EXPECT_EQ(InsideXs(ins), c.afterInsert);
        for (const ShapeNode& n : ins.nodeRing) {
            // When the index is ignored no node has x 5, so this check applies only to rows where
            // the insert happened.
            if (n.insidePoint.x == 5) ExpectSame(n.outsidePoint, {5.5f, -1.5f, 0});
        }
        TunnelShape del = Numbered(c.count);
        DeleteNode(del, c.index);
        EXPECT_EQ(InsideXs(del), c.afterDelete);
    }
}

TEST(InsertAndDelete, NodesKeepTheirOwnOutsidePoints) {
    TunnelShape s = OddShape();
    const std::vector<std::uint32_t> before = RingBits(s);
    // The new node lands at index 1, so deleting index 1 must restore the ring bit for bit,
    // including the outside points of its neighbours.
    InsertNodeAfter(s, 0, {0, 0, 0});
    DeleteNode(s, 1);
    EXPECT_EQ(RingBits(s), before);
    DeleteNode(s, 0);
    // Each node contributes six values, two points of three coordinates, so skipping six drops
    // exactly node 0.
    EXPECT_EQ(RingBits(s), std::vector<std::uint32_t>(before.begin() + 6, before.end()));
}

TEST(InsertMidpointAfter, UsesInsidePointsOnlyAndWrapsAfterTheLastNode) {
    TunnelShape s;
    // The outside points are far from what the outward rule gives, so a midpoint that used them
    // would be visibly wrong. From inside points (1, 2) and (3, 6) the result is (2, 4).
    s.nodeRing.push_back({{1, 2, 5}, {9, 9, 9}});
    s.nodeRing.push_back({{3, 6, 7}, {-9, -9, -9}});
    s.nodeRing.push_back({{-5, -2, 1}, {0, 0, 0}});

    TunnelShape mid = s;
    InsertMidpointAfter(mid, 0);
    ASSERT_EQ(mid.nodeRing.size(), 4u);
    ExpectSame(mid.nodeRing[1].insidePoint, {2, 4, 0});  // z is 0, not the neighbours' z
    ExpectSame(mid.nodeRing[1].outsidePoint, {2.5f, 4.5f, 0});

    TunnelShape last = s;
    // Node 2 at (-5, -2) and node 0 at (1, 2) give (-2, 0); the zero y counts as positive, so the
    // outside y is 0.5.
    InsertMidpointAfter(last, 2);  // between node 2 and node 0, placed at the end
    ASSERT_EQ(last.nodeRing.size(), 4u);
    ExpectSame(last.nodeRing[3].insidePoint, {-2, 0, 0});
    ExpectSame(last.nodeRing[3].outsidePoint, {-2.5f, 0.5f, 0});

    for (const std::int32_t index : {-1, 3, 4, INT32_MAX}) {
        TunnelShape same = s;
        InsertMidpointAfter(same, index);
        EXPECT_EQ(RingBits(same), RingBits(s)) << "index " << index;
    }
    TunnelShape empty;
    // Index 0 is out of range here because there is no node to start from, so nothing may be
    // added.
    InsertMidpointAfter(empty, 0);
    EXPECT_TRUE(empty.nodeRing.empty());
}

// The only node is its own successor, so x and y come back unchanged. z still becomes 0 instead of
// 4, and the outside point is worked out afresh, not copied.
TEST(InsertMidpointAfter, OneNodeRingGetsACopyOfItsInsidePoint) {
    TunnelShape s;
    s.nodeRing.push_back({{-1.5f, 0.75f, 4}, {0, 0, 0}});
    InsertMidpointAfter(s, 0);
    ASSERT_EQ(s.nodeRing.size(), 2u);
    ExpectSame(s.nodeRing[1].insidePoint, {-1.5f, 0.75f, 0});
    ExpectSame(s.nodeRing[1].outsidePoint, {-2.0f, 1.25f, 0});
}

// Adding the two x values gives 6.2e38, beyond the largest float of about 3.4e38, so a sum in
// float would become infinite before being halved.
TEST(InsertMidpointAfter, ComputesInDoubleSoLargeCoordinatesDoNotOverflow) {
    TunnelShape s;
    s.nodeRing.push_back({{3.0e38f, -3.2e38f, 0}, {}});
    s.nodeRing.push_back({{3.2e38f, -3.0e38f, 0}, {}});
    InsertMidpointAfter(s, 0);
    ASSERT_EQ(s.nodeRing.size(), 3u);
    // The f suffixes matter: the doubles must hold the rounded float values stored in the ring, or
    // the expected bits could differ.
    const double ax = 3.0e38f, bx = 3.2e38f, ay = -3.2e38f, by = -3.0e38f;
    ExpectSame(s.nodeRing[1].insidePoint,
               {static_cast<float>(ax - (ax - bx) / 2), static_cast<float>(ay - (ay - by) / 2), 0});
    EXPECT_LT(s.nodeRing[1].insidePoint.x, 3.2e38f);  // finite, between the two
}

TEST(MirrorAndFlip, NegateOneAxisOfBothPointsAndUndoThemselves) {
    const TunnelShape original = OddShape();
    TunnelShape m = original;
    MirrorShape(m);
    TunnelShape f = original;
    FlipShape(f);
    ASSERT_EQ(m.nodeRing.size(), original.nodeRing.size());
    for (std::size_t i = 0; i < original.nodeRing.size(); ++i) {
        const ShapeNode& o = original.nodeRing[i];
        for (int outside = 0; outside < 2; ++outside) {
            const Vector3D& p = outside ? o.outsidePoint : o.insidePoint;
            const Vector3D& pm = outside ? m.nodeRing[i].outsidePoint : m.nodeRing[i].insidePoint;
            const Vector3D& pf = outside ? f.nodeRing[i].outsidePoint : f.nodeRing[i].insidePoint;
            // Flipping the top bit changes only the sign of a float, so this also holds for zeros,
            // where comparing with a negated value could not tell the signs apart.
            EXPECT_EQ(Bits(pm.x), Bits(p.x) ^ 0x80000000u);
            EXPECT_EQ(Bits(pm.y), Bits(p.y));
            EXPECT_EQ(Bits(pf.y), Bits(p.y) ^ 0x80000000u);
            EXPECT_EQ(Bits(pf.x), Bits(p.x));
            EXPECT_EQ(Bits(pm.z), Bits(p.z));
            EXPECT_EQ(Bits(pf.z), Bits(p.z));
        }
    }
    // A second call must restore every bit, which rules out any rounding or shift in the
    // operation.
    MirrorShape(m);
    FlipShape(f);
    EXPECT_EQ(RingBits(m), RingBits(original));
    EXPECT_EQ(RingBits(f), RingBits(original));
}

TEST(ResetShape, EmptiesTheRing) {
    for (const bool startEmpty : {false, true}) {
        TunnelShape s = startEmpty ? TunnelShape{} : Numbered(4);
        ResetShape(s);
        EXPECT_TRUE(s.nodeRing.empty());
    }
}

// One row of an expected preset: inside x and y, then outside x and y. z is left out because it is
// expected to be 0 in both points.
struct PreNode {
    float ix, iy, ox, oy;
};

TEST(LoadPreShape, BoxAndRoundedMatchTheirTables) {
    // These corners agree with the outward rule, for example (2, -1) to (2.5, -1.5). The rounded
    // table does not: (2, 0) goes to (2.5, 0), where the rule would give y 0.5.
    const std::vector<PreNode> box = {
        {2, -1, 2.5f, -1.5f}, {2, 3, 2.5f, 3.5f}, {-2, 3, -2.5f, 3.5f}, {-2, -1, -2.5f, -1.5f}};
    // Rounded walls move along one axis only, unlike the outward rule.
    const std::vector<PreNode> rounded = {
        {2, 0, 2.5f, 0},   {2, 2, 2.5f, 2},   {1, 3, 1, 3.5f},     {-1, 3, -1, 3.5f},
        {-2, 2, -2.5f, 2}, {-2, 0, -2.5f, 0}, {-1, -1, -1, -1.5f}, {1, -1, 1, -1.5f}};
    const struct {
        std::int16_t kind;
        // A reference, so both tables must be declared before the cases and outlive them.
        const std::vector<PreNode>& nodes;
    } cases[] = {{kPreShapeBox, box}, {kPreShapeRounded, rounded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
        // Starting from a ring that already has nodes makes the size check below fail if the
        // preset were appended instead of replacing them.
        TunnelShape s = OddShape();
        LoadPreShape(s, c.kind);
        ASSERT_EQ(s.nodeRing.size(), c.nodes.size());
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const PreNode& n = c.nodes[i];
            ExpectSame(s.nodeRing[i].insidePoint, {n.ix, n.iy, 0});
            ExpectSame(s.nodeRing[i].outsidePoint, {n.ox, n.oy, 0});
        }
    }
}

TEST(LoadPreShape, UnknownKindLeavesAnEmptyRing) {
    // 2 and -1 are small values other than the two presets, and 32767 is the largest the type
    // holds. The old nodes must go even though nothing replaces them.
    for (const std::int16_t kind : {2, -1, 32767}) {
        TunnelShape s = OddShape();
        LoadPreShape(s, kind);
        EXPECT_TRUE(s.nodeRing.empty()) << kind;
    }
}

}  // namespace
}  // namespace ostravel
