#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tunnel/AppState.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"
#include "tunnel/TunnelSettings.h"
#include "ui/DialogLayer.h"
#include "ui/UserSettings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QImage;
class QSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSettings;

namespace ostravel {

class frmPreview;
class PreviewRebuilder;

// The modal dialog in which the user chooses how the tunnel is built and
// which track modifications are made, picks the .3ds file and starts the
// build. A line above its buttons names the track and what it has to tunnel.
//
// It keeps nothing between openings itself: construct it afresh for each.
// Given a settings store, it opens with the choices of the last "Make" and
// its save dialog starts in the folder chosen last.
//
// "Make" on a track without tunnelled segments gives the notice at once,
// without asking for a file. After a build that failed, the dialog stays
// open with the user's choices, over the track as it was read, so that the
// build can be tried again; after a good build one message says what was
// written, and the dialog closes.
//
// Right of the original controls, the frame "Walls and Texture": smooth
// shading of the walls up to an angle, and a texture picture with the
// metres of wall one repeat of it covers around the cross-section (U) and
// along the track (V). The same picture goes on the inner and the outer
// wall.
//
// "Preview..." opens the preview window beside the dialog, with the mesh
// built in memory from the controls as they stand; while it is open, a
// change of the detail, the colour, the transparency, double-sided faces,
// the smoothing or the texture rebuilds it in the background. Clicking a segment's centre line there
// tunnels it or not for this build: the track line counts what will be
// built, and "Make" builds and writes the track with those flags. The track
// in memory keeps the flags it was read with until "Make" succeeds.
class frmTunnelSettings : public QDialog {
    Q_OBJECT

public:
    frmTunnelSettings(AppState& state, DialogLayer& dialogs, const std::string& programFolder, QWidget* owner,
                      QSettings* settings = nullptr);

    // The text of the track line, for the track's own flags or for the
    // flags of this build.
    static std::string TrackLine(const AppState& state);
    static std::string TrackLine(const AppState& state, const SegmentSelection& tunnelFlags);
    // The message after a good build.
    static std::string BuiltMessage(const BuildReport& report);

    // The settings a build would get from the controls as they stand.
    TunnelSettings SettingsFromControls(const std::string& outputPath) const;

    // The colour of the swatch (red in bits 0-7).
    std::int32_t TunnelColour() const;
    // The texture picture chosen (empty: none).
    const std::string& TexturePath() const { return texturePath_; }

    // What the last "Make" handed to the build and what the build reported
    // (empty until a build ran).
    const std::optional<TunnelSettings>& LastBuildSettings() const { return lastSettings_; }
    const std::optional<BuildReport>& LastBuildReport() const { return lastReport_; }

    // The folder the .3ds save dialog starts in.
    std::string ObjectsFolder() const;

    // The segments this build tunnels: those the track was read with until
    // the preview changes them.
    const SegmentSelection& TunnelFlags() const { return tunnelFlags_; }
    // The preview window, once "Preview..." opened it.
    frmPreview* PreviewWindow() const { return previewWindow_; }
    PreviewRebuilder& Rebuilder() { return *rebuilder_; }

public slots:
    void btnStart_Click();
    void btnCancel_Click();
    void lblTColor_Click();
    void hsTrans_Change(int value);
    void hsTrans_Scroll(int position);
    void hsDimPercent_Change(int value);
    void hsDimPercent_Scroll(int position);
    void btnPreview_Click();
    void btnTexture_Click();
    void btnNoTexture_Click();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void FitFont();
    void CentreOnOwner();
    void SetTunnelColour(std::int32_t colour);
    void SetTexture(const std::string& path, const QImage& picture);
    void ApplyChoices(const TunnelDialogChoices& choices);
    TunnelDialogChoices Choices() const;
    void ShowTrackLine();
    void ShowFocusOnSwatch(bool focused);
    void PlacePreviewBeside();
    void RebuildPreview();
    void PreviewFlagsChanged();

    AppState& state_;
    DialogLayer& dialogs_;
    std::string programFolder_;
    UserSettings settings_;
    std::optional<TunnelSettings> lastSettings_;
    std::optional<BuildReport> lastReport_;
    SegmentSelection flagsAsRead_;
    SegmentSelection tunnelFlags_;
    frmPreview* previewWindow_ = nullptr;
    PreviewRebuilder* rebuilder_ = nullptr;
    // What every preview build shares: the shape and the traced track,
    // which stay as they are while the dialog is open.
    std::shared_ptr<const TunnelShape> previewShape_;
    std::shared_ptr<const std::vector<SegmentPath>> previewPaths_;

    QGroupBox* tunnelSettingsFrame_ = nullptr;
    QGroupBox* colourFrame_ = nullptr;
    QLabel* colourSwatch_ = nullptr;
    QGroupBox* detailFrame_ = nullptr;
    QComboBox* detailList_ = nullptr;
    QGroupBox* transparencyFrame_ = nullptr;
    QScrollBar* transparencyBar_ = nullptr;
    QLabel* transparencyLabel_ = nullptr;
    QCheckBox* doubleSidedBox_ = nullptr;
    QLabel* doubleSidedWarning_ = nullptr;
    QGroupBox* modificationsFrame_ = nullptr;
    QCheckBox* removeFlagsBox_ = nullptr;
    QCheckBox* dimColoursBox_ = nullptr;
    QScrollBar* dimBar_ = nullptr;
    QLabel* dimLabel_ = nullptr;
    QCheckBox* placeInTrackBox_ = nullptr;
    QLabel* backUpNote_ = nullptr;
    QLabel* trackLine_ = nullptr;
    QPushButton* makeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;

    std::string texturePath_;
    QGroupBox* wallsFrame_ = nullptr;
    QCheckBox* smoothWallsBox_ = nullptr;
    QLabel* smoothAngleLabel_ = nullptr;
    QSpinBox* smoothAngleBox_ = nullptr;
    QLabel* textureSwatch_ = nullptr;
    QPushButton* textureButton_ = nullptr;
    QPushButton* noTextureButton_ = nullptr;
    QLabel* textureName_ = nullptr;
    QLabel* scaleULabel_ = nullptr;
    QDoubleSpinBox* scaleUBox_ = nullptr;
    QLabel* scaleVLabel_ = nullptr;
    QDoubleSpinBox* scaleVBox_ = nullptr;
};

}  // namespace ostravel
