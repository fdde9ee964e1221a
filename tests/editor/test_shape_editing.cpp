// The editor's mouse editing: picking with its tolerance and priorities,
// appending where nothing is hit, hidden layers and dragging a point.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/ShapeEditing.h"
#include "support/ShapeViewTestUtil.h"

namespace ostravel {
namespace {

using testing::Node;
using testing::ViewAt;

TEST(PickOrAppend, ToleranceIsASquareOf0_3UnitsAtEveryZoom) {
    const struct {
        const char* name;
        float dx, dy;
        bool picked;
    } cases[] = {
        {"0.25 both", 0.25f, 0.25f, true},
        {"-0.25 both", -0.25f, -0.25f, true},
        {"0.35 in x", 0.35f, 0.f, false},
        {"0.35 in y", 0.f, -0.35f, false},
        {"0.25 x, 0.35 y", 0.25f, 0.35f, false},
    };
    for (float zoom : {10.f, 50.f, 200.f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", zoom " + std::to_string(static_cast<int>(zoom)));
            // One node, its outside point far from the inside point.
            TunnelShape shape;
            shape.nodeRing = {Node(1, -1, 4, -4)};
            ShapeView view = ViewAt(zoom, 600, 400);
            EditorInputs inputs;
            inputs.snapOn = false;
            const ShapePoint click = ShapeToScreen(view, 1 + c.dx, -1 + c.dy);
            PickOrAppend(shape, view, click.x, click.y, inputs);
            if (c.picked) {
                EXPECT_EQ(shape.nodeRing.size(), std::size_t{1});
                EXPECT_EQ(view.selectedNode, 0);
                EXPECT_EQ(view.selectedIsOutside, false);
            } else {
                // A miss appends a node at the click and selects it.
                ASSERT_EQ(shape.nodeRing.size(), std::size_t{2});
                EXPECT_EQ(view.selectedNode, 1);
                EXPECT_LT(std::fabs(shape.nodeRing[1].insidePoint.x - (1 + c.dx)), 1e-5f);
                EXPECT_LT(std::fabs(shape.nodeRing[1].insidePoint.y - (-1 + c.dy)), 1e-5f);
            }
        }
    }
}

TEST(PickOrAppend, LowerIndexThenInsidePointWins) {
    EditorInputs inputs;
    inputs.snapOn = false;

    // Two nodes within the tolerance of the click: the lower index wins.
    TunnelShape shape;
    shape.nodeRing = {Node(5, 5, 6, 6), Node(1.1f, 1, 3, 3), Node(1, 1.1f, 3, 3)};
    ShapeView view = ViewAt(50, 600, 400);
    ShapePoint click = ShapeToScreen(view, 1, 1);
    PickOrAppend(shape, view, click.x, click.y, inputs);
    EXPECT_EQ(view.selectedNode, 1);
    EXPECT_EQ(view.selectedIsOutside, false);

    // For one node, the inside point wins over an outside point as near.
    shape.nodeRing = {Node(0, 0, 0.1f, 0.1f)};
    view.selectedIsOutside = true;
    click = ShapeToScreen(view, 0.05f, 0.05f);
    PickOrAppend(shape, view, click.x, click.y, inputs);
    EXPECT_EQ(view.selectedNode, 0);
    EXPECT_EQ(view.selectedIsOutside, false);

    // But an earlier node's outside point wins over a later inside point.
    shape.nodeRing = {Node(9, 9, 2, 2), Node(2, 2, 4, 4)};
    click = ShapeToScreen(view, 2, 2);
    PickOrAppend(shape, view, click.x, click.y, inputs);
    EXPECT_EQ(view.selectedNode, 0);
    EXPECT_EQ(view.selectedIsOutside, true);
}

TEST(PickOrAppend, HiddenLayersCannotBePicked) {
    TunnelShape shape;
    shape.nodeRing = {Node(1, 1, 3, 3)};
    ShapeView view = ViewAt(50, 600, 400);
    const ShapePoint nearInside = ShapeToScreen(view, 1.1f, 1.1f);

    // Only the outside points shown: a click at the inside point appends,
    // and the new node is selected in the layer selected last.
    EditorInputs outsideOnly;
    outsideOnly.showInside = false;
    outsideOnly.snapOn = false;
    view.selectedIsOutside = true;
    PickOrAppend(shape, view, nearInside.x, nearInside.y, outsideOnly);
    EXPECT_EQ(shape.nodeRing.size(), std::size_t{2});
    EXPECT_EQ(view.selectedNode, 1);
    EXPECT_EQ(view.selectedIsOutside, true);

    // Both layers hidden: a click only clears the selection.
    EditorInputs none;
    none.showInside = false;
    none.showOutside = false;
    PickOrAppend(shape, view, nearInside.x, nearInside.y, none);
    EXPECT_EQ(shape.nodeRing.size(), std::size_t{2});
    EXPECT_EQ(view.selectedNode, -1);
}

TEST(PickPoint, PicksOrClearsButNeverAppends) {
    TunnelShape shape;
    shape.nodeRing = {Node(1, 1, 3, 3)};
    ShapeView view = ViewAt(50, 600, 400);
    EditorInputs inputs;
    const ShapePoint onOutside = ShapeToScreen(view, 3.1f, 2.9f);
    EXPECT_TRUE(PickPoint(shape, view, onOutside.x, onOutside.y, inputs));
    EXPECT_EQ(view.selectedNode, 0);
    EXPECT_TRUE(view.selectedIsOutside);

    const ShapePoint empty = ShapeToScreen(view, -2, -2);
    EXPECT_FALSE(PickPoint(shape, view, empty.x, empty.y, inputs));
    EXPECT_EQ(view.selectedNode, -1);
    EXPECT_EQ(shape.nodeRing.size(), std::size_t{1});
}

TEST(DragSelected, ReplacesThePointWithZZero) {
    // A point read from a file with z != 0: dragging puts it at the mouse
    // position with z 0; the node's other point stays.
    TunnelShape shape;
    shape.nodeRing = {ShapeNode{{1, 1, 5}, {2, 2, 7}}};
    ShapeView view = ViewAt(50, 600, 400);
    view.selectedNode = 0;
    view.selectedIsOutside = false;
    EditorInputs inputs;  // snapping on, 0.5
    const ShapePoint to = ShapeToScreen(view, -1.2f, 0.8f);
    EXPECT_TRUE(DragSelected(shape, view, to.x, to.y, inputs));
    EXPECT_FLOAT_EQ(shape.nodeRing[0].insidePoint.x, -1.f);
    EXPECT_FLOAT_EQ(shape.nodeRing[0].insidePoint.y, 1.f);
    EXPECT_FLOAT_EQ(shape.nodeRing[0].insidePoint.z, 0.f);
    EXPECT_FLOAT_EQ(shape.nodeRing[0].outsidePoint.x, 2.f);
    EXPECT_FLOAT_EQ(shape.nodeRing[0].outsidePoint.z, 7.f);

    view.selectedIsOutside = true;
    inputs.snapOn = false;
    EXPECT_TRUE(DragSelected(shape, view, to.x, to.y, inputs));
    EXPECT_FLOAT_EQ(shape.nodeRing[0].outsidePoint.x, -1.2f);
    EXPECT_FLOAT_EQ(shape.nodeRing[0].outsidePoint.z, 0.f);

    view.selectedNode = -1;
    EXPECT_FALSE(DragSelected(shape, view, to.x, to.y, inputs));
}

}  // namespace
}  // namespace ostravel
