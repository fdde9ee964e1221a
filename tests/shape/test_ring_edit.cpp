// The edits an editor's history keeps: what DiffRings finds, that applying
// and reverting reproduce both rings bit for bit, and which edits merge.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shape/RingEdit.h"
#include "support/ShapeFixtures.h"

namespace ostravel {
namespace {

using testing::Node;
using Ring = std::vector<ShapeNode>;

// Wrapping the rings in shapes borrows SameShape's comparison of bits. Comparing the floats by
// value would call a NaN unequal to itself and 0.0f equal to -0.0f.
bool SameRing(const Ring& a, const Ring& b) { return SameShape(TunnelShape{a}, TunnelShape{b}); }

TEST(SameShape, ComparesBitsNotValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(SameShape(TunnelShape{{Node(nan, 1, 2, 3)}}, TunnelShape{{Node(nan, 1, 2, 3)}}));
    EXPECT_FALSE(SameShape(TunnelShape{{Node(0.0f, 1, 2, 3)}}, TunnelShape{{Node(-0.0f, 1, 2, 3)}}));
    ShapeNode lifted = Node(1, 1, 2, 2);
    lifted.outsidePoint.z = 0.25f;
    EXPECT_FALSE(SameShape(TunnelShape{{Node(1, 1, 2, 2)}}, TunnelShape{{lifted}}));
    EXPECT_FALSE(SameShape(TunnelShape{{Node(1, 1, 2, 2)}}, TunnelShape{}));
    EXPECT_TRUE(SameShape(TunnelShape{}, TunnelShape{}));
}

TEST(RingEdit, DiffKeepsOnlyWhatChangedAndRoundTripsExactly) {
    const ShapeNode a = Node(1, 0, 1.5f, 0.5f), b = Node(0, 1, 0.5f, 1.5f), c = Node(-1, 0, -1.5f, 0.5f),
                    x = Node(0.25f, -0.75f, 3, -3);
    const struct {
        const char* name;
        Ring before, after;
        // An edit swaps `removed` nodes at index `start` for `inserted` ones. The common front is
        // matched first, so an unchanged ring of two gives start 2, not 0. Appending a copy of b
        // to {a, b} must not match the old b again from the back, or the counts would no longer
        // add up.
        std::size_t start, removed, inserted;
    } cases[] = {
        {"append", {a, b}, {a, b, x}, 2, 0, 1},
        {"append a copy of the last node", {a, b}, {a, b, b}, 2, 0, 1},
        {"insert in the middle", {a, b, c}, {a, x, b, c}, 1, 0, 1},
        {"delete the first", {a, b, c}, {b, c}, 0, 1, 0},
        {"move one point", {a, b, c}, {a, x, c}, 1, 1, 1},
        {"replace everything", {a, b}, {c, x, a}, 0, 2, 3},
        {"clear", {a, b, c}, {}, 0, 3, 0},
        {"from empty", {}, {a}, 0, 0, 1},
        {"no change", {a, b}, {a, b}, 2, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const RingEdit edit = DiffRings(t.before, t.after);
        EXPECT_EQ(edit.start, t.start);
        EXPECT_EQ(edit.removed.size(), t.removed);
        EXPECT_EQ(edit.inserted.size(), t.inserted);
        Ring ring = t.before;
        ApplyEdit(ring, edit);
        EXPECT_TRUE(SameRing(ring, t.after));
        // The revert runs on the ring that was just edited, since an edit fits only the ring it
        // leads to.
        RevertEdit(ring, edit);
        EXPECT_TRUE(SameRing(ring, t.before));
    }
}

TEST(RingEdit, AnAddedNodeDraggedAndAPointDraggedAgainMergeIntoOneEdit) {
    const ShapeNode a = Node(1, 0, 1.5f, 0.5f), b = Node(0, 1, 0.5f, 1.5f);
    const ShapeNode added = Node(2, 2, 2.5f, 2.5f), moved = Node(3, 2, 2.5f, 2.5f), again = Node(3, 3, 2.5f, 2.5f);
    const Ring start = {a, b}, afterAdd = {a, b, added}, afterMove = {a, b, moved}, afterAgain = {a, b, again};

    RingEdit gesture = DiffRings(start, afterAdd);
    // The gesture inserts one node at index 2 and the drag replaces that same node, so the merged
    // edit still inserts one node, now at the dragged place.
    ASSERT_TRUE(MergeEdits(gesture, DiffRings(afterAdd, afterMove)));
    ASSERT_TRUE(MergeEdits(gesture, DiffRings(afterMove, afterAgain)));
    ASSERT_TRUE(MergeEdits(gesture, DiffRings(afterAgain, afterAgain)));  // a move that changed nothing
    Ring ring = start;
    ApplyEdit(ring, gesture);
    EXPECT_TRUE(SameRing(ring, afterAgain));
    // One revert removes the node altogether; it does not stop at the place where it was first
    // added.
    RevertEdit(ring, gesture);
    EXPECT_TRUE(SameRing(ring, start));

    // An edit that reaches nodes the first did not insert stays separate.
    RingEdit drag = DiffRings(start, Ring{moved, b});
    // The drag replaced node 0, while this edit replaces b at node 1, which the drag never
    // inserted.
    const RingEdit other = DiffRings(Ring{moved, b}, Ring{moved, again});
    // MergeEdits changes its first argument in place, so a copy is needed to show that a refusal
    // leaves it alone.
    const RingEdit before = drag;
    EXPECT_FALSE(MergeEdits(drag, other));
    EXPECT_EQ(drag.start, before.start);
    EXPECT_TRUE(SameRing(drag.inserted, before.inserted));

    // Removing what the first inserted folds in too: the two are one delete.
    ASSERT_TRUE(MergeEdits(drag, DiffRings(Ring{moved, b}, Ring{b})));
    // The drag now removes a at index 0 and inserts nothing, so {a, b} becomes {b} and the dragged
    // node leaves no trace.
    ring = start;
    ApplyEdit(ring, drag);
    EXPECT_TRUE(SameRing(ring, Ring{b}));
}

}  // namespace
}  // namespace ostravel
