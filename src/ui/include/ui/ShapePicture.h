#pragma once

#include <QImage>
#include <QWidget>

namespace ostravel {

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
    // angleDelta: the wheel's turn in eighths of a degree, positive away
    // from the user.
    void wheel(int angleDelta, float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Keys end here: the window has seen them already.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
};

}  // namespace ostravel
