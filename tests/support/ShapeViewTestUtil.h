#pragma once

#include "editor/ShapeViewOps.h"
#include "support/ShapeFixtures.h"

namespace ostravel::testing {

// A view at the given zoom and pan over a picture of width x height pixels,
// its origin worked out as the editor does.
inline ShapeView ViewAt(float zoom, int width, int height, float panX = 0, float panY = 0) {
    ShapeView view;
    view.zoom = zoom;
    view.panX = panX;
    view.panY = panY;
    UpdateOrigin(view, width, height);
    return view;
}

}  // namespace ostravel::testing
