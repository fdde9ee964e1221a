#pragma once

#include <QImage>

#include "editor/ShapeView.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// Draws the whole editor picture into image (its size is the picture's
// size): background, origin, grid, nodes, connectors, edges and selection.
void DrawShape(QImage& image, const ShapeView& view, const TunnelShape& shape, bool showInside, bool showOutside);

}  // namespace ostravel
