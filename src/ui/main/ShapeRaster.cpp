#include "ui/main/ShapeRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <QPainter>

#include "editor/ShapeViewOps.h"

namespace ostravel {

namespace {

constexpr int kGridExtent = 100;  // grid lines drawn out to this many units

const QColor kOriginColour(192, 192, 192);
const QColor kMajorGridColour(64, 64, 64);
const QColor kMinorGridColour(32, 32, 32);
const QColor kInsideMarkerColour(128, 128, 255);
const QColor kOutsideMarkerColour(128, 255, 255);
const QColor kSelectedMarkerColour(255, 255, 0);
const QColor kConnectorBothColour(128, 128, 128);
const QColor kConnectorOneColour(64, 64, 64);
const QColor kInsideEdgeColour(0, 0, 255);
const QColor kOutsideEdgeColour(0, 255, 255);
const QColor kSelectedEdgeColour(255, 128, 0);

// Draws on the editor picture in its pixel coordinates: pixel (x, y) is the
// one a one-pixel line through (x, y) lights, and a dot is centred on it.
//
// On 32-bit RGB pictures the spots and lines are written straight into the
// scanlines (Qt's raster engine spends microseconds on every sub-pixel ellipse
// and line, far too slow for a thousand nodes per mouse move); any other
// picture format is drawn through QPainter, the same shapes with Qt's own
// pixels at their edges.
class Canvas {
public:
    explicit Canvas(QImage& image) : width_(image.width()), height_(image.height()) {
        const QImage::Format format = image.format();
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied) {
            bits_ = image.bits();
            stride_ = image.bytesPerLine();
        } else {
            painter_.emplace(&image);
            painter_->setRenderHint(QPainter::Antialiasing, false);
        }
    }

    // A filled round spot of the given diameter centred on (x, y): pixel
    // (i, j) belongs to it when its centre lies less than diameter / 2 from
    // the point's pixel centre, i.e. (i - x)^2 + (j - y)^2 < (diameter / 2)^2.
    // Spots that cannot reach the picture are skipped.
    void Dot(double x, double y, int diameter, const QColor& colour) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        const double r = diameter / 2.0;
        if (x + r < -1 || y + r < -1 || x - r > width_ + 1 || y - r > height_ + 1) return;
        if (painter_) {
            painter_->setPen(Qt::NoPen);
            penColour_ = QColor();
            painter_->setBrush(colour);
            painter_->drawEllipse(QRectF(x + 0.5 - r, y + 0.5 - r, diameter, diameter));
            return;
        }
        const QRgb value = colour.rgb();
        const double r2 = r * r;
        // x and y are within the picture's size plus the radius here, so the
        // conversions to int below cannot overflow.
        const int top = std::max(0, CeilToInt(y - r));
        const int bottom = std::min(height_ - 1, FloorToInt(y + r));
        for (int j = top; j <= bottom; ++j) {
            const double dy = j - y;
            const double dy2 = dy * dy;
            if (!(dy2 < r2)) continue;
            auto inside = [&](int i) {
                const double dx = i - x;
                return dx * dx + dy2 < r2;
            };
            // The span from the square root, then settled on the exact test so
            // rounding in sqrt cannot move an edge pixel.
            const double half = std::sqrt(r2 - dy2);
            int left = CeilToInt(x - half);
            int right = FloorToInt(x + half);
            while (inside(left - 1)) --left;
            while (left <= right && !inside(left)) ++left;
            while (inside(right + 1)) ++right;
            while (right >= left && !inside(right)) --right;
            left = std::max(left, 0);
            right = std::min(right, width_ - 1);
            if (left <= right) FillSpan(j, left, right, value);
        }
    }

    // A one-pixel line, both end points included. Along its longer axis it
    // lights, in every whole column (or row) between the end points, the
    // pixel the line passes through there, plus the pixels of the two end
    // points. Only the part inside the picture is walked, so a line millions
    // of pixels long costs no more than one across the picture.
    void Line(double x1, double y1, double x2, double y2, const QColor& colour) {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        if (std::max(x1, x2) < -1 || std::max(y1, y2) < -1 || std::min(x1, x2) > width_ + 1 ||
            std::min(y1, y2) > height_ + 1)
            return;
        if (x1 == x2 && y1 != y2 && x1 == std::floor(x1) && y1 == std::floor(y1) && y2 == std::floor(y2)) {
            // A vertical line on whole pixels: a plain fill of the same
            // pixels (the grid is mostly these).
            const double top = std::max(0.0, std::min(y1, y2));
            const double bottom = std::min<double>(height_ - 1, std::max(y1, y2));
            if (x1 >= 0 && x1 < width_ && top <= bottom)
                FillRect(static_cast<int>(x1), static_cast<int>(top), 1, static_cast<int>(bottom - top) + 1, colour);
            return;
        }
        if (y1 == y2 && x1 != x2 && y1 == std::floor(y1) && x1 == std::floor(x1) && x2 == std::floor(x2)) {
            const double left = std::max(0.0, std::min(x1, x2));
            const double right = std::min<double>(width_ - 1, std::max(x1, x2));
            if (y1 >= 0 && y1 < height_ && left <= right)
                FillRect(static_cast<int>(left), static_cast<int>(y1), static_cast<int>(right - left) + 1, 1, colour);
            return;
        }
        if (painter_) {
            if (colour != penColour_) {
                QPen pen(colour);
                pen.setWidth(1);
                pen.setCosmetic(true);
                painter_->setPen(pen);
                penColour_ = colour;
            }
            painter_->setBrush(Qt::NoBrush);
            painter_->drawLine(QLineF(x1, y1, x2, y2));
            return;
        }
        const QRgb value = colour.rgb();
        Plot(x1, y1, value);
        Plot(x2, y2, value);
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
        double t0 = 0;
        double t1 = 1;
        if (!ClipToPicture(x1, y1, dx, dy, t0, t1)) return;
        if (std::fabs(dx) >= std::fabs(dy)) {
            const double k = dy / dx;
            const double lo = std::max({std::min(x1, x2), std::min(x1 + t0 * dx, x1 + t1 * dx), 0.0});
            const double hi = std::min({std::max(x1, x2), std::max(x1 + t0 * dx, x1 + t1 * dx), width_ - 1.0});
            for (int i = CeilToInt(lo), end = FloorToInt(hi); i <= end; ++i) {
                const double y = y1 + (i - x1) * k;
                if (y >= 0 && y < height_) Pixel(i, static_cast<int>(y)) = value;
            }
        } else {
            const double k = dx / dy;
            const double lo = std::max({std::min(y1, y2), std::min(y1 + t0 * dy, y1 + t1 * dy), 0.0});
            const double hi = std::min({std::max(y1, y2), std::max(y1 + t0 * dy, y1 + t1 * dy), height_ - 1.0});
            for (int j = CeilToInt(lo), end = FloorToInt(hi); j <= end; ++j) {
                const double x = x1 + (j - y1) * k;
                if (x >= 0 && x < width_) Pixel(static_cast<int>(x), j) = value;
            }
        }
    }

private:
    // Rounding of values known to be well inside the int range, without the
    // library calls std::floor and std::ceil cost on plain x86-64.
    static int FloorToInt(double v) {
        const int i = static_cast<int>(v);
        return i - (v < i);
    }
    static int CeilToInt(double v) {
        const int i = static_cast<int>(v);
        return i + (v > i);
    }

    QRgb& Pixel(int x, int y) { return reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_)[x]; }

    void Plot(double x, double y, QRgb value) {
        if (x >= 0 && x < width_ && y >= 0 && y < height_) Pixel(static_cast<int>(x), static_cast<int>(y)) = value;
    }

    void FillSpan(int y, int left, int right, QRgb value) {
        QRgb* row = &Pixel(0, y);
        std::fill(row + left, row + right + 1, value);
    }

    void FillRect(int x, int y, int w, int h, const QColor& colour) {
        if (painter_) {
            painter_->fillRect(QRect(x, y, w, h), colour);
            return;
        }
        const QRgb value = colour.rgb();
        for (int row = y; row < y + h; ++row) FillSpan(row, x, x + w - 1, value);
    }

    // Narrows [t0, t1] of the line (x, y) + t (dx, dy) to the part within the
    // picture widened by one pixel on every side (a margin against rounding;
    // the pixels themselves are checked one by one). False: nothing is left.
    bool ClipToPicture(double x, double y, double dx, double dy, double& t0, double& t1) const {
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x + 1, width_ + 1 - x, y + 1, height_ + 1 - y};
        for (int e = 0; e < 4; ++e) {
            if (p[e] == 0) {
                if (q[e] < 0) return false;
                continue;
            }
            const double t = q[e] / p[e];
            if (p[e] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        return t0 <= t1;
    }

    std::optional<QPainter> painter_;  // only for formats drawn through Qt
    QColor penColour_;                 // the colour of the painter's line pen, invalid: none
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int width_;
    int height_;
};

}  // namespace

void DrawShape(QImage& image, const ShapeView& view, const TunnelShape& shape, bool showInside, bool showOutside) {
    if (image.isNull()) return;
    image.fill(Qt::black);
    Canvas canvas(image);
    const int width = image.width();
    const int height = image.height();
    const int markerWidth = MarkerWidth(view);
    const double ox = view.originX;
    const double oy = view.originY;
    const double zoom = view.zoom;

    canvas.Dot(ox, oy, markerWidth, kOriginColour);

    for (int i = 0; i <= kGridExtent; ++i) {
        const QColor& colour = i % 10 == 0 ? kMajorGridColour : kMinorGridColour;
        const double offset = i * zoom;
        canvas.Line(ox - offset, 0, ox - offset, height, colour);
        canvas.Line(ox + offset, 0, ox + offset, height, colour);
        canvas.Line(0, oy - offset, width, oy - offset, colour);
        canvas.Line(0, oy + offset, width, oy + offset, colour);
    }

    const auto& ring = shape.nodeRing;
    const std::int64_t count = static_cast<std::int64_t>(ring.size());
    const QColor& connectorColour = showInside && showOutside ? kConnectorBothColour : kConnectorOneColour;
    auto edgeColours = [&](std::int64_t fromNode, const QColor*& inside, const QColor*& outside) {
        inside = &kInsideEdgeColour;
        outside = &kOutsideEdgeColour;
        if (view.selectedNode == fromNode) {
            if (view.selectedIsOutside)
                outside = &kSelectedEdgeColour;
            else
                inside = &kSelectedEdgeColour;
        }
    };

    // Each node's pixels are worked out once: the edge to a node starts at
    // the previous node's pixels, and the closing edge ends at the first's.
    PixelPoint prevIn{};
    PixelPoint prevOut{};
    PixelPoint firstIn{};
    PixelPoint firstOut{};
    for (std::int64_t i = 0; i < count; ++i) {
        const ShapeNode& node = ring[static_cast<std::size_t>(i)];
        const PixelPoint in = ShapeToPixel(view, node.insidePoint);
        const PixelPoint out = ShapeToPixel(view, node.outsidePoint);
        const bool selected = view.selectedNode == i;
        const QColor& insideMarker = selected && !view.selectedIsOutside ? kSelectedMarkerColour : kInsideMarkerColour;
        const QColor& outsideMarker = selected && view.selectedIsOutside ? kSelectedMarkerColour : kOutsideMarkerColour;
        if (showOutside) canvas.Dot(out.x, out.y, markerWidth, outsideMarker);
        if (showInside) canvas.Dot(in.x, in.y, markerWidth, insideMarker);
        canvas.Line(in.x, in.y, out.x, out.y, connectorColour);
        if (i > 0) {
            const QColor* insideEdge;
            const QColor* outsideEdge;
            edgeColours(i - 1, insideEdge, outsideEdge);
            canvas.Line(prevIn.x, prevIn.y, in.x, in.y, *insideEdge);
            canvas.Line(prevOut.x, prevOut.y, out.x, out.y, *outsideEdge);
        } else {
            firstIn = in;
            firstOut = out;
        }
        prevIn = in;
        prevOut = out;
    }

    if (count > 1) {
        const QColor* insideEdge;
        const QColor* outsideEdge;
        edgeColours(count - 1, insideEdge, outsideEdge);
        canvas.Line(prevIn.x, prevIn.y, firstIn.x, firstIn.y, *insideEdge);
        canvas.Line(prevOut.x, prevOut.y, firstOut.x, firstOut.y, *outsideEdge);
    }
}

}  // namespace ostravel
