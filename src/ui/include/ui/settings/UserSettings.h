#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QSize>

class QSettings;

namespace ostravel {

// The choices of the tunnel settings dialog as the user last made them.
struct TunnelDialogChoices {
    std::int32_t colour = 0;  // red in bits 0-7
    int detailListPosition = 0;
    int transparency = 0;
    int dimPercent = 0;
    bool removeTunnelFlags = true;
    bool dimColours = true;
    bool placeInTrack = true;
    bool doubleSided = false;
    bool smoothWalls = false;
    double smoothAngleDegrees = 30.0;
    std::string texturePath;  // empty: no texture
    double textureScaleU = 1.0;
    double textureScaleV = 1.0;
};

// Where a window was and how large, on the screen.
struct WindowPlace {
    QPoint position;  // the frame's top left, as QWidget::move takes it
    QSize size;       // the client area
    bool maximised = false;
};

// What the desktop program keeps between runs, in the settings store it is
// given (the user's configuration file, or a file of a test's own). Without
// a store nothing is kept: every read gives its fallback and every write is
// dropped, so the windows behave as on a first run every time.
class UserSettings {
public:
    // The file dialogs whose folders are kept apart, and the recent lists.
    enum class Dialog { Shape, Track, Object, Texture };
    enum class Recent { Shapes, Tracks };
    static constexpr int kRecentLength = 8;

    explicit UserSettings(QSettings* store) : store_(store) {}

    QSettings* Store() const { return store_; }

    // The folder the dialog chose a file in last, while that folder exists;
    // fallback otherwise.
    std::string Folder(Dialog dialog, const std::string& fallback) const;
    void RememberFolderOf(Dialog dialog, const std::string& chosenPath);

    // The most recent first; paths of files that no longer exist are left
    // out.
    std::vector<std::string> RecentFiles(Recent list) const;
    // Puts path at the top of the list (once), keeping kRecentLength.
    void AddRecentFile(Recent list, const std::string& path);

    std::optional<WindowPlace> MainWindowPlace() const;
    void SetMainWindowPlace(const WindowPlace& place);
    // Where the preview window was and how large, when it was last closed.
    std::optional<WindowPlace> PreviewWindowPlace() const;
    void SetPreviewWindowPlace(const WindowPlace& place);

    std::optional<TunnelDialogChoices> TunnelChoices() const;
    void SetTunnelChoices(const TunnelDialogChoices& choices);

    // True until MarkStarted was called once in this store (always true
    // without a store).
    bool FirstStart() const;
    void MarkStarted();

private:
    std::optional<WindowPlace> Place(const QString& group) const;
    void SetPlace(const QString& group, const WindowPlace& place);

    QSettings* store_;
};

}  // namespace ostravel
