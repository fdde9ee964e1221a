#pragma once

#include "editor/ShapeView.h"
#include "editor/ShapeViewOps.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// What the editor's mouse does to the shape and the view, in picture pixels.

// Picks the first shown point within 0.3 units in each axis of pixel
// (px, py); clears the selection when none is hit. Returns whether one was.
bool PickPoint(const TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs);
// Left button pressed at (px, py): picks as PickPoint does, or appends a node
// there (snapped) when none is hit and a layer is shown.
void PickOrAppend(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs);
// Mouse moved with only the left button down: moves the selected point to
// the (snapped) mouse position, z becoming 0. Returns whether a point moved.
bool DragSelected(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs);
// Mouse moved with only the right button down: moves the pan by the mouse
// step and clamps it; the caller recomputes the origin and draws.
void PanStep(ShapeView& view, float px, float py);
// The shape position the read-out shows for the mouse at (px, py).
ShapePoint ReadOutPosition(const ShapeView& view, float px, float py, const EditorInputs& inputs);

}  // namespace ostravel
