#pragma once

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewCamera.h"
#include "render/PreviewRenderer.h"
#include "preview/PreviewScene.h"

namespace ostravel {

// The 3-D view of a build: the tunnel on its track in the orbit view (left
// drag orbits, right or middle drag pans, the wheel zooms about the point
// under the cursor) or in the rider's view along the track. A click on a
// segment's centre line reports the segment; the view only shows the tunnel
// flags it is given.
//
// Keys: Left and Right step the ride by a unit (with Shift by ten), Page Up
// and Page Down go to the previous and next segment's start, Home to the
// start of segment 0, Space plays and pauses, R rides or stops riding, F
// fits the whole track.
class PreviewGlWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit PreviewGlWidget(QWidget* parent = nullptr);
    ~PreviewGlWidget() override;

    // Shows a new scene. The old picture stays until the new scene has been
    // uploaded, at the next paint. The first scene, and one of another
    // track (another number of segments), is framed as by "Fit"; a rebuild
    // of the same track keeps the camera.
    void SetScene(std::shared_ptr<const PreviewScene> scene);
    const std::shared_ptr<const PreviewScene>& Scene() const { return scene_; }

    // The tunnel flags the centre line highlights, one per segment.
    void SetTunnelFlags(const std::vector<bool>& flags);
    const std::vector<bool>& TunnelFlags() const { return tunnelFlags_; }

    void SetStyle(const PreviewStyle& style);

    // The orbit view.
    void Fit();
    OrbitView Orbit() const { return CurrentOrbit(); }
    void SetOrbit(const OrbitView& orbit);

    // The ride: the rider's view at a distance around the lap, played at a
    // speed in units per second.
    bool Riding() const { return riding_; }
    void SetRiding(bool riding);
    double RideDistance() const { return rideDistance_; }
    void SetRideDistance(double distance);
    void StepRide(double units) { SetRideDistance(rideDistance_ + units); }
    bool Playing() const { return playing_; }
    void SetPlaying(bool playing);
    double RideSpeed() const { return rideSpeed_; }
    void SetRideSpeed(double unitsPerSecond) { rideSpeed_ = unitsPerSecond; }

    // The camera of the picture as it stands, for the widget's size.
    PreviewCamera Camera() const;
    Viewport WidgetViewport() const { return {std::max(width(), 1), std::max(height(), 1)}; }
    // Where a point of the scene appears in the widget; nothing when it is
    // behind the eye.
    std::optional<QPointF> WidgetPosition(const Vector3D& point) const;
    // The segment a click at a widget position picks, or -1.
    int SegmentAt(QPointF position) const;

    // Why the view draws nothing (no OpenGL 3.3), or empty.
    const QString& Failure() const { return failure_; }

signals:
    void segmentClicked(int segment);
    void rideMoved(double distance);
    void ridingChanged(bool riding);
    void playingChanged(bool playing);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The orbit view, with a "Fit" still waiting for the widget's size
    // applied.
    OrbitView CurrentOrbit() const;
    void PlayStep();
    void SetHovered(int segment);
    void ReleaseGl();
    double MaxDistance() const;

    std::shared_ptr<const PreviewScene> scene_;
    bool sceneUploaded_ = false;
    bool stylesChanged_ = false;
    std::vector<bool> tunnelFlags_;
    int hovered_ = -1;
    PreviewRenderer renderer_;
    QString failure_;

    OrbitView orbit_;
    bool fitPending_ = false;  // orbit_ is to be fitted to the scene
    bool riding_ = false;
    double rideDistance_ = 0.0;
    bool playing_ = false;
    double rideSpeed_ = 10.0;
    QTimer playTimer_;
    QElapsedTimer playClock_;

    // The drag under way.
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    QPointF pressPosition_, lastPosition_;
    bool dragging_ = false;
};

}  // namespace ostravel
