#pragma once

#include <cstdint>

namespace ostravel {

// The editor's zoom at start, after New and after the reset-zoom command, in
// pixels per shape unit.
inline constexpr float kDefaultZoom = 50.0f;

// The shape editor's view state: how the picture shows the shape and which
// node is selected. The shape itself knows nothing of it.
struct ShapeView {
    float zoom = kDefaultZoom;  // pixels per shape unit, 10..200
    float panX = 0.0f, panY = 0.0f;
    float originX = 0.0f, originY = 0.0f;
    std::int32_t selectedNode = -1;
    bool selectedIsOutside = false;
    float lastMouseX = 0.0f, lastMouseY = 0.0f;
};

// The view of a shape the editor starts afresh (New, a pre-shape, an opened
// file): the default zoom and nothing selected; the pan is kept.
inline void StartAfresh(ShapeView& view) {
    view.zoom = kDefaultZoom;
    view.selectedNode = -1;
}

}  // namespace ostravel
