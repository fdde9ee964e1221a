#pragma once

#include <string>

#include <QImage>
#include <QWidget>

#include "shape/ShapeView.h"
#include "shape/TunnelShape.h"

namespace ostravel {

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

// Width in pixels of the node and origin dots at the view's zoom.
int MarkerWidth(const ShapeView& view);

// Draws the whole editor picture into image (its size is the picture's
// size): background, origin, grid, nodes, connectors, edges and selection.
void DrawShape(QImage& image, const ShapeView& view, const TunnelShape& shape, bool showInside, bool showOutside);

// Left button pressed at (px, py): picks the first shown point within 0.3
// units in each axis, or appends a node there (snapped) when none is hit
// and a layer is shown.
void PickOrAppend(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs);
// Mouse moved with only the left button down: moves the selected point to
// the (snapped) mouse position, z becoming 0. Returns whether a point moved.
bool DragSelected(TunnelShape& shape, ShapeView& view, float px, float py, const EditorInputs& inputs);
// Mouse moved with only the right button down: moves the pan by the mouse
// step and clamps it; the caller recomputes the origin and draws.
void PanStep(ShapeView& view, float px, float py);
// The shape position the read-out shows for the mouse at (px, py).
ShapePoint ReadOutPosition(const ShapeView& view, float px, float py, const EditorInputs& inputs);

// The editor picture of the main window. It keeps the image of the last
// drawing and serves repaints from it; mouse actions are handed to the
// window as signals with picture pixel coordinates.
class ShapePicture : public QWidget {
    Q_OBJECT
public:
    explicit ShapePicture(QWidget* parent = nullptr);

    // The image DrawShape draws into, sized to the picture.
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    // Makes the image the picture's current size (contents undefined).
    void fitImage();

signals:
    // button: Qt::MouseButton; buttons: the buttons held (Qt::MouseButtons).
    void mouseDown(int button, int buttons, Qt::KeyboardModifiers shift, float x, float y);
    void mouseMove(int buttons, Qt::KeyboardModifiers shift, float x, float y);
    void mouseUp(int button, int buttons, Qt::KeyboardModifiers shift, float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Keys end here: the window has seen them already.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
};

}  // namespace ostravel
