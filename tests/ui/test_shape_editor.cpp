// The shape editor view in the window: the mouse on the picture, the snapped
// read-out, and the drawing pixel by pixel.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>

#include "editor/ShapeViewOps.h"
#include "support/ShapeViewTestUtil.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/main/ShapeRaster.h"
#include "ui/main/MainWindow.h"

using namespace ostravel;

namespace {

using testing::Node;
using testing::ViewAt;

QColor Pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// A view whose origin dot and grid lie far outside a small picture, so that
// only the shape itself is drawn on it.
ShapeView ViewWithoutGrid(float zoom) {
    ShapeView view;
    view.zoom = zoom;
    view.originX = -100000;
    view.originY = -100000;
    return view;
}

// The shape point drawn near pixel (px, py), and the pixel position it is
// actually drawn at (the float shape point moves it by a rounding error).
Vector3D NearPixel(const ShapeView& view, double px, double py, double& atX, double& atY) {
    const Vector3D p{static_cast<float>((px - view.originX) / view.zoom),
                     static_cast<float>(-(py - view.originY) / view.zoom), 0};
    atX = static_cast<double>(view.originX) + static_cast<double>(view.zoom) * p.x;
    atY = static_cast<double>(view.originY) - static_cast<double>(view.zoom) * p.y;
    return p;
}

// Compares every pixel of the picture with the expected colour where lit()
// holds and black elsewhere; names the first pixel that differs.
template <typename Lit>
bool PicturePixelsAre(const QImage& image, const QColor& colour, Lit lit) {
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QColor expected = lit(i, j) ? colour : QColor(0, 0, 0);
            if (Pixel(image, i, j) != expected) {
                qWarning("pixel (%d, %d) is %s, expected %s", i, j, qPrintable(Pixel(image, i, j).name()),
                         qPrintable(expected.name()));
                return false;
            }
        }
    return true;
}

// Sends one mouse event to the picture with the given button and held buttons.
void SendMouse(QWidget* picture, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at) {
    QMouseEvent event(type, at, picture->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(picture, &event);
}

}  // namespace

class TestShapeEditor : public QObject {
    Q_OBJECT

private slots:
    void clickAppendsSnappedNode();
    void mouseInThePicture();
    void drawing();
    void drawingHighlightsAndLayers_data();
    void drawingHighlightsAndLayers();
    void dotCoversItsDisc_data();
    void dotCoversItsDisc();
    void lineLightsItsPixels_data();
    void lineLightsItsPixels();
};

void TestShapeEditor::clickAppendsSnappedNode() {
    // In the window: the click at (0.74, -0.26) with interval 0.5 adds the
    // node (0.5, -0.5) and the read-out shows the snapped position.
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    MainWindow window(state, dialogs, folder.path().toStdString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ResetShape(state.tunnelShape);
    QWidget* picture = window.findChild<QWidget*>("shapeEditor");
    QVERIFY(picture);

    const ShapePoint click = ShapeToScreen(state.shapeView, 0.74f, -0.26f);
    QCOMPARE(click.x, float(picture->width() / 2 + 37));
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(int(click.x), int(click.y)));
    QCOMPARE(state.tunnelShape.nodeRing.size(), std::size_t{1});
    const ShapeNode& node = state.tunnelShape.nodeRing[0];
    QCOMPARE(node.insidePoint.x, 0.5f);
    QCOMPARE(node.insidePoint.y, -0.5f);
    QCOMPARE(node.outsidePoint.x, 1.f);
    QCOMPARE(node.outsidePoint.y, -1.f);
    QCOMPARE(state.shapeView.selectedNode, 0);

    SendMouse(picture, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPointF(click.x, click.y));
    QCOMPARE(window.findChild<QLabel*>("readOutX")->text(), QString("0.5"));
    QCOMPARE(window.findChild<QLabel*>("readOutY")->text(), QString("-0.5"));

    // Snap text "0" or the toggle off: no snapping.
    for (const char* change : {"text 0", "toggle off"}) {
        ResetShape(state.tunnelShape);
        auto* snapText = window.findChild<QLineEdit*>("snapIntervalBox");
        auto* snapToggle = window.findChild<QAbstractButton*>("snapButton");
        if (QByteArray(change) == "text 0") {
            snapText->setText("0");
        } else {
            snapText->setText("0.5");
            snapToggle->setChecked(false);
        }
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(int(click.x), int(click.y)));
        QCOMPARE(state.tunnelShape.nodeRing.size(), std::size_t{1});
        QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.x, 0.74f);
        QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.y, -0.26f);
        SendMouse(picture, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPointF(click.x, click.y));
        QCOMPARE(window.findChild<QLabel*>("readOutX")->text(), QString("0.74"));
        QCOMPARE(window.findChild<QLabel*>("readOutY")->text(), QString("-0.26"));
        snapToggle->setChecked(true);
    }
}

void TestShapeEditor::mouseInThePicture() {
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    MainWindow window(state, dialogs, folder.path().toStdString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* picture = window.findChild<QWidget*>("shapeEditor");
    ShapeView& view = state.shapeView;

    // Press on the Box's node 1 (2, 3) and drag it with the left button.
    const ShapePoint node = ShapeToScreen(view, 2, 3);
    SendMouse(picture, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(node.x, node.y));
    QCOMPARE(view.selectedNode, 1);
    const ShapePoint to = ShapeToScreen(view, 3, 4);
    SendMouse(picture, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPointF(to.x, to.y));
    QCOMPARE(state.tunnelShape.nodeRing[1].insidePoint.x, 3.f);
    QCOMPARE(state.tunnelShape.nodeRing[1].insidePoint.y, 4.f);
    SendMouse(picture, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(to.x, to.y));
    QCOMPARE(view.selectedNode, 1);  // the left button keeps the selection

    // Drag with the right button: the pan and the origin follow the mouse;
    // releasing it clears the selection. Nothing is appended or moved.
    const float originX = view.originX, originY = view.originY;
    SendMouse(picture, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPointF(100, 100));
    SendMouse(picture, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPointF(130, 90));
    QCOMPARE(view.panX, 30.f);
    QCOMPARE(view.panY, -10.f);
    QCOMPARE(view.originX, originX + 30);
    QCOMPARE(view.originY, originY - 10);
    QCOMPARE(view.selectedNode, 1);
    SendMouse(picture, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(130, 90));
    QCOMPARE(view.selectedNode, -1);
    QCOMPARE(state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(state.tunnelShape.nodeRing[1].insidePoint.x, 3.f);

    // The picture shows the last drawing: the moved node's marker.
    const QImage shown = picture->grab().toImage();
    const ShapePoint moved = ShapeToScreen(view, 3, 4);
    QCOMPARE(QColor(shown.pixel(int(moved.x) + 3, int(moved.y) + 3)), QColor(128, 128, 255));
}

void TestShapeEditor::drawing() {
    // Grid at zoom 20 in 500 x 300: origin (250, 150).
    QImage image(500, 300, QImage::Format_RGB32);
    TunnelShape empty;
    ShapeView view = ViewAt(20, 500, 300);
    DrawShape(image, view, empty, true, true);
    QCOMPARE(Pixel(image, 251, 151), QColor(192, 192, 192));          // origin dot, width 5
    QCOMPARE(Pixel(image, 254, 154), QColor(0, 0, 0));                // outside it
    QCOMPARE(Pixel(image, 250, 5), QColor(64, 64, 64));               // line 0
    QCOMPARE(Pixel(image, 270, 5), QColor(32, 32, 32));               // line 1
    QCOMPARE(Pixel(image, 450, 5), QColor(64, 64, 64));               // line 10
    QCOMPARE(Pixel(image, 5, 50), QColor(32, 32, 32));                // line 5 above
    QCOMPARE(Pixel(image, 5, 290), QColor(32, 32, 32));               // line 7 below
    QCOMPARE(Pixel(image, 275, 5), QColor(0, 0, 0));                  // background

    // Far out: the grid ends 100 units from the origin.
    view = ViewAt(10, 500, 300, 0, 0);
    view.originX = -1000 + 5;  // line 100 at x = 5, none beyond it
    DrawShape(image, view, empty, true, true);
    QCOMPARE(Pixel(image, 5, 5), QColor(64, 64, 64));
    QCOMPARE(Pixel(image, 15, 5), QColor(0, 0, 0));

    // Points a shape file may hold: far away, infinite or not a number.
    // They are drawn where they can be, the rest of the picture as always.
    TunnelShape wild;
    wild.nodeRing = {ShapeNode{{3e38f, 1, 0}, {-3e38f, 1, 0}}, ShapeNode{{NAN, 0, 0}, {INFINITY, -INFINITY, 0}},
                     ShapeNode{{1e7f, -2, 0}, {-1e7f, -2, 0}}};
    view = ViewAt(20, 500, 300);
    DrawShape(image, view, wild, true, true);
    QCOMPARE(Pixel(image, 251, 151), QColor(192, 192, 192));
    QCOMPARE(Pixel(image, 10, 150 - 20), QColor(128, 128, 128));  // the connector along y = 1
    QCOMPARE(Pixel(image, 275, 5), QColor(0, 0, 0));
}

void TestShapeEditor::drawingHighlightsAndLayers_data() {
    // The 32-bit formats are written directly, others drawn through QPainter.
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGB888, through QPainter") << QImage::Format_RGB888;
}

void TestShapeEditor::drawingHighlightsAndLayers() {
    // Zoom 50 in 400 x 300: origin (200, 150), markers 15 wide.
    //   node 0: inside (1, 1) -> (250, 100), outside (1.5, 1.5) -> (275, 75)
    //   node 1: inside (-1, 1) -> (150, 100), outside (-1.5, 1.5) -> (125, 75)
    //   node 2: inside (0, -1) -> (200, 200), outside (0, -1.5) -> (200, 225)
    TunnelShape shape;
    shape.nodeRing = {Node(1, 1, 1.5f, 1.5f), Node(-1, 1, -1.5f, 1.5f), Node(0, -1, 0, -1.5f)};
    QFETCH(QImage::Format, format);
    ShapeView view = ViewAt(50, 400, 300);
    QImage image(400, 300, format);

    DrawShape(image, view, shape, true, true);
    QCOMPARE(Pixel(image, 253, 104), QColor(128, 128, 255));  // inside marker
    QCOMPARE(Pixel(image, 122, 78), QColor(128, 255, 255));   // outside marker
    QCOMPARE(Pixel(image, 175, 100), QColor(0, 0, 255));      // inside edge 0 -> 1
    QCOMPARE(Pixel(image, 180, 75), QColor(0, 255, 255));     // outside edge 0 -> 1
    QCOMPARE(Pixel(image, 262, 88), QColor(128, 128, 128));   // connector, both shown

    // Node 0 selected on the inside: yellow marker, orange edge to node 1.
    view.selectedNode = 0;
    view.selectedIsOutside = false;
    DrawShape(image, view, shape, true, true);
    QCOMPARE(Pixel(image, 253, 104), QColor(255, 255, 0));
    QCOMPARE(Pixel(image, 175, 100), QColor(255, 128, 0));
    QCOMPARE(Pixel(image, 180, 75), QColor(0, 255, 255));

    // The last node selected on the outside: the closing outside edge
    // (200, 225) -> (275, 75) is orange where it crosses row 125.
    view.selectedNode = 2;
    view.selectedIsOutside = true;
    DrawShape(image, view, shape, true, true);
    bool orange = false;
    for (int x = 247; x <= 253; ++x) orange = orange || Pixel(image, x, 125) == QColor(255, 128, 0);
    QVERIFY(orange);
    QCOMPARE(Pixel(image, 175, 100), QColor(0, 0, 255));

    // Inside points hidden: no inside dots, the edges and a dimmer connector
    // are still drawn.
    view.selectedNode = -1;
    DrawShape(image, view, shape, false, true);
    QCOMPARE(Pixel(image, 253, 104), QColor(0, 0, 0));
    QCOMPARE(Pixel(image, 175, 100), QColor(0, 0, 255));
    QCOMPARE(Pixel(image, 262, 88), QColor(64, 64, 64));
    QCOMPARE(Pixel(image, 122, 78), QColor(128, 255, 255));
}

void TestShapeEditor::dotCoversItsDisc_data() {
    // A dot of diameter d on pixel point (x, y) covers pixel (i, j) when the
    // pixel's centre lies within d / 2 of the point's pixel centre:
    // (i - x)^2 + (j - y)^2 < (d / 2)^2. Picture 64 x 48.
    QTest::addColumn<float>("zoom");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("15, sub-pixel centre") << 48.f << 15 << 20.3 << 14.7;
    QTest::newRow("15, whole pixel") << 48.f << 15 << 20.0 << 14.0;
    QTest::newRow("12, sub-pixel centre") << 39.f << 12 << 31.5 << 20.25;
    QTest::newRow("12, whole pixel: no single pixels at the ends") << 40.f << 12 << 20.0 << 20.0;
    QTest::newRow("65, centre outside, clipped") << 200.f << 65 << -3.4 << 50.6;
    QTest::newRow("3, at the right edge") << 10.f << 3 << 63.6 << 0.2;
}

void TestShapeEditor::dotCoversItsDisc() {
    QFETCH(float, zoom);
    QFETCH(int, diameter);
    QFETCH(double, x);
    QFETCH(double, y);
    const ShapeView view = ViewWithoutGrid(zoom);
    QCOMPARE(MarkerWidth(view), diameter);
    double atX, atY;
    TunnelShape shape;
    // The outside point is not a number, so no connector crosses the dot.
    shape.nodeRing = {ShapeNode{NearPixel(view, x, y, atX, atY), {NAN, NAN, 0}}};
    QImage image(64, 48, QImage::Format_RGB32);
    DrawShape(image, view, shape, true, false);
    const double r2 = diameter / 2.0 * (diameter / 2.0);
    int covered = 0;
    QVERIFY(PicturePixelsAre(image, QColor(128, 128, 255), [&](int i, int j) {
        const double dx = i - atX;
        const double dy = j - atY;
        const bool in = dx * dx + dy * dy < r2;
        covered += in;
        return in;
    }));
    QVERIFY(covered > 0);
}

void TestShapeEditor::lineLightsItsPixels_data() {
    // Pixel ends of a one-pixel line (the connector of the only node) on a
    // 64 x 48 picture; most reach far beyond it.
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("y2");
    QTest::newRow("shallow, the end pixel beside the last column's") << 10.f << 5.2 << 10.5 << 40.9 << 30.1;
    QTest::newRow("steep, inside") << 10.f << 10.5 << 2.5 << 20.25 << 45.75;
    QTest::newRow("diagonal on whole pixels") << 10.f << 5.0 << 40.0 << 40.0 << 5.0;
    QTest::newRow("one pixel long") << 10.f << 7.2 << 9.9 << 7.8 << 9.1;
    QTest::newRow("long, clipped at both ends") << 10.f << -1e6 << -5e5 + 20 << 1e6 + 0.5 << 5e5 + 20.3;
    QTest::newRow("long and steep, one end inside") << 10.f << 30.2 << 20.7 << -3e5 << 4e6;
    QTest::newRow("far off, across a corner") << 10.f << -5e6 << 5e6 + 3 << 5e6 << -5e6 + 3;
    QTest::newRow("far off, missing the picture") << 10.f << -5e6 << 5e6 - 3 << 5e6 << -5e6 - 3;
    QTest::newRow("huge, nearly level") << 200.f << -2e9 << 10.5 << 2e9 << 12.5;
}

void TestShapeEditor::lineLightsItsPixels() {
    QFETCH(float, zoom);
    QFETCH(double, x1);
    QFETCH(double, y1);
    QFETCH(double, x2);
    QFETCH(double, y2);
    const ShapeView view = ViewWithoutGrid(zoom);
    TunnelShape shape;
    shape.nodeRing = {ShapeNode{NearPixel(view, x1, y1, x1, y1), NearPixel(view, x2, y2, x2, y2)}};
    QImage image(64, 48, QImage::Format_RGB32);
    DrawShape(image, view, shape, false, false);  // no dots: only the line

    // The reference, pixel by pixel over the picture: both end pixels, and
    // along the longer axis, in every whole column (row) between the ends,
    // the pixel of the line's point there.
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    QVERIFY(PicturePixelsAre(image, QColor(64, 64, 64), [&](int i, int j) {
        if ((i == std::floor(x1) && j == std::floor(y1)) || (i == std::floor(x2) && j == std::floor(y2))) return true;
        if (std::fabs(dx) >= std::fabs(dy))
            return i >= std::min(x1, x2) && i <= std::max(x1, x2) && std::floor(y1 + (i - x1) * (dy / dx)) == j;
        return j >= std::min(y1, y2) && j <= std::max(y1, y2) && std::floor(x1 + (j - y1) * (dx / dy)) == i;
    }));
}

QTEST_MAIN(TestShapeEditor)
#include "test_shape_editor.moc"
