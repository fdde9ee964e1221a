/*
 * Holds the view's arithmetic: pan and zoom limits, conversion between pixels and shape units,
 * snapping, and the text read from and shown to the user. The origin is derived from picture size
 * and pan, so UpdateOrigin has to run again after either changes and before positions are
 * converted. The plain zoom functions change the zoom alone, whereas ZoomAbout also brings pan and
 * origin into line with it.
 */
#include "editor/ShapeViewOps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostravel {

namespace {

constexpr double kPanLimitPerZoom = 20.0;

}  // namespace

void UpdateOrigin(ShapeView& view, int width, int height) {
    view.originX = static_cast<float>(std::floor(width / 2.0) + view.panX);
    view.originY = static_cast<float>(std::floor(height / 2.0) + view.panY);
}

void ClampPan(ShapeView& view) {
    // The limit is in pixels but scales with the zoom, so it stays 20 shape units: at zoom 50 the
    // pan may reach 1000 pixels either way.
    const double limit = kPanLimitPerZoom * view.zoom;
    view.panX = static_cast<float>(std::clamp(static_cast<double>(view.panX), -limit, limit));
    view.panY = static_cast<float>(std::clamp(static_cast<double>(view.panY), -limit, limit));
}

ShapePoint ScreenToShape(const ShapeView& view, float px, float py) {
    const double zoom = view.zoom;
    return {static_cast<float>((static_cast<double>(px) - view.originX) / zoom),
            static_cast<float>(-(static_cast<double>(py) - view.originY) / zoom)};
}

ShapePoint ShapeToScreen(const ShapeView& view, float x, float y) {
    const PixelPoint p = ShapeToPixel(view, Vector3D{x, y, 0.0f});
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

float SnapToInterval(float value, float interval) {
    const double s = interval;
    // Floor after adding half an interval sends halves upwards for both signs: with interval 0.5,
    // 0.25 becomes 0.5 and -0.25 becomes 0. The interval is the divisor and must not be zero.
    return static_cast<float>(std::floor((static_cast<double>(value) + s / 2) / s) * s);
}

// Text after the number is ignored, so "0.5 m" gives 0.5; 0 is returned when no usable number is
// found.
float ParseSnapInterval(const std::string& text) {
    // Scan the longest decimal number at the start: spaces, a sign, digits
    // with at most one point, an exponent only when digits follow it.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign is left out of the range because from_chars does not accept a leading plus; it is
    // applied afterwards.
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    double value = 0.0;
    const char* first = text.data() + numberStart;
    const auto [end, error] = std::from_chars(first, text.data() + i, value);
    if (error != std::errc() || end == first) return 0.0f;
    if (negative) value = -value;
    const float result = static_cast<float>(value);
    // A value that fits a double can still overflow a float, as 1e39 does, and then counts as no
    // number.
    return std::isfinite(result) ? result : 0.0f;
}

std::string FormatReadOut(float value) {
    const double v = value;
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    char buffer[64];
    // Larger values skip the hundredths, keeping the product given to llround well inside long
    // long.
    if (std::fabs(v) >= 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.1f", v);
        return buffer;
    }
    const long long hundredths = std::llround(v * 100.0);
    const long long magnitude = hundredths < 0 ? -hundredths : hundredths;
    // The sign comes from the rounded value, so -0.001 reads "0.0" without a minus.
    const char* sign = hundredths < 0 ? "-" : "";
    const long long whole = magnitude / 100;
    const long long fraction = magnitude % 100;
    // At least one decimal is kept and a second one only when it is not zero: 2 gives "2.0", 1.5
    // gives "1.5" and 0.05 gives "0.05".
    if (fraction % 10 == 0)
        std::snprintf(buffer, sizeof buffer, "%s%lld.%lld", sign, whole, fraction / 10);
    else
        std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", sign, whole, fraction);
    return buffer;
}

void ZoomIn(ShapeView& view) {
    view.zoom += kZoomStep;
    if (view.zoom > kMaxZoom) view.zoom = kMaxZoom;
}

void ZoomOut(ShapeView& view) {
    view.zoom -= kZoomStep;
    if (view.zoom < kMinZoom) view.zoom = kMinZoom;
}

void ResetZoom(ShapeView& view) { view.zoom = kDefaultZoom; }

void ZoomAbout(ShapeView& view, int steps, float px, float py, int width, int height) {
    // More steps than the range has change nothing more.
    steps = std::clamp(steps, -20, 20);
    UpdateOrigin(view, width, height);
    // Taken before the zoom changes, as this is the shape point to hold under the mouse.
    const ShapePoint under = ScreenToShape(view, px, py);
    const float before = view.zoom;
    for (int i = 0; i < steps; ++i) ZoomIn(view);
    for (int i = 0; i > steps; --i) ZoomOut(view);
    if (view.zoom == before) return;
    // The origin that puts the point back under the pixel, as a pan.
    const double zoom = view.zoom;
    // Solves ScreenToShape for the origin and takes off the picture's centre. With width 400, pan
    // 0 and px 300, zoom 50 has x = 2 under the mouse; at zoom 60 the pan becomes 300 - 120 - 200
    // = -20. The y line adds instead because that axis is flipped.
    view.panX = static_cast<float>(px - zoom * under.x - std::floor(width / 2.0));
    view.panY = static_cast<float>(py + zoom * under.y - std::floor(height / 2.0));
    // At the pan limit the clamp wins, and the point may move away from the mouse.
    ClampPan(view);
    UpdateOrigin(view, width, height);
}

int MarkerWidth(const ShapeView& view) {
    // Zoom 50 gives 16 - 1 = 15 pixels; zoom 10 would give 2 and is raised to 3.
    const int width = static_cast<int>(std::floor(view.zoom / 3.0)) - 1;
    return std::max(width, 3);
}

}  // namespace ostravel
