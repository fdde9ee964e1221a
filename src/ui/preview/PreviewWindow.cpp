// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preview/PreviewWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QStyle>

#include <cmath>
#include <utility>

#include "tunnel/TunnelSelection.h"
#include "ui/preview/PreviewGlWidget.h"
#include "ui/preview/PreviewPlacement.h"
#include "ui_PreviewWindow.h"

namespace ostravel {

namespace {

constexpr int kSliderStepsPerUnit = 10;  // the slider moves in tenths of a unit

// The action belongs to the window and is added to it, since a shortcut works only for an action
// that some widget holds.
QAction* WindowKey(QWidget* window, const QKeySequence& key) {
    auto* action = new QAction(window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::PreviewWindow>()) {
    ui_->setupUi(this);
    resize(960, 640);
    for (double speed : kRideSpeeds) ui_->speedList->addItem(tr("%1 units/s").arg(QLocale().toString(speed)));
    ui_->speedList->setCurrentIndex(kDefaultRideSpeed);
    ui_->rideSlider->setRange(0, 0);
    // Room is reserved for a four-digit segment and 100 percent, so that the controls beside the
    // label do not shift as the ride moves.
    ui_->positionLabel->setMinimumWidth(ui_->positionLabel->fontMetrics().horizontalAdvance(
        tr("Segment %1, %2%").arg(QStringLiteral("0000"), QStringLiteral("100")) + QStringLiteral("  ")));

    // The window's keys, whatever control has the focus: the view has them
    // as well, where they are its own.
    playAction_ = WindowKey(this, QKeySequence(Qt::Key_Space));
    connect(playAction_, &QAction::triggered, this, &PreviewWindow::PlayOrPause);
    connect(WindowKey(this, QKeySequence(Qt::Key_F)), &QAction::triggered, this, &PreviewWindow::Fit);
    connect(WindowKey(this, QKeySequence(Qt::Key_R)), &QAction::triggered, this,
            [this] { SetRiding(!View()->Riding()); });

    PreviewGlWidget* view = View();
    connect(ui_->fitButton, &QPushButton::clicked, this, &PreviewWindow::Fit);
    // The box reports clicked, which setChecked does not emit. The view can therefore set the box
    // through ridingChanged without the change coming back as a request.
    connect(ui_->rideBox, &QCheckBox::clicked, this, &PreviewWindow::SetRiding);
    connect(ui_->playButton, &QToolButton::clicked, this, &PreviewWindow::PlayOrPause);
    connect(ui_->speedList, &QComboBox::currentIndexChanged, this, &PreviewWindow::ChooseSpeed);
    connect(ui_->rideSlider, &QSlider::valueChanged, this, &PreviewWindow::MoveRide);
    connect(ui_->resetButton, &QPushButton::clicked, this, &PreviewWindow::ResetTunnels);
    connect(view, &PreviewGlWidget::segmentClicked, this, &PreviewWindow::ToggleSegment);
    connect(view, &PreviewGlWidget::rideMoved, this, &PreviewWindow::ShowRidePosition);
    connect(view, &PreviewGlWidget::ridingChanged, ui_->rideBox, &QCheckBox::setChecked);
    connect(view, &PreviewGlWidget::playingChanged, this, &PreviewWindow::ShowPlaying);

    // The list's index was set before its signal was connected, so the speed has to be handed to
    // the view here. The calls after it fill in the labels and the play button for the starting
    // state.
    ChooseSpeed(ui_->speedList->currentIndex());
    ShowPlaying(false);
    ShowRidePosition(0.0);
    ShowTunnels();
    view->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

PreviewGlWidget* PreviewWindow::View() const { return ui_->view; }

void PreviewWindow::SetScene(std::shared_ptr<const PreviewScene> scene) {
    PreviewGlWidget* view = View();
    // This is decided before the view takes the new scene, as it asks whether the view already had
    // one. For the same number of segments the flags the user has toggled outlive a rebuild;
    // otherwise they are taken from the scene.
    const bool sameTrack = scene && scene->tunnel.size() == tunnelFlags_.size() && view->Scene();
    if (scene) {
        // A shorter range can pull the slider's value down and so signal a change. The flag makes
        // MoveRide ignore it, or a rebuild would start a ride. A path of 123.4 units gives a range
        // of 0 to 1234.
        movingSlider_ = true;
        ui_->rideSlider->setRange(0, static_cast<int>(std::lround(scene->ride.Length() * kSliderStepsPerUnit)));
        movingSlider_ = false;
    }
    view->SetScene(scene);
    if (scene && !sameTrack) tunnelFlags_ = scene->tunnel;
    // The view may have taken the scene's own flags just now, so the window's are set again and
    // both hold the same list.
    view->SetTunnelFlags(tunnelFlags_);
    ShowRidePosition(view->RideDistance());
    ShowTunnels();
}

void PreviewWindow::SetTunnelFlags(const std::vector<bool>& flags) {
    tunnelFlags_ = flags;
    View()->SetTunnelFlags(tunnelFlags_);
    ShowTunnels();
}

// Keeps a copy of the flags to which ResetTunnels returns, and shows the reset button, which has a
// meaning only from then on.
void PreviewWindow::SetTunnelFlagsAsRead(const std::vector<bool>& flags) {
    flagsAsRead_ = flags;
    ui_->resetButton->setVisible(true);
    SetTunnelFlags(flags);
}

void PreviewWindow::PlaceBeside(QWidget& dialog, const std::optional<WindowPlace>& remembered) {
    const QScreen* screen = dialog.screen();
    if (!screen) return;
    // The window manager's border, as the dialog has it.
    const QSize border = dialog.frameGeometry().size() - dialog.geometry().size();
    std::optional<QRect> before;
    // A remembered place has the frame's position but the size without the border, as Place
    // reports them, so the border is added before it is compared with the screen and the dialog.
    if (remembered) before = QRect(remembered->position, remembered->size + border);
    const PreviewPlacement placed =
        PlacePreview(dialog.frameGeometry(), screen->availableGeometry(), before, minimumSizeHint() + border);
    if (placed.dialogAt) dialog.move(*placed.dialogAt);
    // resize takes the size inside the border while move places the frame. With a border of 10 by
    // 35, a place of 800 by 600 becomes a window of 790 by 565.
    resize(placed.preview.size() - border);
    move(placed.preview.topLeft());
}

WindowPlace PreviewWindow::Place() const {
    WindowPlace place;
    place.position = pos();
    place.size = size();
    return place;
}

void PreviewWindow::ResetTunnels() {
    if (!flagsAsRead_) return;
    SetTunnelFlags(*flagsAsRead_);
    emit tunnelFlagsReset();
}

void PreviewWindow::Fit() { View()->Fit(); }

void PreviewWindow::SetRiding(bool riding) { View()->SetRiding(riding); }

void PreviewWindow::PlayOrPause() { View()->SetPlaying(!View()->Playing()); }

void PreviewWindow::ChooseSpeed(int index) {
    // A combo box reports -1 when nothing is chosen; the speed then stays as it was.
    if (index >= 0 && index < static_cast<int>(kRideSpeeds.size()))
        View()->SetRideSpeed(kRideSpeeds[static_cast<std::size_t>(index)]);
}

void PreviewWindow::MoveRide(int value) {
    // Only the user's own moves pass here. Dragging the slider starts the ride if it was off, and
    // a value of 125 stands for 12.5 units.
    if (movingSlider_) return;
    View()->SetRiding(true);
    View()->SetRideDistance(static_cast<double>(value) / kSliderStepsPerUnit);
}

// The view only reports the click; the flag is flipped here and the whole list handed back to it.
// A segment past the end lengthens the list with false entries, so with 5 flags a click on segment
// 7 makes 8 and tunnels the last.
void PreviewWindow::ToggleSegment(int segment) {
    if (segment < 0) return;
    const auto index = static_cast<std::size_t>(segment);
    if (index >= tunnelFlags_.size()) tunnelFlags_.resize(index + 1);
    const bool tunnelled = !tunnelFlags_[index];
    tunnelFlags_[index] = tunnelled;
    View()->SetTunnelFlags(tunnelFlags_);
    ShowTunnels();
    emit segmentToggled(segment, tunnelled);
}

void PreviewWindow::ShowRidePosition(double distance) {
    // Without the flag the slider's rounded value would come back through MoveRide, snapping the
    // ride to tenths of a unit and switching riding on.
    movingSlider_ = true;
    ui_->rideSlider->setValue(static_cast<int>(std::lround(distance * kSliderStepsPerUnit)));
    movingSlider_ = false;
    const std::shared_ptr<const PreviewScene>& scene = View()->Scene();
    if (!scene || scene->ride.Empty()) {
        ui_->positionLabel->setText(tr("No track"));
        return;
    }
    const RidePosition at = scene->ride.PositionAt(distance);
    // The percentage is cut, not rounded, so 99.9 percent shows as 99 and the label does not claim
    // the end of a segment early.
    ui_->positionLabel->setText(
        tr("Segment %1, %2%").arg(at.segment).arg(static_cast<int>(std::floor(at.t * 100.0))));
}

void PreviewWindow::ShowPlaying(bool playing) {
    const QStyle::StandardPixmap standard = playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay;
    // The desktop theme's icon is preferred, with the style's own as the fallback where the theme
    // has none.
    ui_->playButton->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                                      : QStringLiteral("media-playback-start"),
                                              style()->standardIcon(standard)));
    ui_->playButton->setToolTip(playing ? tr("Pause the ride (Space)") : tr("Play the ride (Space)"));
    ui_->playButton->setAccessibleName(playing ? tr("Pause") : tr("Play"));
}

// Called after each change of the flags, as both the summary and the state of the reset button are
// derived from them.
void PreviewWindow::ShowTunnels() {
    const TunnelRuns counted = CountTunnelRuns(tunnelFlags_);
    QString text;
    if (counted.segments == 0) {
        text = tr("No tunnelled segments. Click a segment's centre line to tunnel it.");
    } else {
        const QString segments = counted.segments == 1 ? tr("1 segment") : tr("%1 segments").arg(counted.segments);
        const QString runs = counted.runs == 1 ? tr("1 run") : tr("%1 runs").arg(counted.runs);
        text = tr("Tunnels: %1 (%2 in %3). Click a segment's centre line to tunnel it or not.")
                   .arg(QString::fromStdString(SegmentListText(tunnelFlags_)), segments, runs);
    }
    ui_->tunnelsLabel->setText(text);
    // There is something to reset only when flags were read and the present ones differ; the first
    // test also guards the access to the optional.
    ui_->resetButton->setEnabled(flagsAsRead_ && tunnelFlags_ != *flagsAsRead_);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    emit closed();
    QWidget::closeEvent(event);
}

}  // namespace ostravel
