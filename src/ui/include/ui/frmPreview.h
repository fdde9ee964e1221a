#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewScene.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace ostravel {

class TunnelPreview;

// The ride's speeds the speed list offers, in units per second.
inline constexpr std::array<double, 5> kRideSpeeds = {2.5, 5.0, 10.0, 20.0, 40.0};
inline constexpr int kDefaultRideSpeed = 2;  // 10 units per second

// The preview window: the 3-D view of a build with "Fit", the ride's
// controls (ride, play and pause, speed, a slider over the whole lap) and a
// line on the tunnels shown. It keeps the tunnel flags of the build being
// previewed: a click on a segment's centre line toggles that segment's flag
// and says so, "Reset" returns to the flags read from the track file;
// whoever owns the build rebuilds and hands the new scene over.
class frmPreview : public QWidget {
    Q_OBJECT

public:
    explicit frmPreview(QWidget* parent = nullptr);

    // Shows a scene; the old picture stays until this call. The window's
    // tunnel flags are kept for a scene of the same track (as many segments)
    // and taken from the scene for another.
    void SetScene(std::shared_ptr<const PreviewScene> scene);
    // Replaces the tunnel flags (one per segment), for instance with those
    // read from the track file.
    void SetTunnelFlags(const std::vector<bool>& flags);
    const std::vector<bool>& TunnelFlags() const { return tunnelFlags_; }
    // The flags read from the track file, which "Reset" returns to; they
    // become the window's flags as well.
    void SetTunnelFlagsAsRead(const std::vector<bool>& flags);

    TunnelPreview* preview() const { return preview_; }

signals:
    // A click toggled a segment's flag: `tunnelled` is its new value.
    void segmentToggled(int segment, bool tunnelled);
    // "Reset" put the flags read from the track file back.
    void tunnelFlagsReset();

public slots:
    void btnFit_Click();
    void chkRide_Click(bool riding);
    void btnPlay_Click();
    void cmbSpeed_Change(int index);
    void hsRide_Change(int value);
    void pvPreview_SegmentClicked(int segment);
    void btnReset_Click();

private:
    void ShowRidePosition(double distance);
    void ShowPlaying(bool playing);
    void ShowTunnels();

    TunnelPreview* preview_ = nullptr;
    QPushButton* fitButton_ = nullptr;
    QCheckBox* rideBox_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QComboBox* speedList_ = nullptr;
    QSlider* rideSlider_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QLabel* tunnelsLabel_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    std::vector<bool> tunnelFlags_;
    std::optional<std::vector<bool>> flagsAsRead_;
    bool movingSlider_ = false;  // the slider follows the ride, not the other way
};

}  // namespace ostravel
