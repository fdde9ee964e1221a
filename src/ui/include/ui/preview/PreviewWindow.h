// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "preview/PreviewScene.h"
#include "ui/settings/UserSettings.h"

namespace Ui {
class PreviewWindow;
}

class QAction;

namespace ostravel {

class PreviewGlWidget;

// The ride's speeds the speed list offers, in units per second.
inline constexpr std::array<double, 5> kRideSpeeds = {2.5, 5.0, 10.0, 20.0, 40.0};
inline constexpr int kDefaultRideSpeed = 2;  // 10 units per second

// The preview window: the 3-D view of a build with "Fit", the ride's
// controls (ride, play and pause, speed, a slider over the whole lap) and a
// line on the tunnels shown. It keeps the tunnel flags of the build being
// previewed: a click on a segment's centre line toggles that segment's flag
// and says so, "Reset" returns to the flags read from the track file;
// whoever owns the build rebuilds and hands the new scene over.
//
// Given a parent (the settings dialog) it is a window of that parent's,
// kept above it. Space plays and pauses, F fits and R rides whenever the
// window is active, whichever of its controls has the focus.
class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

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

    // Places the window beside the dialog on the dialog's screen, as
    // PlacePreview decides (the dialog moves when it must), or where it was
    // last when that is still clear of the dialog.
    void PlaceBeside(QWidget& dialog, const std::optional<WindowPlace>& remembered);
    // Where the window is now and how large.
    WindowPlace Place() const;

    PreviewGlWidget* View() const;

    // A click on the segment's centre line.
    void ToggleSegment(int segment);

signals:
    // A click toggled a segment's flag: `tunnelled` is its new value.
    void segmentToggled(int segment, bool tunnelled);
    // "Reset" put the flags read from the track file back.
    void tunnelFlagsReset();
    // The window was closed.
    void closed();

public slots:
    void Fit();
    void SetRiding(bool riding);
    void PlayOrPause();
    void ResetTunnels();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ChooseSpeed(int index);
    void MoveRide(int value);
    void ShowRidePosition(double distance);
    void ShowPlaying(bool playing);
    void ShowTunnels();

    std::unique_ptr<Ui::PreviewWindow> ui_;
    QAction* playAction_ = nullptr;
    std::vector<bool> tunnelFlags_;
    std::optional<std::vector<bool>> flagsAsRead_;
    bool movingSlider_ = false;  // the slider follows the ride, not the other way
};

}  // namespace ostravel
