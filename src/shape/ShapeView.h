#pragma once

#include <cstdint>

namespace ostravel {

// The shape editor's view state. ResetShape resets zoom and selection; the
// editor view owns the rest.
struct ShapeView {
    float zoom = 50.0f;  // pixels per shape unit, 10..200
    float panX = 0.0f, panY = 0.0f;
    float originX = 0.0f, originY = 0.0f;
    std::int32_t selectedNode = -1;
    bool selectedIsOutside = false;
    float lastMouseX = 0.0f, lastMouseY = 0.0f;
};

}  // namespace ostravel
