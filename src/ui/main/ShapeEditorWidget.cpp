// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/ShapeEditorWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ostravel {

namespace {

// The drawing area as assistive technology sees it: a named graphic whose
// value is the selection.
class ShapeEditorAccessible : public QAccessibleWidget {
public:
    explicit ShapeEditorAccessible(ShapeEditorWidget* editor) : QAccessibleWidget(editor, QAccessible::Graphic) {}

    // The value is read from the widget at each query. Other kinds of text go to the base class,
    // which finds the name and description set on the widget.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<const ShapeEditorWidget*>(widget())->SelectionText();
        return QAccessibleWidget::text(t);
    }
};

// The string must match the class name in Qt's meta-object, namespace included; after a rename the
// widget would silently lose this interface. Returning null leaves the object to other factories.
QAccessibleInterface* EditorAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ostravel::ShapeEditorWidget") && object && object->isWidgetType())
        return new ShapeEditorAccessible(static_cast<ShapeEditorWidget*>(object));
    return nullptr;
}

}  // namespace

ShapeEditorWidget::ShapeEditorWidget(QWidget* parent) : QWidget(parent) {
    // A static local is initialised once, so the factory is installed with the first editor and
    // serves all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(EditorAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Qt no longer clears the background, so paintEvent() must cover every pixel; its black fill
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAccessibleName(tr("Tunnel shape"));
    setAccessibleDescription(
        tr("The tunnel's cross-section: click to add a node, drag a point to move it, right-drag to pan"));
}

// An unchanged text announces nothing. The new text is stored before the event goes out, since a
// client may ask for the value while handling it.
void ShapeEditorWidget::SetSelectionText(const QString& text) {
    if (text == selectionText_) return;
    selectionText_ = text;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, text);
        QAccessible::updateAccessibility(&event);
    }
}

// A new QImage has uninitialised pixels, so the picture must be drawn after a size change and
// before it is painted. An empty widget gets a null image, which paintEvent() skips.
void ShapeEditorWidget::fitImage() {
    if (width() <= 0 || height() <= 0) {
        image_ = QImage();
        return;
    }
    if (image_.size() != size()) image_ = QImage(size(), QImage::Format_RGB32);
}

void ShapeEditorWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

void ShapeEditorWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void ShapeEditorWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // The first number is the button that changed, the second those now held: pressing right (2)
    // with left (1) down sends 2 and 3, and releasing right sends 2 and 1.
    emit mouseDown(static_cast<int>(event->button()), static_cast<int>(event->buttons()), event->modifiers(),
                   static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void ShapeEditorWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMove(static_cast<int>(event->buttons()), event->modifiers(), static_cast<float>(p.x()),
                   static_cast<float>(p.y()));
}

void ShapeEditorWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseUp(static_cast<int>(event->button()), static_cast<int>(event->buttons()), event->modifiers(),
                 static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void ShapeEditorWidget::wheelEvent(QWheelEvent* event) {
    const QPointF p = event->position();
    // The delta is in eighths of a degree, so a common 15 degree notch gives 120 or -120.
    emit wheel(event->angleDelta().y(), static_cast<float>(p.x()), static_cast<float>(p.y()));
    event->accept();
}

}  // namespace ostravel
