// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QUndoStack>

#include "editor/ShapeViewOps.h"
#include "ui/main/AppState.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/settings/UserSettings.h"

class QLabel;
class QMenu;
class QSettings;

namespace ostravel {

class MainActions;
class MouseReadOut;
class ShapeEditorWidget;
class SnapIntervalBox;

// The program's main window: the menu bar and the toolbar of every command
// (shape files, the track command, display toggles, pre-shapes, edits, undo,
// zoom and snapping), the mouse read-out, the shape editor below them and a
// status bar naming the shape's file and counting its nodes.
//
// Every change of the shape is one step of an undo history; the window asks
// before a changed drawing is replaced or closed. A new drawing (New, a
// pre-shape) is "Untitled" and unchanged; Save writes in place once the shape
// has a file, Save As always asks for one.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // programFolder: the folder the program was started from; the file
    // dialogs start in its "tracks" and "elements" folders. settings: where
    // folders, recent files, the window's place and the settings dialog's
    // choices are kept between runs (nullptr: nothing is kept).
    MainWindow(AppState& state, DialogLayer& dialogs, std::string programFolder, QSettings* settings = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The question asked before a changed drawing is replaced.
    static QString SaveChangesText();
    static QString SaveChangesTitle();
    // The status bar's hint on the first start.
    static QString FirstStartHint();

    // Whether the shape differs, bit for bit, from the one last saved or
    // opened (from the Box at start, from the new drawing after New or a
    // pre-shape).
    bool HasUnsavedChanges() const;
    QUndoStack& UndoStack() { return undoStack_; }
    // The file the shape was last saved to or opened from; empty while it is
    // "Untitled".
    const std::string& ShapePath() const { return shapePath_; }

    // Puts the window where it was at the end of the last run, or in the
    // centre of the screen, and keeps it within the screen's available area.
    void PlaceOnScreen();
    // The session is ending: the window closes without asking about changes.
    void EndSession() { endingSession_ = true; }
    // Where Help's user guide is (docs/user-guide.md as installed).
    void SetUserGuidePath(std::string path) { userGuidePath_ = std::move(path); }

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

    ShapeEditorWidget* Editor() const { return editor_; }
    SnapIntervalBox* SnapBox() const { return snapBox_; }
    const MainActions& Actions() const { return *actions_; }

    // The editor's mouse, in picture pixels, as its signals deliver it.
    void PressOnEditor(int button, Qt::KeyboardModifiers modifiers, float x, float y);
    void MoveOnEditor(int buttons, Qt::KeyboardModifiers modifiers, float x, float y);
    void ReleaseOnEditor(int button, float x, float y);
    void TurnWheelOnEditor(int angleDelta, float x, float y);

public slots:
    // File
    void NewShape();
    void OpenShape();
    // Returns whether the shape was written.
    bool SaveShape();
    bool SaveShapeAs();
    void MakeObjectForTrack();
    // Edit
    void LoadPreShape(int kind);
    void InsertNode();
    void DeleteNode();
    void MirrorShape();
    void FlipShape();
    void Undo();
    void Redo();
    void Deselect();
    // View
    void ZoomIn();
    void ZoomOut();
    void ShowAll();
    void ResetView();
    // Help
    void ShowUserGuide();
    void ShowAbout();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The file dialogs' filters and the title of an error, in the user's language.
    static std::string ShapeFilter();
    static std::string TrackFilter();
    static std::string ErrorTitle();
    void ConnectActions();
    void FillRecentMenu(QMenu* menu, UserSettings::Recent list);
    void OpenDropped(const QString& path);
    // Runs change, which edits the shape and the selection, and records what
    // it did as one step of the history (none when nothing changed).
    void EditShape(const QString& what, const std::function<void()>& change, int gesture = 0);
    // A command that changed the shape or the view is done: redrawn, and the
    // keyboard back with the editor.
    void Done();
    void FocusEditor();
    void RefreshView();  // ClampPan, UpdateOrigin, DrawShape
    // A drawing of its own starts at the history's present step: opened
    // from the file at path, or new ("Untitled", path empty), unchanged.
    void StartDocument(const std::string& path);
    // The shape as it stands is what the file at path holds.
    void MarkSaved(const std::string& path);
    // The drawing the history's present step belongs to becomes the
    // window's: its file and what it was saved or opened as.
    void FollowHistory();
    // Saves the shape as path; askToReplace: asks before an existing shape
    // is replaced (Save As).
    bool WriteShapeTo(const std::string& path, bool askToReplace);
    void ShowStatus();
    void ShowSelection();

    AppState& state_;
    DialogLayer& dialogs_;
    std::string programFolder_;
    std::string userGuidePath_;
    UserSettings settings_;

    QUndoStack undoStack_;
    // Each drawing the history holds, by the step it starts at: the file it
    // was saved to or opened from, and the shape as saved or opened.
    struct Document {
        std::string path;
        TunnelShape clean;
    };
    std::map<int, Document> documents_;
    TunnelShape cleanShape_;  // the present drawing's, as last saved or opened
    std::string shapePath_;   // the present drawing's file
    int gesture_ = 0;         // the current press of the mouse button
    int wheelRemainder_ = 0;  // wheel turns below one step, in eighths of a degree
    bool endingSession_ = false;

    std::unique_ptr<MainActions> actions_;
    ShapeEditorWidget* editor_ = nullptr;
    SnapIntervalBox* snapBox_ = nullptr;
    MouseReadOut* readOut_ = nullptr;
    QLabel* fileStatus_ = nullptr;
    QLabel* nodeCountStatus_ = nullptr;
};

}  // namespace ostravel
