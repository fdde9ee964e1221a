// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/ViewFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/ShapeViewOps.h"

namespace ostravel {

void ResetView(ShapeView& view, int width, int height) {
    ResetZoom(view);
    view.panX = 0.0f;
    view.panY = 0.0f;
    UpdateOrigin(view, width, height);
}

// Fits the node points into four fifths of the view. The bounds start inside out, so the first
// finite point sets all four; a point with a coordinate that is not finite is left out.
void ShowAll(ShapeView& view, const TunnelShape& shape, int width, int height) {
    double left = std::numeric_limits<double>::infinity(), right = -left, bottom = left, top = -left;
    for (const ShapeNode& node : shape.nodeRing) {
        for (const Vector3D& p : {node.insidePoint, node.outsidePoint}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            left = std::min(left, double{p.x});
            right = std::max(right, double{p.x});
            bottom = std::min(bottom, double{p.y});
            top = std::max(top, double{p.y});
        }
    }
    // Without a finite point left is still plus infinity and right minus infinity, and there is
    // nothing to fit.
    if (!(left <= right)) {
        ResetView(view, width, height);
        return;
    }
    const double roomX = 0.8 * std::max(width, 1), roomY = 0.8 * std::max(height, 1);
    float zoom = kMinZoom;
    // The zooms are tried from the largest down, so the first that fits is the closest view; if
    // none fits, kMinZoom stands.
    for (float z = kMaxZoom; z >= kMinZoom; z -= kZoomStep) {
        if ((right - left) * z <= roomX && (top - bottom) * z <= roomY) {
            zoom = z;
            break;
        }
    }
    view.zoom = zoom;
    // The picture's centre shows the middle of the points.
    view.panX = static_cast<float>(-zoom * (left + right) / 2.0);
    view.panY = static_cast<float>(zoom * (bottom + top) / 2.0);
    ClampPan(view);
    UpdateOrigin(view, width, height);
}

}  // namespace ostravel
