// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"
#include "tunnel/TunnelSettings.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/settings/DesktopBuild.h"
#include "ui/settings/UserSettings.h"

class QSettings;

namespace Ui {
class TunnelSettingsDialog;
}

namespace ostravel {

class PreviewWindow;
class PreviewRebuilder;
class WallsAndTexturePanel;

// The modal dialog in which the user chooses how the tunnel is built and
// which track modifications are made, picks the .3ds file and starts the
// build. A line beside its buttons names the track and what it has to
// tunnel.
//
// It keeps nothing between openings itself: construct it afresh for each.
// Given a settings store, it opens with the choices of the last "Make" and
// its save dialog starts in the folder chosen last.
//
// "Make" on a track without tunnelled segments gives the notice at once,
// without asking for a file. Otherwise it asks for the .3ds (its file type
// may add another format beside it), refuses names Windows cannot hold,
// textures that are no pictures and any file of another kind where the
// build would write, asks once before files of their own kind are replaced,
// and runs the build on a worker thread (BackgroundMake) with its progress
// and a Cancel that leaves every file as it was. After a build that failed
// or was cancelled, the dialog stays open with the user's choices, over the
// track as it was read, so that the build can be tried again; after a good
// build one message says what was written, and the dialog closes. Closing
// the dialog while a build runs cancels it; the dialog goes once it ended.
//
// "Preview..." opens the preview window, owned by the dialog and beside it,
// with the mesh built in memory from the controls as they stand; while it is
// open, a change of the detail, the colour, the transparency, double-sided
// faces, the smoothing or the texture rebuilds it in the background.
// Clicking a segment's centre line there tunnels it or not for this build:
// the track line counts what will be built, and "Make" builds and writes the
// track with those flags. The track in memory keeps the flags it was read
// with until "Make" succeeds.
class TunnelSettingsDialog : public QDialog {
    Q_OBJECT

public:
    TunnelSettingsDialog(AppState& state, DialogLayer& dialogs, const std::string& programFolder, QWidget* owner,
                         QSettings* settings = nullptr);
    ~TunnelSettingsDialog() override;

    // The settings a build would get from the controls as they stand.
    TunnelSettings SettingsFromControls(const std::string& outputPath) const;

    // The colour of the swatch (red in bits 0-7).
    std::int32_t TunnelColour() const;
    // The texture picture chosen (empty: none).
    const std::string& TexturePath() const;

    // What the last "Make" handed to the build and what the build reported
    // (empty until a build ran).
    const std::optional<TunnelSettings>& LastBuildSettings() const { return lastSettings_; }
    const std::optional<BuildReport>& LastBuildReport() const { return lastReport_; }

    // The folder the .3ds save dialog starts in.
    std::string ObjectsFolder() const;

    // The file the editor's shape was opened from or saved to ("" for none):
    // the build never writes over it.
    void SetShapeFile(std::string path) { shapeFile_ = std::move(path); }
    // For tests: the faults the build's writes meet (called on the build's
    // thread) and how long a build runs before its progress shows.
    void SetBuildSeams(FileFaults* faults, std::chrono::milliseconds progressDelay);
    // Whether a build is running (Make is waiting for it).
    bool Building() const { return builds_.Running(); }

    // The segments this build tunnels: those the track was read with until
    // the preview changes them.
    const SegmentSelection& TunnelFlags() const { return tunnelFlags_; }
    // The preview window, once "Preview..." opened it.
    PreviewWindow* Preview() const { return previewWindow_; }
    PreviewRebuilder& Rebuilder() { return *rebuilder_; }

public slots:
    void Make();
    void ChooseColour();
    void OpenPreview();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetTunnelColour(std::int32_t colour);
    void ApplyChoices(const TunnelDialogChoices& choices);
    TunnelDialogChoices Choices() const;
    void ShowTrackLine();
    void CentreOnOwner();
    void RebuildPreview();
    void PreviewFlagsChanged();

    // The request a Make with these choices and this .3ds sends.
    MakeRequest RequestFor(const std::string& outputPath, int filterIndex) const;

    AppState& state_;
    DialogLayer& dialogs_;
    std::string programFolder_;
    std::string shapeFile_;
    BackgroundMake builds_;
    FileFaults* faults_ = nullptr;
    int closeWhenBuilt_ = -1;  // done() while building: the result to close with
    UserSettings settings_;
    std::unique_ptr<Ui::TunnelSettingsDialog> ui_;
    WallsAndTexturePanel* walls_ = nullptr;
    std::optional<TunnelSettings> lastSettings_;
    std::optional<BuildReport> lastReport_;
    SegmentSelection flagsAsRead_;
    SegmentSelection tunnelFlags_;
    PreviewWindow* previewWindow_ = nullptr;
    PreviewRebuilder* rebuilder_ = nullptr;
    // What every preview build shares: the shape and the traced track,
    // which stay as they are while the dialog is open.
    std::shared_ptr<const TunnelShape> previewShape_;
    std::shared_ptr<const std::vector<SegmentPath>> previewPaths_;
};

}  // namespace ostravel
