/*
 * Draws a preview scene with OpenGL and turns mouse, wheel and key input into an orbiting camera
 * or a ride along the track. A new scene, new flags or a new hover is only noted and a repaint
 * asked for; paintGL then uploads the scene, sends the segment states, settles a waiting fit and
 * renders, in that order. Drawing, picking and projecting all take their view from Camera, so a
 * click meets what is on the screen. Changes of ride and play state go out as signals.
 */
#include "ui/preview/PreviewGlWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostravel {

namespace {

constexpr double kClickSlopPixels = 4.0;  // a press and release closer than this is a click
constexpr double kMinOrbitDistance = 0.5;
constexpr int kPlayIntervalMs = 16;
constexpr double kRideStep = 1.0;        // units per key press
constexpr double kRideBigStep = 10.0;    // with Shift
constexpr int kSamples = 4;              // per pixel, for smooth edges of the walls and lines

// What the renderer draws in: OpenGL 3.3 core with its depth and stencil
// buffers, and the view's samples per pixel.
QSurfaceFormat PreviewSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(kPreviewDepthBits);
    format.setStencilBufferSize(kPreviewStencilBits);
    format.setSamples(kSamples);
    return format;
}

}  // namespace

PreviewGlWidget::PreviewGlWidget(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(PreviewSurfaceFormat());
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves with no button down would not arrive and no segment could be
    // highlighted under the pointer.
    setMouseTracking(true);
    setMinimumSize(160, 120);
    setAccessibleName(tr("Tunnel preview"));
    setAccessibleDescription(tr("The tunnel on its track: drag to orbit, right-drag to pan, the wheel zooms; "
                                "a click on a segment's centre line tunnels it or not"));
    playTimer_.setInterval(kPlayIntervalMs);
    connect(&playTimer_, &QTimer::timeout, this, &PreviewGlWidget::PlayStep);
}

PreviewGlWidget::~PreviewGlWidget() {
    ReleaseGl();
    // The base class destroys the context, whose last signal must not reach
    // this half-destroyed view.
    if (context() != nullptr) disconnect(context(), nullptr, this, nullptr);
}

// OpenGL objects can be deleted only while their context is current. The destructor calls this,
// and so does the context's own signal when it is about to go.
void PreviewGlWidget::ReleaseGl() {
    if (!renderer_.Initialized() || context() == nullptr) return;
    makeCurrent();
    renderer_.Release();
    doneCurrent();
}

void PreviewGlWidget::SetScene(std::shared_ptr<const PreviewScene> scene) {
    // Two scenes count as the same track when they have equally many centre lines. The flags, the
    // hover and the camera are then kept across a rebuild, and the ride distance is only wrapped
    // to the new path.
    const bool sameTrack = scene_ && scene && scene_->centreLines.size() == scene->centreLines.size();
    scene_ = std::move(scene);
    sceneUploaded_ = false;
    if (!scene_) {
        update();
        return;
    }
    if (!sameTrack) {
        tunnelFlags_ = scene_->tunnel;
        hovered_ = -1;
        rideDistance_ = 0.0;
        fitPending_ = true;
    } else {
        rideDistance_ = scene_->ride.Wrapped(rideDistance_);
    }
    stylesChanged_ = true;
    update();
}

void PreviewGlWidget::SetTunnelFlags(const std::vector<bool>& flags) {
    tunnelFlags_ = flags;
    stylesChanged_ = true;
    update();
}

void PreviewGlWidget::SetStyle(const PreviewStyle& style) {
    renderer_.SetStyle(style);
    update();
}

void PreviewGlWidget::Fit() {
    fitPending_ = true;
    SetRiding(false);
    update();
}

void PreviewGlWidget::SetOrbit(const OrbitView& orbit) {
    orbit_ = orbit;
    // A fit still waiting would replace this orbit at the next paint.
    fitPending_ = false;
    update();
}

// While a fit waits, the fitted view is worked out anew at the widget's present size, so picking
// before the next paint already uses the view that will be drawn.
OrbitView PreviewGlWidget::CurrentOrbit() const {
    if (fitPending_ && scene_) return FitView(FitPoints(*scene_), WidgetViewport());
    return orbit_;
}

// Riding and playing hold each other: stopping the ride stops play, and starting play starts the
// ride. Both setters store the new value before they call the other and return when nothing
// changes, which ends the mutual calls.
void PreviewGlWidget::SetRiding(bool riding) {
    if (riding == riding_) return;
    riding_ = riding;
    if (!riding_) SetPlaying(false);
    emit ridingChanged(riding_);
    update();
}

// The move is announced even when not riding, so that listeners can follow the position; the
// picture depends on it only during a ride.
void PreviewGlWidget::SetRideDistance(double distance) {
    rideDistance_ = scene_ ? scene_->ride.Wrapped(distance) : 0.0;
    emit rideMoved(rideDistance_);
    if (riding_) update();
}

void PreviewGlWidget::SetPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    if (playing_) {
        SetRiding(true);
        playClock_.start();
        playTimer_.start();
    } else {
        playTimer_.stop();
    }
    emit playingChanged(playing_);
}

void PreviewGlWidget::PlayStep() {
    // The step follows the time that really passed, not the timer's interval, so late ticks do not
    // slow the ride: at 20 units per second, a tick after 50 ms moves it 1 unit.
    const double seconds = playClock_.restart() / 1000.0;
    SetRideDistance(rideDistance_ + rideSpeed_ * seconds);
}

PreviewCamera PreviewGlWidget::Camera() const {
    PreviewCamera camera;
    if (!scene_) return camera;
    // A scene whose ride path is empty is shown from the orbit even while riding is on.
    camera.pose = riding_ && !scene_->ride.Empty() ? RidePose(scene_->ride, rideDistance_) : PoseOf(CurrentOrbit());
    camera.lens = LensFor(camera.pose, DrawnBounds(*scene_));
    return camera;
}

std::optional<QPointF> PreviewGlWidget::WidgetPosition(const Vector3D& point) const {
    const std::optional<Vec3d> p = ProjectToPixel(ViewProjection(Camera(), WidgetViewport()), WidgetViewport(),
                                                  ToVec3d(point));
    if (!p) return std::nullopt;
    return QPointF(p->x, p->y);
}

int PreviewGlWidget::SegmentAt(QPointF position) const {
    if (!scene_) return -1;
    return PickSegment(scene_->centreLines, ViewProjection(Camera(), WidgetViewport()), WidgetViewport(),
                       position.x(), position.y());
}

double PreviewGlWidget::MaxDistance() const {
    if (!scene_) return 1000.0;
    const PreviewBounds b = SceneBounds(*scene_);
    // The farthest zoom grows with the scene: a bounding box with a diagonal of 90 units allows 10
    // * (90 + 10) = 1000 units. The added 10 leaves room around a very small scene.
    return b.Empty() ? 1000.0 : 10.0 * (Length(b.max - b.min) + 10.0);
}

void PreviewGlWidget::initializeGL() {
    // A context of its own each time the widget is moved to another
    // window: what was made in the old one goes with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &PreviewGlWidget::ReleaseGl, Qt::UniqueConnection);
    // The renderer draws through the entry points of the view's own context.
    QOpenGLContext* gl = context();
    const GlLoader load = [gl](const char* name) -> GlProc { return gl->getProcAddress(name); };
    if (const Status ready = renderer_.Initialize(load); !ready) {
        failure_ = QString::fromStdString(ready.reason);
        qWarning("PreviewGlWidget: %s", qPrintable(failure_));
        return;
    }
    failure_.clear();
    // A new context holds nothing of what was uploaded to an earlier one, so the scene and the
    // segment states are sent again at the next paint.
    sceneUploaded_ = false;
    stylesChanged_ = true;
}

void PreviewGlWidget::paintGL() {
    if (!renderer_.Initialized()) return;
    // The upload goes first and marks the states as changed, because they have to be set again for
    // the newly uploaded scene.
    if (scene_ && !sceneUploaded_) {
        renderer_.Upload(scene_);
        sceneUploaded_ = true;
        stylesChanged_ = true;
    }
    if (stylesChanged_) {
        renderer_.SetSegmentStates(tunnelFlags_, hovered_);
        stylesChanged_ = false;
    }
    // A fit waits for the first picture at the widget's size.
    if (fitPending_ && scene_) {
        orbit_ = CurrentOrbit();
        fitPending_ = false;
    }
    // Rendering is in device pixels, while the mouse handlers work in widget units. A width of 640
    // at a ratio of 1.5 gives 960 pixels, and the lower bound of 1 keeps a collapsed widget from
    // giving an empty viewport.
    const qreal ratio = devicePixelRatioF();
    const Viewport pixels{std::max(1, static_cast<int>(std::lround(width() * ratio))),
                          std::max(1, static_cast<int>(std::lround(height() * ratio)))};
    renderer_.Render(Camera(), pixels);
}

void PreviewGlWidget::SetHovered(int segment) {
    if (segment == hovered_) return;
    hovered_ = segment;
    stylesChanged_ = true;
    update();
}

void PreviewGlWidget::mousePressEvent(QMouseEvent* event) {
    if (pressedButton_ != Qt::NoButton) return;  // one drag at a time
    pressedButton_ = event->button();
    pressPosition_ = lastPosition_ = event->position();
    dragging_ = false;
}

void PreviewGlWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (pressedButton_ == Qt::NoButton) {
        SetHovered(SegmentAt(position));
        return;
    }
    const QPointF moved = position - pressPosition_;
    // A move of 3 by 2 pixels is about 3.6 long and still a click. Once the limit is passed the
    // press stays a drag, even if the pointer comes back to where it started.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < kClickSlopPixels) return;
    dragging_ = true;
    // The orbit is read before the flag is cleared; the other way round, a waiting fit would be
    // lost and the drag would start from the old orbit.
    orbit_ = CurrentOrbit();
    fitPending_ = false;
    // The first step of a drag runs from the press itself, so the pixels held back by the click
    // limit are not lost.
    const QPointF delta = position - lastPosition_;
    lastPosition_ = position;
    // The rider's view follows the track alone.
    if (riding_ || !scene_) return;
    if (pressedButton_ == Qt::LeftButton)
        orbit_ = OrbitBy(orbit_, delta.x(), delta.y());
    else if (pressedButton_ == Qt::RightButton || pressedButton_ == Qt::MiddleButton)
        orbit_ = PanBy(orbit_, Camera().lens, WidgetViewport(), delta.x(), delta.y());
    update();
}

void PreviewGlWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end the drag in progress.
    if (event->button() != pressedButton_) return;
    const bool click = !dragging_ && pressedButton_ == Qt::LeftButton;
    pressedButton_ = Qt::NoButton;
    dragging_ = false;
    if (!click) return;
    const int segment = SegmentAt(event->position());
    if (segment >= 0) emit segmentClicked(segment);
}

void PreviewGlWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (riding_ || !scene_) return;
    // One notch of a usual wheel is 120, so a fine device sending 60 gives half a step. A purely
    // sideways scroll gives 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) return;
    orbit_ = CurrentOrbit();
    fitPending_ = false;
    const PreviewCamera camera = Camera();
    const Vec3d point = PointUnderPixel(*scene_, camera, WidgetViewport(), event->position().x(),
                                        event->position().y(), orbit_.distance);
    orbit_ = ZoomAbout(orbit_, point, WheelZoomFactor(steps), kMinOrbitDistance, MaxDistance());
    update();
}

void PreviewGlWidget::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto ride = [&](double distance) {
        SetRiding(true);
        SetRideDistance(distance);
    };
    const auto segmentStart = [&](int step) {
        if (!scene_ || scene_->ride.Empty()) return;
        const RidePath& path = scene_->ride;
        const RidePosition at = path.PositionAt(rideDistance_);
        // Page Up from within a segment goes back to its own start first.
        int segment = at.segment + step;
        // With segments starting at 0, 10 and 20, Page Up at 13 goes to 10 and at 10 goes to 0.
        // The small tolerance keeps a rounding error from making a segment's start count as inside
        // it.
        if (step < 0 && rideDistance_ - path.SegmentStart(at.segment) > 1e-6) segment = at.segment;
        const int count = path.SegmentCount();
        // The remainder of a negative number is negative in C++, hence the second step: with 5
        // segments, -1 becomes 4, the last one, and 5 becomes 0.
        ride(path.SegmentStart(((segment % count) + count) % count));
    };
    switch (event->key()) {
        case Qt::Key_Right: ride(rideDistance_ + (shift ? kRideBigStep : kRideStep)); break;
        case Qt::Key_Left: ride(rideDistance_ - (shift ? kRideBigStep : kRideStep)); break;
        case Qt::Key_PageDown: segmentStart(1); break;
        case Qt::Key_PageUp: segmentStart(-1); break;
        case Qt::Key_Home: ride(0.0); break;
        case Qt::Key_Space: SetPlaying(!playing_); break;
        case Qt::Key_R: SetRiding(!riding_); break;
        case Qt::Key_F: Fit(); break;
        // Keys without a use here go to the base class, and the return keeps them from being
        // marked as accepted.
        default: QOpenGLWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PreviewGlWidget::leaveEvent(QEvent* event) {
    // No more moves arrive once the pointer is outside, so the highlight would otherwise stay.
    SetHovered(-1);
    QOpenGLWidget::leaveEvent(event);
}

}  // namespace ostravel
