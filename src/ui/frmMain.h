#pragma once

#include <array>
#include <string>

#include <QWidget>

#include "shape/ShapeViewOps.h"
#include "tunnel/AppState.h"
#include "ui/DialogLayer.h"
#include "ui/ShapePicture.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace ostravel {

// The program's main window: the toolbar of shape, track, display, pre-shape,
// edit, zoom and snap commands, the mouse read-out, and the shape editor
// picture below them.
class frmMain : public QWidget {
    Q_OBJECT

public:
    // programFolder: the folder the program was started from; the file
    // dialogs start in its "tracks" and "elements" folders.
    frmMain(AppState& state, DialogLayer& dialogs, std::string programFolder, QWidget* parent = nullptr);
    ~frmMain() override;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QToolButton* MakeToolButton(const char* name, int leftTwips, const char* tooltip, const QIcon& icon,
                                bool checkable);
    void OpenShape();
    void SaveShape();
    void TrackCommand();
    void FocusEditor();
    void RefreshView();  // ClampPan, UpdateOrigin, DrawShape
    void PreviewKey(QKeyEvent* event);

    AppState& state_;
    DialogLayer& dialogs_;
    std::string programFolder_;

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
};

}  // namespace ostravel
