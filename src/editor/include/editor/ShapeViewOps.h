#pragma once

#include <string>

#include "geometry/Vector3D.h"
#include "editor/ShapeView.h"

namespace ostravel {

// The zoom range of the editor and its step, in pixels per shape unit.
inline constexpr float kMinZoom = 10.0f;
inline constexpr float kMaxZoom = 200.0f;
inline constexpr float kZoomStep = 10.0f;

// What the editor reads from the main window each time it needs it: the two
// show toggles, the snap toggle and the snap interval.
struct EditorInputs {
    bool showInside = true;
    bool showOutside = true;
    bool snapOn = true;
    float snapInterval = 0.5f;

    bool SnapActive() const { return snapOn && snapInterval > 0.0f; }
    bool AnyLayerShown() const { return showInside || showOutside; }
};

struct ShapePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A picture position in double precision, as the drawing works with it.
struct PixelPoint {
    double x;
    double y;
};

// Where a shape point lies in the picture, unrounded.
inline PixelPoint ShapeToPixel(const ShapeView& view, const Vector3D& p) {
    return {static_cast<double>(view.originX) + static_cast<double>(view.zoom) * p.x,
            static_cast<double>(view.originY) - static_cast<double>(view.zoom) * p.y};
}

// Pixel position of shape point (0, 0) from the pan and the picture size.
void UpdateOrigin(ShapeView& view, int width, int height);
// Keeps each pan within -20 * zoom .. +20 * zoom pixels.
void ClampPan(ShapeView& view);
ShapePoint ScreenToShape(const ShapeView& view, float px, float py);
ShapePoint ShapeToScreen(const ShapeView& view, float x, float y);
// The nearest multiple of interval, halves rounded up.
float SnapToInterval(float value, float interval);
// The number the snap text starts with ("0.5", "1.", ".25x"); 0 when the
// text does not start with a decimal number or the number is not finite.
float ParseSnapInterval(const std::string& text);
// The read-out format: at least one digit before the point, one or two after
// it, rounded to two ("1.0", "0.25", "-1.5").
std::string FormatReadOut(float value);

// The zoom steps; the caller clamps the pan, recomputes the origin and draws.
void ZoomIn(ShapeView& view);
void ZoomOut(ShapeView& view);
void ResetZoom(ShapeView& view);

// The zoom steps of the mouse wheel: steps of ZoomIn (positive) or ZoomOut
// (negative) about the pixel (px, py) of a picture of width x height, so
// that the shape point under it stays there as far as the pan limit allows;
// the pan is clamped and the origin recomputed. At a zoom limit nothing
// moves.
void ZoomAbout(ShapeView& view, int steps, float px, float py, int width, int height);

// Width in pixels of the node and origin dots at the view's zoom.
int MarkerWidth(const ShapeView& view);

}  // namespace ostravel
