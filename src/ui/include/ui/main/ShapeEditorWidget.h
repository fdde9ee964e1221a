// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace ostravel {

// The shape editor's drawing area, the main window's central widget. It keeps
// the image of the last drawing and serves repaints from it; mouse actions
// are handed to the window as signals with picture pixel coordinates. Its
// size hint is the editor picture of the original window at 96 dots per inch.
//
// For assistive technology it is "Tunnel shape", and its value says which
// point of which node is selected and where it is.
class ShapeEditorWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShapeEditorWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {792, 534}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

    // The image DrawShape draws into, sized to the picture.
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    // Makes the image the picture's current size (contents undefined).
    void fitImage();

    // What the selection is, in words: the accessible value.
    const QString& SelectionText() const { return selectionText_; }
    void SetSelectionText(const QString& text);

signals:
    // button: Qt::MouseButton; buttons: the buttons held (Qt::MouseButtons).
    void mouseDown(int button, int buttons, Qt::KeyboardModifiers modifiers, float x, float y);
    void mouseMove(int buttons, Qt::KeyboardModifiers modifiers, float x, float y);
    void mouseUp(int button, int buttons, Qt::KeyboardModifiers modifiers, float x, float y);
    // angleDelta: the wheel's turn in eighths of a degree, positive away
    // from the user.
    void wheel(int angleDelta, float x, float y);
    // The picture took a new size.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage image_;
    QString selectionText_;
};

}  // namespace ostravel
