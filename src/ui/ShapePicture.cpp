/*
 * Shows a kept image and sends mouse and wheel input out as signals. Painting only copies image_,
 * so after a resize fitImage and a new drawing must come before the repaint.
 */
#include "ui/ShapePicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ostravel {

ShapePicture::ShapePicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
}

void ShapePicture::fitImage() {
    // An empty widget gets a null image, for which paintEvent skips the copy.
    if (width() <= 0 || height() <= 0) {
        image_ = QImage();
        return;
    }
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
}

void ShapePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Covers what image_ leaves bare, say columns 400 to 499 when the widget has grown from 400 to
    // 500 wide.
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

void ShapePicture::keyPressEvent(QKeyEvent* event) { event->accept(); }

void ShapePicture::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseDown(static_cast<int>(event->button()), static_cast<int>(event->buttons()), event->modifiers(),
                   static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void ShapePicture::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMove(static_cast<int>(event->buttons()), event->modifiers(), static_cast<float>(p.x()),
                   static_cast<float>(p.y()));
}

void ShapePicture::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseUp(static_cast<int>(event->button()), static_cast<int>(event->buttons()), event->modifiers(),
                 static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void ShapePicture::wheelEvent(QWheelEvent* event) {
    const QPointF p = event->position();
    // A usual wheel notch of 15 degrees gives 120; a purely sideways turn gives 0.
    emit wheel(event->angleDelta().y(), static_cast<float>(p.x()), static_cast<float>(p.y()));
    event->accept();
}

}  // namespace ostravel
