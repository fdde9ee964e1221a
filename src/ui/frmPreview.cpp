/*
 * Builds the preview window around a TunnelPreview and keeps its controls in step with it. User
 * actions reach the view as calls such as SetRiding and SetRideDistance, and the view's signals
 * come back to refresh the slider, the Ride box and the play button. movingSlider_ marks slider
 * moves made by the code, so that they are not taken for the user's. The window holds its own
 * tunnel flags: a click toggles one, Reset restores those read from the file, and both are
 * announced by a signal so that the owner can hand over a new scene.
 */
#include "ui/frmPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "tunnel/TunnelSelection.h"
#include "ui/TunnelPreview.h"

namespace ostravel {

namespace {

// A lap of 123.4 units gives the slider a range of 0 to 1234, and slider value 57 stands for a
// distance of 5.7.
constexpr int kSliderStepsPerUnit = 10;  // the slider moves in tenths of a unit

}  // namespace

frmPreview::frmPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmPreview");
    setWindowTitle("Tunnel Preview");
    resize(960, 640);

    preview_ = new TunnelPreview(this);
    preview_->setObjectName("pvPreview");

    fitButton_ = new QPushButton("Fit", this);
    fitButton_->setObjectName("btnFit");
    fitButton_->setToolTip("Show the whole track (F)");

    rideBox_ = new QCheckBox("Ride", this);
    rideBox_->setObjectName("chkRide");
    rideBox_->setToolTip("Ride along the track (R)");

    playButton_ = new QToolButton(this);
    playButton_->setObjectName("btnPlay");
    playButton_->setAutoRaise(true);

    speedList_ = new QComboBox(this);
    speedList_->setObjectName("cmbSpeed");
    speedList_->setToolTip("Ride speed");
    for (double speed : kRideSpeeds) speedList_->addItem(QString("%1 units/s").arg(speed));
    // Set before the signal is connected, so the view hears of the default speed only through the
    // cmbSpeed_Change call at the end of the constructor.
    speedList_->setCurrentIndex(kDefaultRideSpeed);

    rideSlider_ = new QSlider(Qt::Horizontal, this);
    rideSlider_->setObjectName("hsRide");
    rideSlider_->setToolTip(
        "Where the ride is on the track (Left and Right step, Page Up and Page Down go by segments)");
    rideSlider_->setRange(0, 0);

    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName("lblRidePosition");
    // Room for four digits and 100% is reserved, so the slider beside it keeps its width while the
    // numbers change.
    positionLabel_->setMinimumWidth(positionLabel_->fontMetrics().horizontalAdvance("Segment 0000, 100%  "));

    tunnelsLabel_ = new QLabel(this);
    tunnelsLabel_->setObjectName("lblTunnels");

    resetButton_ = new QPushButton("Reset", this);
    resetButton_->setObjectName("btnReset");
    resetButton_->setToolTip("Tunnel the segments the track file flags");
    resetButton_->setVisible(false);  // until there are flags read from a file to return to

    auto* controls = new QHBoxLayout;
    controls->addWidget(fitButton_);
    controls->addSpacing(8);
    controls->addWidget(rideBox_);
    controls->addWidget(playButton_);
    controls->addWidget(speedList_);
    controls->addWidget(rideSlider_, 1);
    controls->addWidget(positionLabel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(preview_, 1);
    layout->addLayout(controls);
    auto* tunnels = new QHBoxLayout;
    tunnels->addWidget(tunnelsLabel_, 1);
    tunnels->addWidget(resetButton_);
    layout->addLayout(tunnels);

    connect(fitButton_, &QPushButton::clicked, this, &frmPreview::btnFit_Click);
    // clicked fires for the user's clicks but not for setChecked, so the box can follow
    // ridingChanged below without calling SetRiding again.
    connect(rideBox_, &QCheckBox::clicked, this, &frmPreview::chkRide_Click);
    connect(playButton_, &QToolButton::clicked, this, &frmPreview::btnPlay_Click);
    connect(speedList_, &QComboBox::currentIndexChanged, this, &frmPreview::cmbSpeed_Change);
    connect(rideSlider_, &QSlider::valueChanged, this, &frmPreview::hsRide_Change);
    connect(preview_, &TunnelPreview::segmentClicked, this, &frmPreview::pvPreview_SegmentClicked);
    connect(resetButton_, &QPushButton::clicked, this, &frmPreview::btnReset_Click);
    connect(preview_, &TunnelPreview::rideMoved, this, &frmPreview::ShowRidePosition);
    connect(preview_, &TunnelPreview::ridingChanged, rideBox_, &QCheckBox::setChecked);
    connect(preview_, &TunnelPreview::playingChanged, this, &frmPreview::ShowPlaying);

    cmbSpeed_Change(speedList_->currentIndex());
    ShowPlaying(false);
    ShowRidePosition(0.0);
    ShowTunnels();
    preview_->setFocus();
}

void frmPreview::SetScene(std::shared_ptr<const PreviewScene> scene) {
    // Worked out before the view gets the new scene, because the kept flags count only if a scene
    // was shown before: the first one brings its own flags even when the sizes match.
    const bool sameTrack = scene && scene->tunnel.size() == tunnelFlags_.size() && preview_->Scene();
    if (scene) {
        // A smaller range can clamp the slider's value and fire valueChanged; without the guard
        // hsRide_Change would take that for a drag and start the ride.
        movingSlider_ = true;
        rideSlider_->setRange(0, static_cast<int>(std::lround(scene->ride.Length() * kSliderStepsPerUnit)));
        movingSlider_ = false;
    }
    preview_->SetScene(scene);
    if (scene && !sameTrack) tunnelFlags_ = scene->tunnel;
    // Sent after every SetScene, a null one included, so that the view shows the window's flags
    // rather than those the scene was built with.
    preview_->SetTunnelFlags(tunnelFlags_);
    ShowRidePosition(preview_->RideDistance());
    ShowTunnels();
}

void frmPreview::SetTunnelFlags(const std::vector<bool>& flags) {
    tunnelFlags_ = flags;
    preview_->SetTunnelFlags(tunnelFlags_);
    ShowTunnels();
}

void frmPreview::SetTunnelFlagsAsRead(const std::vector<bool>& flags) {
    flagsAsRead_ = flags;
    resetButton_->setVisible(true);
    SetTunnelFlags(flags);
}

void frmPreview::btnReset_Click() {
    if (!flagsAsRead_) return;
    SetTunnelFlags(*flagsAsRead_);
    emit tunnelFlagsReset();
}

void frmPreview::btnFit_Click() { preview_->Fit(); }

void frmPreview::chkRide_Click(bool riding) { preview_->SetRiding(riding); }

void frmPreview::btnPlay_Click() { preview_->SetPlaying(!preview_->Playing()); }

void frmPreview::cmbSpeed_Change(int index) {
    if (index >= 0 && index < static_cast<int>(kRideSpeeds.size()))
        preview_->SetRideSpeed(kRideSpeeds[static_cast<std::size_t>(index)]);
}

void frmPreview::hsRide_Change(int value) {
    if (movingSlider_) return;
    // Moving the slider turns the ride on by itself, so the Ride box need not be ticked first.
    preview_->SetRiding(true);
    preview_->SetRideDistance(static_cast<double>(value) / kSliderStepsPerUnit);
}

void frmPreview::pvPreview_SegmentClicked(int segment) {
    if (segment < 0) return;
    const auto index = static_cast<std::size_t>(segment);
    // Flags past the end count as off: with 3 flags, a click on segment 5 grows the list to 6 and
    // turns the last one on.
    if (index >= tunnelFlags_.size()) tunnelFlags_.resize(index + 1);
    const bool tunnelled = !tunnelFlags_[index];
    tunnelFlags_[index] = tunnelled;
    preview_->SetTunnelFlags(tunnelFlags_);
    ShowTunnels();
    emit segmentToggled(segment, tunnelled);
}

void frmPreview::ShowRidePosition(double distance) {
    // The slider holds tenths only, so feeding its value back would move the ride: a distance of
    // 12.34 sets 123, which would return as 12.3.
    movingSlider_ = true;
    rideSlider_->setValue(static_cast<int>(std::lround(distance * kSliderStepsPerUnit)));
    movingSlider_ = false;
    const std::shared_ptr<const PreviewScene>& scene = preview_->Scene();
    if (!scene || scene->ride.Empty()) {
        positionLabel_->setText("No track");
        return;
    }
    const RidePosition at = scene->ride.PositionAt(distance);
    // Rounded down, so t = 0.999 reads 99% and 100% appears only once t reaches 1.
    positionLabel_->setText(QString("Segment %1, %2%").arg(at.segment).arg(static_cast<int>(std::floor(at.t * 100.0))));
}

void frmPreview::ShowPlaying(bool playing) {
    const QStyle::StandardPixmap standard = playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay;
    playButton_->setIcon(QIcon::fromTheme(playing ? "media-playback-pause" : "media-playback-start",
                                          style()->standardIcon(standard)));
    playButton_->setToolTip(playing ? "Pause the ride (Space)" : "Play the ride (Space)");
}

void frmPreview::ShowTunnels() {
    // Singular and plural follow each count on its own: 3 segments and 1 run read "3 segments in 1
    // run".
    const TunnelRuns counted = CountTunnelRuns(tunnelFlags_);
    QString text;
    if (counted.segments == 0)
        text = "No tunnelled segments. Click a segment's centre line to tunnel it.";
    else
        text = QString("Tunnels: %1 (%2 segment%3 in %4 run%5). Click a segment's centre line to tunnel it or not.")
                   .arg(QString::fromStdString(SegmentListText(tunnelFlags_)))
                   .arg(counted.segments)
                   .arg(counted.segments == 1 ? "" : "s")
                   .arg(counted.runs)
                   .arg(counted.runs == 1 ? "" : "s");
    tunnelsLabel_->setText(text);
    // Stays disabled while there are no flags read from a file or the present ones equal them.
    resetButton_->setEnabled(flagsAsRead_ && tunnelFlags_ != *flagsAsRead_);
}

}  // namespace ostravel
