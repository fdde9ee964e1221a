/*
 * Carries out the editor's mouse actions on the shape and its view. A pixel first becomes a shape
 * position through ScreenToShape, which reads the view's origin and zoom, so the origin must be
 * current before a pick, append, drag or read-out. Picking stores a ring index and a layer flag in
 * the view, and later drags find their point through these. Appends, drags and read-outs snap the
 * position when snapping is active, while picking compares the raw one.
 */
#include "editor/ShapeEditing.h"

#include <cmath>
#include <cstdint>

namespace ostravel {

namespace {

constexpr double kPickTolerance = 0.3;

// Both comparisons are strict and per axis, so the hit area is a square in shape units and grows
// on screen with the zoom: at zoom 50 it reaches 15 pixels each way.
bool Near(const Vector3D& point, const ShapePoint& p) {
    return std::fabs(static_cast<double>(point.x) - p.x) < kPickTolerance &&
           std::fabs(static_cast<double>(point.y) - p.y) < kPickTolerance;
}

ShapePoint MaybeSnapped(ShapePoint p, const EditorInputs& inputs) {
    if (inputs.SnapActive()) {
        p.x = SnapToInterval(p.x, inputs.snapInterval);
        p.y = SnapToInterval(p.y, inputs.snapInterval);
    }
    return p;
}

}  // namespace

bool PickPoint(const TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs) {
    const ShapePoint p = ScreenToShape(view, px, py);
    view.selectedNode = -1;
    const std::int64_t count = static_cast<std::int64_t>(shape.nodeRing.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const ShapeNode& node = shape.nodeRing[static_cast<std::size_t>(i)];
        // The first hit in ring order wins, not the nearest, and a node's inside point goes before
        // its outside one where both are in reach.
        if (inputs.showInside && Near(node.insidePoint, p)) {
            view.selectedNode = static_cast<std::int32_t>(i);
            view.selectedIsOutside = false;
            return true;
        }
        if (inputs.showOutside && Near(node.outsidePoint, p)) {
            view.selectedNode = static_cast<std::int32_t>(i);
            view.selectedIsOutside = true;
            return true;
        }
    }
    return false;
}

void PickOrAppend(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs) {
    if (PickPoint(shape, view, px, py, inputs) || !inputs.AnyLayerShown()) return;
    const ShapePoint at = MaybeSnapped(ScreenToShape(view, px, py), inputs);
    AppendNode(shape, Vector3D{at.x, at.y, 0.0f});
    view.selectedNode = static_cast<std::int32_t>(shape.nodeRing.size() - 1);
}

bool DragSelected(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs) {
    // The view keeps a bare index, so it is checked against the ring's present size before use.
    if (view.selectedNode < 0 || static_cast<std::size_t>(view.selectedNode) >= shape.nodeRing.size()) return false;
    const ShapePoint p = MaybeSnapped(ScreenToShape(view, px, py), inputs);
    ShapeNode& node = shape.nodeRing[static_cast<std::size_t>(view.selectedNode)];
    Vector3D& point = view.selectedIsOutside ? node.outsidePoint : node.insidePoint;
    point = Vector3D{p.x, p.y, 0.0f};
    return true;
}

void PanStep(ShapeView& view, float px, float py) {
    // The step is measured from the last mouse position, which must therefore hold the point where
    // the drag began before the first call.
    view.panX = static_cast<float>(static_cast<double>(view.panX) + (static_cast<double>(px) - view.lastMouseX));
    view.panY = static_cast<float>(static_cast<double>(view.panY) + (static_cast<double>(py) - view.lastMouseY));
    view.lastMouseX = px;
    view.lastMouseY = py;
    ClampPan(view);
}

ShapePoint ReadOutPosition(const ShapeView& view, float px, float py, const EditorInputs& inputs) {
    return MaybeSnapped(ScreenToShape(view, px, py), inputs);
}

}  // namespace ostravel
