#pragma once

#include <array>
#include <string>

#include <QUndoStack>
#include <QWidget>

#include "shape/ShapeViewOps.h"
#include "tunnel/AppState.h"
#include "ui/DialogLayer.h"
#include "ui/ShapePicture.h"
#include "ui/UserSettings.h"

class QLabel;
class QLineEdit;
class QMenu;
class QSettings;
class QStatusBar;
class QToolButton;

namespace ostravel {

// The program's main window: the toolbar of shape, track, display, pre-shape,
// edit, undo, zoom and snap commands, the mouse read-out, the shape editor
// picture below them and a status bar at the bottom.
//
// Every change of the shape is one step of an undo history; the window asks
// before a changed drawing is replaced or closed.
class frmMain : public QWidget {
    Q_OBJECT

public:
    // programFolder: the folder the program was started from; the file
    // dialogs start in its "tracks" and "elements" folders. settings: where
    // folders, recent files, the window's place and the settings dialog's
    // choices are kept between runs (nullptr: nothing is kept).
    frmMain(AppState& state, DialogLayer& dialogs, std::string programFolder, QSettings* settings = nullptr,
            QWidget* parent = nullptr);
    ~frmMain() override;

    // The height of the status bar below the picture, in pixels.
    static constexpr int kStatusBarHeight = 20;
    // The text of the question asked before a changed drawing is replaced.
    static constexpr const char* kSaveChangesText = "Save changes to the tunnel shape?";
    static constexpr const char* kSaveChangesTitle = "Unsaved Changes";
    // The status bar's hint on the first start.
    static constexpr const char* kFirstStartHint =
        "Click to add a node; drag a point to move it; right-drag to pan";

    // Whether the shape differs, bit for bit, from the one last saved or
    // opened (from the Box at start).
    bool HasUnsavedChanges() const;
    QUndoStack& UndoStack() { return undoStack_; }

    // Puts the window where it was at the end of the last run, or in the
    // centre of the screen, and keeps it within the screen's available area.
    void PlaceOnScreen();
    // The session is ending: the window closes without asking about changes.
    void EndSession() { endingSession_ = true; }

    // Asks before a changed drawing is replaced: true when it may go (it was
    // unchanged, saved, or the user chose to discard it).
    bool MayReplaceDrawing();
    // Reads the shape file at path as Open does once a file was chosen.
    void OpenShapeFile(const std::string& path);
    // The track command from the point a track file was chosen on.
    void BuildFromTrack(const std::string& path);

    // programFolder + name, with a "/" between them unless the folder ends so.
    std::string ProgramFolderPlus(const std::string& name) const;

    // The inputs of the editor as the controls stand now.
    EditorInputs CurrentEditorInputs() const;
    // Redraws the editor picture from the state.
    void DrawShape();

    ShapePicture* picture() const { return picture_; }

    // The btnShapeTools command a shortcut key runs (I, Delete, + and =, -
    // and _, the keypad's /, M, F), or -1 for any other key.
    static int ShortcutCommand(int key, Qt::KeyboardModifiers modifiers);
    // Whether the snap box accepts the typed character code when its text
    // has textLength characters before the character is applied.
    static bool SnapBoxAccepts(int characterCode, int textLength);

public slots:
    void Form_Load();
    void Form_Resize();
    // key: a Qt::Key; shift: the modifiers held.
    void Form_KeyDown(int key, Qt::KeyboardModifiers shift);
    void btnShapeTools_Click(int index);
    void btnPreShapes_Click(int index);
    void chkShowNodes_Click(int index);
    void btnToolBar_Click(int index);
    void pbShape_MouseDown(int button, int buttons, Qt::KeyboardModifiers shift, float x, float y);
    void pbShape_MouseMove(int buttons, Qt::KeyboardModifiers shift, float x, float y);
    void pbShape_MouseUp(int button, int buttons, Qt::KeyboardModifiers shift, float x, float y);
    void txtSnap_GotFocus();
    // Returns whether the character is kept.
    bool txtSnap_KeyPress(int characterCode);

    void Undo();
    void Redo();
    // Escape in the picture: no node selected.
    void Deselect();
    void pbShape_Wheel(int angleDelta, float x, float y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void BuildStatusBar();
    void BuildShortcuts();
    QMenu* RecentMenu(QToolButton* button, UserSettings::Recent list);
    QToolButton* MakeToolButton(const char* name, int leftTwips, const char* tooltip, const QIcon& icon,
                                bool checkable);
    void OpenShape();
    // Returns whether the shape was written.
    bool SaveShape();
    void TrackCommand();
    void FocusEditor();
    void RefreshView();  // ClampPan, UpdateOrigin, DrawShape
    void PreviewKey(QKeyEvent* event);
    // Runs change, which edits the shape and the selection, and records what
    // it did as one step of the history (none when nothing changed).
    template <typename Change>
    void EditShape(const char* what, Change&& change, int gesture = 0);
    // The shape as it stands is what the file at path holds.
    void MarkClean(const std::string& path);
    void ShowStatus();
    void OpenDropped(const QString& path);

    AppState& state_;
    DialogLayer& dialogs_;
    std::string programFolder_;
    UserSettings settings_;

    QUndoStack undoStack_;
    TunnelShape cleanShape_;  // as last saved or opened
    std::string shapePath_;   // the file it was saved to or opened from
    int gesture_ = 0;         // the current press of the mouse button
    int wheelRemainder_ = 0;  // wheel turns below one step, in eighths of a degree
    bool endingSession_ = false;

    ShapePicture* picture_ = nullptr;
    std::array<QToolButton*, 10> shapeToolButtons_{};
    std::array<QToolButton*, 1> toolBarButtons_{};
    std::array<QToolButton*, 2> showNodesToggles_{};
    std::array<QToolButton*, 2> preShapeButtons_{};
    QToolButton* snapToggle_ = nullptr;
    QLineEdit* snapIntervalBox_ = nullptr;
    QLabel* readOutFrame_ = nullptr;
    std::array<QLabel*, 2> readOutCaptions_{};  // "X=" and "Y="
    std::array<QLabel*, 2> mouseReadOut_{};
    QToolButton* undoButton_ = nullptr;
    QToolButton* redoButton_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* shapeFileStatus_ = nullptr;
    QLabel* nodeCountStatus_ = nullptr;
};

}  // namespace ostravel
