// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ShapeView.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// "Show All": the largest zoom step (10 to 200) at which every point of the
// shape, inside and outside, fits a picture of width x height with a margin
// of a tenth of it on each side, and the pan that centres the points, as far
// as the pan limit allows; the origin is recomputed. A shape without nodes
// gets the default view.
void ShowAll(ShapeView& view, const TunnelShape& shape, int width, int height);

// "Reset View": the default zoom and no pan; the origin is recomputed.
void ResetView(ShapeView& view, int width, int height);

}  // namespace ostravel
