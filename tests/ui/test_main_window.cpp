// The main window: its commands as actions in the menus and the toolbar,
// start-up, the shortcut keys, the snap box, the edit and file commands, the
// view, Help, and the layout on resizing.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

#include "shape/RingEdit.h"
#include "shape/ShapeFile.h"
#include "editor/ShapeViewOps.h"
#include "support/ScriptedDialogLayer.h"
#include "support/ShapeViewTestUtil.h"
#include "ui/main/AppState.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ShapeEditorWidget.h"
#include "ui/main/SnapIntervalBox.h"
#include "ui/main/WindowPlacement.h"

using namespace ostravel;

namespace {

using Kind = ScriptedDialogLayer::Kind;
using Icon = DialogLayer::MessageIcon;

// A shown, active main window over fresh state, in a temporary program folder.
struct Fixture {
    // Tests write to state directly and the window sees it, as both use the same object. The
    // window is declared last and so destroyed first, before the state and the dialogs that it
    // works on.
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    std::unique_ptr<MainWindow> window;

    Fixture() {
        window = std::make_unique<MainWindow>(state, dialogs, folder.path().toStdString());
        window->show();
        window->activateWindow();
    }
    // Waiting matters for tests about focus and keys: QApplication::focusWidget() gives no widget
    // of this window until the window is active. Tests that just read properties, such as
    // toolbar() and menus(), do without it.
    bool Ready() { return QTest::qWaitForWindowActive(window.get()); }

    template <typename T>
    T* Find(const char* name) const {
        // Finds by type and object name together and gives null when either does not fit, so the
        // object names are part of what these tests rely on.
        return window->findChild<T*>(name);
    }
    QAction* Action(const char* name) const { return Find<QAction>(name); }
    QWidget* Picture() const { return Find<QWidget>("shapeEditor"); }
    QLineEdit* SnapBox() const { return Find<QLineEdit>("snapIntervalBox"); }
    // A std::string, which is what the dialog layer and the shape file functions take. The file
    // need not exist.
    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
    QString Status() const { return Find<QLabel>("fileStatus")->text(); }
};

// Replaces a file that is already there and closes it on return, so that the window can read it at
// once. A failed open is recorded, but it ends this helper and not the calling test.
void WriteFile(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Slots ending in _data fill the table for the slot named without it, which then runs once for
    // each row.
    void toolbar_data();
    void toolbar();
    void toolbarKeepsTheOriginalOrder();
    void menus_data();
    void menus();
    void startUp();
    void keys_data();
    void keys();
    void snapBoxKeysLeaveTheShape_data();
    void snapBoxKeysLeaveTheShape();
    void keysReachTheFocusedControl();
    void escapeInTheSnapBoxRestoresIt();
    void snapBox_data();
    void snapBox();
    void insertAndDelete();
    void otherCommands();
    void newDrawingsAreUntitledAndUnchanged();
    void openShape();
    void readErrorsSayWhatIsWrong_data();
    void readErrorsSayWhatIsWrong();
    void saveWritesInPlaceOnceTheShapeHasAFile();
    void aFailedSaveIsReported();
    void resizing();
    void showAllAndResetView();
    void escapeAndCtrlClickDeselect();
    void wheelZoomsAboutTheCursor();
    void standardShortcuts();
    void editorTellsItsSelection();
    void recentFilesShowTheirFolders();
    void helpAndAbout();
    void droppedTrackStartsTheTrackCommand();
    void fitOnScreen_data();
    void fitOnScreen();
};

void TestMainWindow::toolbar_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tooltip");
    // True for the buttons that stay pressed. The test uses the same value for the starting state,
    // since a toggle starts out on.
    QTest::addColumn<bool>("toggle");

    // The buttons of the original window, in its order; each tooltip names
    // the command and its key.
    QTest::newRow("new") << "newButton" << "New Tunnel Shape ( Ctrl+N )" << false;
    QTest::newRow("open") << "openButton" << "Open Tunnel Shape... ( Ctrl+O )" << false;
    QTest::newRow("save") << "saveButton" << "Save Tunnel Shape... ( Ctrl+S )" << false;
    QTest::newRow("track") << "makeObjectButton" << "Make 3DS Object for Track... ( Ctrl+T )" << false;
    QTest::newRow("inside") << "showInsideButton" << "Show Inside Nodes ( Ctrl+Shift+I )" << true;
    QTest::newRow("outside") << "showOutsideButton" << "Show Outside Nodes ( Ctrl+Shift+O )" << true;
    QTest::newRow("box") << "preShapeBoxButton" << "Pre-Shape - Box ( Ctrl+1 )" << false;
    QTest::newRow("rounded") << "preShapeRoundedButton" << "Pre-Shape - Rounded ( Ctrl+2 )" << false;
    QTest::newRow("mirror") << "mirrorButton" << "Mirror Tunnel ( M )" << false;
    QTest::newRow("flip") << "flipButton" << "Flip Tunnel ( F )" << false;
    QTest::newRow("insert") << "insertNodeButton" << "Insert Node ( I )" << false;
    QTest::newRow("delete") << "deleteNodeButton" << "Delete Node ( DEL )" << false;
    QTest::newRow("undo") << "undoButton" << "Undo ( Ctrl+Z )" << false;
    // The platform's own key for Redo comes first.
    const QString redoKey = QKeySequence::keyBindings(QKeySequence::Redo).value(0).toString(QKeySequence::NativeText);
    // value(0) gives an empty sequence where the platform has no binding, so building this row
    // cannot run past the end of the list.
    QTest::newRow("redo") << "redoButton" << "Redo ( " + redoKey + " )" << false;
    QTest::newRow("zoom in") << "zoomInButton" << "Zoom In ( + )" << false;
    QTest::newRow("zoom out") << "zoomOutButton" << "Zoom Out ( - )" << false;
    QTest::newRow("reset zoom") << "resetViewButton" << "Reset Default Zoom ( / )" << false;
    QTest::newRow("snap") << "snapButton" << "Snap ( S )" << true;
}

void TestMainWindow::toolbar() {
    QFETCH(QString, name);
    QFETCH(QString, tooltip);
    QFETCH(bool, toggle);

    Fixture f;
    auto* button = f.Find<QToolButton>(name.toUtf8().constData());
    QVERIFY(button);
    QVERIFY(button->defaultAction());
    QCOMPARE(button->toolTip(), tooltip);
    QCOMPARE(button->isCheckable(), toggle);
    QCOMPARE(button->isChecked(), toggle);  // every toggle starts checked
    // A click must not take the keyboard away from the control that has it. insertAndDelete
    // depends on this when it expects the snap box to keep the focus after clicks that do nothing.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!button->icon().isNull());
    // An icon can be non-null and still have nothing to draw, for instance when its image cannot
    // be loaded. Asking for a pixmap at the size in use finds that.
    QVERIFY(!button->icon().pixmap(16, 16).isNull());
    QCOMPARE(button->iconSize(), QSize(16, 16));
    // The command, for a screen reader, and the tooltip as its description.
    QVERIFY(!button->accessibleName().isEmpty());
    // The accessible name is the tooltip without its key: "New Tunnel Shape" for "New Tunnel Shape
    // ( Ctrl+N )".
    QVERIFY(tooltip.startsWith(button->accessibleName()));
    QCOMPARE(button->accessibleDescription(), tooltip);
    QCOMPARE(button->parentWidget(), static_cast<QWidget*>(f.Find<QToolBar>("toolBar")));
}

void TestMainWindow::toolbarKeepsTheOriginalOrder() {
    Fixture f;
    QVERIFY(f.Ready());
    const char* const order[] = {"newButton",      "openButton",       "saveButton",        "makeObjectButton",
                                 "showInsideButton", "showOutsideButton", "preShapeBoxButton", "preShapeRoundedButton",
                                 "mirrorButton",   "flipButton",       "insertNodeButton",  "deleteNodeButton",
                                 "undoButton",     "redoButton",       "zoomInButton",      "zoomOutButton",
                                 "resetViewButton", "snapButton",      "snapIntervalBox",   "mouseReadOut"};
    // One less than the smallest position expected, so that a first button at x = 0 still passes
    // the strict comparison.
    int left = -1;
    for (const char* name : order) {
        auto* widget = f.Find<QWidget>(name);
        // A widget that the toolbar has folded away is not visible, so this also shows that the
        // whole row fits at the starting size.
        QVERIFY2(widget && widget->isVisible(), name);
        // Each widget must start to the right of the one before. x() counts from the parent, so
        // the positions compare because the widgets sit in the same toolbar.
        QVERIFY2(widget->x() > left, name);
        left = widget->x();
    }
}

void TestMainWindow::menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("key");

    // Taking a QKeySequence lets the rows pass either a standard key, which becomes the platform's
    // first binding for it, or a fixed combination. The action's name serves as the row's name, so
    // an action can be listed once.
    const auto row = [](const char* menu, const char* action, QKeySequence key) {
        QTest::newRow(action) << QString(menu) << QString(action) << key;
    };
    row("fileMenu", "actionNew", QKeySequence::New);
    row("fileMenu", "actionOpen", QKeySequence::Open);
    row("fileMenu", "actionSave", QKeySequence::Save);
    row("fileMenu", "actionSaveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    row("fileMenu", "actionMakeObject", QKeySequence(Qt::CTRL | Qt::Key_T));
    row("fileMenu", "actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    row("editMenu", "actionUndo", QKeySequence::Undo);
    // Asks for the same first binding as the tooltip in toolbar_data(), so the menu and the button
    // cannot name different keys for Redo.
    row("editMenu", "actionRedo", QKeySequence::keyBindings(QKeySequence::Redo).value(0));
    row("editMenu", "actionInsertNode", QKeySequence(Qt::Key_I));
    row("editMenu", "actionDeleteNode", QKeySequence(Qt::Key_Delete));
    row("editMenu", "actionDeselect", QKeySequence(Qt::Key_Escape));
    row("editMenu", "actionMirror", QKeySequence(Qt::Key_M));
    row("editMenu", "actionFlip", QKeySequence(Qt::Key_F));
    row("editMenu", "actionPreShapeBox", QKeySequence(Qt::CTRL | Qt::Key_1));
    row("editMenu", "actionPreShapeRounded", QKeySequence(Qt::CTRL | Qt::Key_2));
    row("editMenu", "actionShowInside", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    row("editMenu", "actionShowOutside", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    row("editMenu", "actionSnap", QKeySequence(Qt::Key_S));
    row("viewMenu", "actionZoomIn", QKeySequence(Qt::Key_Plus));
    row("viewMenu", "actionZoomOut", QKeySequence(Qt::Key_Minus));
    row("viewMenu", "actionShowAll", QKeySequence(Qt::Key_Home));
    row("viewMenu", "actionResetView", QKeySequence(Qt::Key_Slash));
    row("helpMenu", "actionUserGuide", QKeySequence(Qt::Key_F1));
    // An empty sequence stands for a command without a key.
    row("helpMenu", "actionAbout", QKeySequence());
}

void TestMainWindow::menus() {
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(QKeySequence, key);

    // Every command is in a menu with its key, and its key works wherever
    // the window has the keyboard.
    Fixture f;
    auto* inMenu = f.Find<QMenu>(menu.toLatin1().constData());
    QVERIFY(inMenu);
    QVERIFY(inMenu->menuAction()->parent() == f.window->menuBar() ||
            f.window->menuBar()->actions().contains(inMenu->menuAction()));
    QAction* command = f.Action(action.toLatin1().constData());
    QVERIFY(command);
    QVERIFY(inMenu->actions().contains(command));
    QVERIFY(!command->text().isEmpty());
    // An exact comparison: a wrong key fails, and so does a key on a command that should have
    // none.
    QCOMPARE(command->shortcut(), key);
    QCOMPARE(command->shortcutContext(), Qt::WindowShortcut);
    // The action also belongs to the window itself, so its key does not hang on the menu it is
    // shown in.
    QVERIFY(f.window->actions().contains(command));
}

void TestMainWindow::startUp() {
    // Whatever the state held before, the window starts from the Box.
    QTemporaryDir folder;
    AppState state;
    // These values are set before the window is built, and each differs from what is expected
    // afterwards. The checks below can pass only because the constructor resets them.
    state.currentTrackPath = "/somewhere/old.kvtrack";
    state.trackLoaded = true;
    state.shapeView.zoom = 120;
    state.shapeView.selectedNode = 3;
    ScriptedDialogLayer dialogs;
    MainWindow window(state, dialogs, folder.path().toStdString());
    QCOMPARE(state.currentTrackPath, std::string());
    QCOMPARE(state.trackLoaded, false);
    QCOMPARE(state.shapeView.zoom, 50.f);
    QCOMPARE(state.shapeView.selectedNode, -1);
    QCOMPARE(state.tunnelShape.nodeRing.size(), std::size_t{4});
    // Node 0 of the Box has its inside point at (2, -1), with y pointing up. Many of the tests
    // below count on this point.
    QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.x, 2.f);
    QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.y, -1.f);
    QVERIFY(!window.HasUnsavedChanges());

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), QString("Ostravel - v1.3.1.1"));
    QVERIFY(!window.windowIcon().isNull());
    // The editor at the original picture's size, the first to take keys.
    QWidget* editor = window.findChild<QWidget*>("shapeEditor");
    // The origin checked below is the middle of this size: 792 / 2 = 396 and 534 / 2 = 267.
    QCOMPARE(editor->size(), QSize(792, 534));
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(state.shapeView.originX, 396.f);
    QCOMPARE(state.shapeView.originY, 267.f);
    QCOMPARE(window.findChild<QLabel*>("fileStatus")->text(), QString("Untitled"));
    QCOMPARE(window.findChild<QLabel*>("nodeCountStatus")->text(), QString("4 nodes"));

    auto* snap = window.findChild<QLineEdit*>("snapIntervalBox");
    QCOMPARE(snap->text(), QString("0.5"));
    QCOMPARE(snap->maxLength(), 5);
    QCOMPARE(snap->toolTip(), QString("Snap Interval"));
    QCOMPARE(snap->accessibleName(), QString("Snap interval"));
    QCOMPARE(window.findChild<QLabel*>("readOutX")->text(), QString("00.00"));
    QCOMPARE(window.findChild<QLabel*>("readOutY")->text(), QString("00.00"));

    // The first drawing is there: the Box's node 0 inside marker.
    const QImage shown = editor->grab().toImage();
    // At zoom 50 the point (2, -1) lies 100 pixels right of the origin and 50 below it, since the
    // screen's y points down: (496, 317). The offset of 3 and -2 stays inside the marker but keeps
    // off the line that joins the inside and outside points.
    QCOMPARE(QColor(shown.pixel(396 + 100 + 3, 267 + 50 - 2)), QColor(128, 128, 255));

    // Program folder + name: one "/" between them.
    QCOMPARE(window.ProgramFolderPlus("tracks"), folder.path().toStdString() + "/tracks");
    // A folder given with a slash at its end must not lead to two of them. This second window
    // shares the state with the first and resets it, so it comes after the checks on the state.
    MainWindow slashed(state, dialogs, folder.path().toStdString() + "/");
    QCOMPARE(slashed.ProgramFolderPlus("elements"), folder.path().toStdString() + "/elements");
}

void TestMainWindow::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Expected with the Box, node 0 selected, zoom 100.
    QTest::addColumn<int>("count");
    // The starting zoom of 100 tells the outcomes apart: 110 after a step in, 90 after a step out
    // and 50 after a reset.
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("x0");  // node 0 inside point
    QTest::addColumn<float>("y0");
    QTest::addColumn<int>("selected");

    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    // The new node goes in after node 0, so node 0 keeps its place, its coordinates and the
    // selection while the count rises to 5.
    QTest::newRow("I inserts") << int(Qt::Key_I) << none << 5 << 100.f << 2.f << -1.f << 0;
    // With node 0 gone the next node moves up to index 0, so the expected point is that node's (2,
    // 3). The selection is cleared and does not pass to the neighbour.
    QTest::newRow("Delete deletes") << int(Qt::Key_Delete) << none << 3 << 100.f << 2.f << 3.f << -1;
    QTest::newRow("keypad + zooms in") << int(Qt::Key_Plus) << pad << 4 << 110.f << 2.f << -1.f << 0;
    // On many keyboards plus is the shifted key that gives = on its own, so the unshifted key has
    // to zoom in too.
    QTest::newRow("main =/+ key zooms in") << int(Qt::Key_Equal) << none << 4 << 110.f << 2.f << -1.f << 0;
    QTest::newRow("main + with Shift") << int(Qt::Key_Plus) << shift << 4 << 110.f << 2.f << -1.f << 0;
    QTest::newRow("keypad - zooms out") << int(Qt::Key_Minus) << pad << 4 << 90.f << 2.f << -1.f << 0;
    QTest::newRow("main - zooms out") << int(Qt::Key_Minus) << none << 4 << 90.f << 2.f << -1.f << 0;
    // With Shift the main minus key arrives as an underscore, which must count as zooming out.
    QTest::newRow("main - with Shift") << int(Qt::Key_Underscore) << shift << 4 << 90.f << 2.f << -1.f << 0;
    QTest::newRow("keypad / resets") << int(Qt::Key_Slash) << pad << 4 << 50.f << 2.f << -1.f << 0;
    QTest::newRow("main / resets") << int(Qt::Key_Slash) << none << 4 << 50.f << 2.f << -1.f << 0;
    // Mirroring negates x and leaves the node at its index: (2, -1) becomes (-2, -1). Flipping, in
    // the rows for F, negates y and gives (2, 1).
    QTest::newRow("M mirrors") << int(Qt::Key_M) << none << 4 << 100.f << -2.f << -1.f << 0;
    QTest::newRow("Shift+M mirrors") << int(Qt::Key_M) << shift << 4 << 100.f << -2.f << -1.f << 0;
    QTest::newRow("F flips") << int(Qt::Key_F) << none << 4 << 100.f << 2.f << 1.f << 0;
    QTest::newRow("Shift+F flips") << int(Qt::Key_F) << shift << 4 << 100.f << 2.f << 1.f << 0;
    QTest::newRow("other keys do nothing") << int(Qt::Key_A) << none << 4 << 100.f << 2.f << -1.f << 0;
}

void TestMainWindow::keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, count);
    QFETCH(float, zoom);
    QFETCH(float, x0);
    QFETCH(float, y0);
    QFETCH(int, selected);

    // The keys act on the shape while the picture has the focus.
    Fixture f;
    QVERIFY(f.Ready());
    f.state.shapeView.zoom = 100;
    // Set directly in the state, with no click on the picture, so the key is the one input that is
    // tested.
    f.state.shapeView.selectedNode = 0;
    QWidget* widget = f.Picture();
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The size is turned into an int to match the type of the fetched column, as QCOMPARE needs.
    QCOMPARE(int(f.state.tunnelShape.nodeRing.size()), count);
    QCOMPARE(f.state.shapeView.zoom, zoom);
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.x, x0);
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.y, y0);
    QCOMPARE(f.state.shapeView.selectedNode, selected);
    // None of these keys may be typed into the snap box.
    QCOMPARE(f.SnapBox()->text(), QString("0.5"));
}

void TestMainWindow::snapBoxKeysLeaveTheShape_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");  // the box's text after the key, from "0.5" with the cursor at its start

    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    // With the cursor before the 0, Delete removes that character and leaves ".5". Backspace in
    // the next row has nothing to its left and changes nothing.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << ".5";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "0.5";
    QTest::newRow("I") << int(Qt::Key_I) << none << "0.5";
    QTest::newRow("Shift+M") << int(Qt::Key_M) << shift << "0.5";
    QTest::newRow("F") << int(Qt::Key_F) << none << "0.5";
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << pad << "0.5";
    QTest::newRow("main -") << int(Qt::Key_Minus) << none << "0.5";
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << pad << "0.5";
    QTest::newRow("main /") << int(Qt::Key_Slash) << none << "0.5";
    // A digit is accepted here although there is one before the point already: the 7 goes in at
    // the cursor and gives "70.5".
    QTest::newRow("a digit") << int(Qt::Key_7) << none << "70.5";
    QTest::newRow("Right") << int(Qt::Key_Right) << none << "0.5";
    QTest::newRow("Left") << int(Qt::Key_Left) << none << "0.5";
}

void TestMainWindow::snapBoxKeysLeaveTheShape() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);

    Fixture f;
    QVERIFY(f.Ready());
    f.state.shapeView.zoom = 100;
    f.state.shapeView.selectedNode = 0;
    // A copy, not a reference, so that it keeps the points as they were before the key.
    const TunnelShape before = f.state.tunnelShape;
    QLineEdit* snap = f.SnapBox();
    snap->setFocus();
    // The box selects its whole text when it gets the focus. Without this the key would replace or
    // delete all of "0.5" and not act at the cursor.
    snap->deselect();
    snap->setCursorPosition(0);
    QTest::keyClick(snap, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(SameShape(f.state.tunnelShape, before));
    QCOMPARE(f.state.shapeView.zoom, 100.f);
    QCOMPARE(f.state.shapeView.selectedNode, 0);
    QCOMPARE(snap->text(), text);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(snap));
    // SameShape compares the points alone. The empty undo history shows as well that no change was
    // made and taken back.
    QVERIFY(!f.window->UndoStack().canUndo());
}

void TestMainWindow::keysReachTheFocusedControl() {
    // Delete in the snap box edits the text and leaves the selected node
    // alone; the focus stays in the box.
    Fixture f;
    QVERIFY(f.Ready());
    // Node 2 stays selected through the first half, so that Delete in the picture has a node to
    // remove further down.
    f.state.shapeView.selectedNode = 2;
    QLineEdit* snap = f.SnapBox();
    snap->setFocus();
    snap->deselect();
    snap->setCursorPosition(0);
    QTest::keyClick(snap, Qt::Key_Delete);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(snap->text(), QString(".5"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(snap));
    QCOMPARE(f.state.shapeView.selectedNode, 2);

    // Ctrl+Z there does not undo a change of the shape.
    f.Find<QAbstractButton>("mirrorButton")->click();  // Mirror
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.x, -2.f);
    // Needed again because the Mirror command has handed the focus to the picture.
    snap->setFocus();
    QTest::keyClick(snap, Qt::Key_Z, Qt::ControlModifier);
    // Still the mirrored value. An undo of the shape would have brought back 2.
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.x, -2.f);
    QCOMPARE(snap->text(), QString(".5"));

    // Enter hands the keyboard back to the picture, where Delete deletes.
    QTest::keyClick(snap, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    // The same key on the same state now removes node 2, so the focus alone decides between
    // editing the text and editing the shape.
    QTest::keyClick(f.Picture(), Qt::Key_Delete);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{3});
    QCOMPARE(f.state.shapeView.selectedNode, -1);

    // Clicking the picture gives it the focus back from the box.
    snap->setFocus();
    const ShapePoint empty = ShapeToScreen(f.state.shapeView, -5, -4);
    // Ctrl keeps the click from adding a node, so just the focus is tested. At zoom 50 and the
    // starting size, the point (-5, -4) lies at (146, 467), inside the picture and away from the
    // Box.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
}

void TestMainWindow::snapBox_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("focusSelects");  // gives the box the focus, selecting all
    QTest::addColumn<QString>("typed");      // '<' is Backspace
    QTest::addColumn<QString>("result");

    // The rows show that a digit is judged by how many characters the box holds. It is taken at 0,
    // 2 or 3 characters and refused at 1 or 4, wherever the cursor is and whatever is selected.
    QTest::newRow("second digit rejected") << "" << false << "12" << "1";
    // Traced: "1" goes into the empty box, then the point, then 2 at two characters and 5 at
    // three. The last 5 meets four characters and is dropped.
    QTest::newRow("one digit, point, two digits") << "" << false << "1.255" << "1.25";
    // The point is taken by the empty box, and the 5 then meets a single character and is refused,
    // just as the second digit is in the first row.
    QTest::newRow("point first, then no digit") << "" << false << ".5" << ".";
    QTest::newRow("letters rejected") << "" << false << "a-x" << "";
    QTest::newRow("digit replaces the selected 0.5") << "0.5" << true << "7" << "7";
    // Here the selected characters still count: the digit would replace all four of them, yet it
    // is refused and the text stays.
    QTest::newRow("selected four characters reject a digit") << "0.25" << true << "7" << "0.25";
    QTest::newRow("backspace always") << "0.25" << false << "<<" << "0.";
    // Backspace cuts "0.25" to "0.2". At three characters the 3 is accepted, which gives "0.23".
    QTest::newRow("backspace then digit") << "0.25" << false << "<3" << "0.23";
}

void TestMainWindow::snapBox() {
    QFETCH(QString, start);
    QFETCH(bool, focusSelects);
    QFETCH(QString, typed);
    QFETCH(QString, result);

    Fixture f;
    QVERIFY(f.Ready());
    QLineEdit* snap = f.SnapBox();
    snap->setText(start);
    snap->setFocus();
    // Holds for the empty start too, where both sides are empty.
    QCOMPARE(snap->selectedText(), start);  // the focus selects the whole text
    if (!focusSelects) {
        snap->deselect();
        // Puts the cursor behind the last character without selecting, so that typing goes on from
        // the start text.
        snap->end(false);
    }
    // Typed one character at a time, since Backspace is a key and not a character that keyClicks()
    // could enter.
    for (QChar c : typed) {
        if (c == '<')
            QTest::keyClick(snap, Qt::Key_Backspace);
        else
            QTest::keyClicks(snap, QString(c));
    }
    QCOMPARE(snap->text(), result);
}

void TestMainWindow::insertAndDelete() {
    Fixture f;
    QVERIFY(f.Ready());
    // A reference into the state, so it shows the ring as it is after each command without being
    // fetched again.
    auto& ring = f.state.tunnelShape.nodeRing;
    auto* insert = f.Find<QAbstractButton>("insertNodeButton");
    auto* remove = f.Find<QAbstractButton>("deleteNodeButton");

    // No selection: nothing at all, not even the focus moves.
    f.SnapBox()->setFocus();
    // The window starts with no node selected, so both commands have nothing to work on. The
    // buttons take no focus themselves, and a command that does nothing does not move it either.
    insert->click();
    remove->click();
    QCOMPARE(ring.size(), std::size_t{4});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.SnapBox()));

    // Insert after the selected last node: the midpoint to node 0 at the
    // end of the ring; the selection stays.
    f.state.shapeView.selectedNode = 3;
    insert->click();
    QCOMPARE(ring.size(), std::size_t{5});
    // The new point lies halfway between node 3 at (-2, -1) and node 0 at (2, -1): the ring is
    // closed, so the last node's neighbour is the first.
    QCOMPARE(ring[4].insidePoint.x, 0.f);
    QCOMPARE(ring[4].insidePoint.y, -1.f);
    QCOMPARE(f.state.shapeView.selectedNode, 3);
    QCOMPARE(QApplication::focusWidget(), f.Picture());

    // Delete removes the selected node and clears the selection.
    f.SnapBox()->setFocus();
    remove->click();
    QCOMPARE(ring.size(), std::size_t{4});
    // Deleting index 3 moves the inserted midpoint from index 4 down to 3. Its x of 0 tells it
    // from the old node 3, whose x was -2.
    QCOMPARE(ring[3].insidePoint.x, 0.f);
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
}

void TestMainWindow::escapeInTheSnapBoxRestoresIt() {
    // Escape puts back what the box held when it got the focus and hands the
    // keyboard back; Enter keeps what was typed.
    Fixture f;
    QVERIFY(f.Ready());
    QLineEdit* snap = f.SnapBox();
    snap->setFocus();
    // The focus has selected "0.5", so the first character replaces it and the text is built up
    // from nothing.
    QTest::keyClicks(snap, "1.2");
    QCOMPARE(snap->text(), QString("1.2"));
    QTest::keyClick(snap, Qt::Key_Escape);
    QCOMPARE(snap->text(), QString("0.5"));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    // Escape reached the box, not the window's Deselect.
    f.state.shapeView.selectedNode = 1;
    snap->setFocus();
    // Types something first, so that Escape has a change to take back in the box while node 1 is
    // selected in the picture.
    QTest::keyClicks(snap, "2");
    QTest::keyClick(snap, Qt::Key_Escape);
    QCOMPARE(f.state.shapeView.selectedNode, 1);
    // The focus is given again because Escape handed it to the picture. That starts a new edit,
    // from which Enter then keeps the 2.
    snap->setFocus();
    QTest::keyClicks(snap, "2");
    QTest::keyClick(snap, Qt::Key_Return);
    QCOMPARE(snap->text(), QString("2"));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
}

void TestMainWindow::otherCommands() {
    Fixture f;
    QVERIFY(f.Ready());
    auto& ring = f.state.tunnelShape.nodeRing;

    // A selection is made first so that loading the pre-shape has one to clear: index 1 would
    // exist in the new ring as well.
    f.state.shapeView.selectedNode = 1;
    f.Find<QAbstractButton>("preShapeRoundedButton")->click();  // the untouched Box: no question
    QCOMPARE(ring.size(), std::size_t{8});
    QCOMPARE(ring[0].outsidePoint.x, 2.5f);
    QCOMPARE(ring[0].outsidePoint.y, 0.f);
    QCOMPARE(f.state.shapeView.selectedNode, -1);

    // Any zoom other than 50 will do; it shows that New resets the view along with the ring.
    f.state.shapeView.zoom = 80;
    f.Find<QAbstractButton>("newButton")->click();
    QVERIFY(ring.empty());
    QCOMPARE(f.state.shapeView.zoom, 50.f);

    // The show toggles redraw: with the inside points hidden the Box's
    // inside marker is gone from the picture.
    f.Find<QAbstractButton>("preShapeBoxButton")->click();
    // Computed from the view as it is now, so that the pixel stays right whatever the window's
    // size.
    const ShapePoint node = ShapeToScreen(f.state.shapeView, 2, -1);
    const QPoint inMarker(int(node.x) + 3, int(node.y) - 2);  // off the connector
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(inMarker)), QColor(128, 128, 255));
    // Puts the focus somewhere else first, so that the check after the click shows the toggle
    // handing it to the picture.
    f.SnapBox()->setFocus();
    f.Find<QAbstractButton>("showInsideButton")->click();
    // Black is the background, so the marker has been left out of the drawing.
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(inMarker)), QColor(0, 0, 0));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    // Hidden points cannot be picked.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(int(node.x), int(node.y)));
    // The click on the hidden point counts as a click on empty space and adds a fifth node. With
    // the point visible it would have picked node 0.
    QCOMPARE(ring.size(), std::size_t{5});

    // Zoom buttons clamp the pan.
    f.state.shapeView.zoom = 200;
    f.state.shapeView.panX = 4000;
    f.Find<QAbstractButton>("zoomOutButton")->click();
    // One step takes the zoom from 200 to 190. The pan is held within 20 times the zoom, so the
    // 4000 that was allowed at 200 is cut to 20 * 190 = 3800.
    QCOMPARE(f.state.shapeView.zoom, 190.f);
    QCOMPARE(f.state.shapeView.panX, 3800.f);
    // The origin is the picture's middle plus the pan, which the command brings up to date
    // together with them.
    QCOMPARE(f.state.shapeView.originX, 396.f + 3800.f);
    QVERIFY(f.dialogs.calls.empty());
}

void TestMainWindow::newDrawingsAreUntitledAndUnchanged() {
    Fixture f;
    QVERIFY(f.Ready());
    const std::string saved = f.Path("roof.kvts");
    // Written from the Box that the window starts with, which gives the window a file to open and
    // so a name to show.
    QVERIFY(WriteShapeFile(saved, f.state.tunnelShape).ok);
    f.window->OpenShapeFile(saved);
    QCOMPARE(f.Status(), QString("roof.kvts"));
    f.window->MirrorShape();
    QCOMPARE(f.Status(), QString("roof.kvts (unsaved changes)"));

    // New, a pre-shape: "Untitled", nothing to save; a second New asks nothing.
    f.dialogs.AnswerSaveChanges(DialogLayer::SaveChangesAnswer::Discard);
    f.window->NewShape();
    QCOMPARE(f.Status(), QString("Untitled"));
    QCOMPARE(f.Find<QLabel>("nodeCountStatus")->text(), QString("0 nodes"));
    QVERIFY(!f.window->HasUnsavedChanges());
    // The path is cleared with the name, so a later Save cannot write the new drawing over
    // roof.kvts.
    QCOMPARE(f.window->ShapePath(), std::string());
    f.window->NewShape();
    f.window->LoadPreShape(kPreShapeRounded);
    QCOMPARE(f.Status(), QString("Untitled"));
    QVERIFY(!f.window->HasUnsavedChanges());
    QCOMPARE(f.dialogs.Questions().size(), std::size_t{1});
    // Undo goes back through the drawings, each with its own file.
    f.window->Undo();
    // The first Undo takes back the pre-shape and shows the empty drawing. The second one already
    // reaches the file's shape, so the second New on an empty drawing left no step of its own.
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    QCOMPARE(f.Status(), QString("Untitled"));
    f.window->Undo();
    // The path and the unsaved mark come back with the mirrored shape, although the question was
    // answered with Discard.
    QCOMPARE(f.Status(), QString("roof.kvts (unsaved changes)"));
    f.window->Redo();
    // A new drawing is saved through Save As.
    f.dialogs.CancelSave();
    // After the Redo the drawing has no file, so Save has to ask for one. The scripted cancel ends
    // it there.
    f.window->SaveShape();
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{1});
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::openShape() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* open = f.Find<QAbstractButton>("openButton");

    // A rounded shape on disk.
    TunnelShape rounded;
    ShapeView unused;
    LoadPreShape(rounded, kPreShapeRounded);
    const std::string good = f.Path("rounded.kvts");
    // Written with the program's own writer, so the test needs no sample file and follows the
    // format when it changes.
    QVERIFY(WriteShapeFile(good, rounded).ok);

    // Cancelled: nothing happens.
    f.dialogs.CancelOpen();
    f.SnapBox()->setFocus();
    open->click();
    // Four nodes are still the Box. The rounded shape would have eight.
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.SnapBox()));

    // The dialog's arguments, then the shape is read: the editor's own view
    // is reset, the pan kept within its limit.
    f.dialogs.AnswerOpen(good);
    // The selection and the zoom are changed first, or their reset by the read would go unseen.
    f.state.shapeView.selectedNode = 2;
    f.state.shapeView.zoom = 120;
    open->click();
    const auto opens = f.dialogs.CallsOf(Kind::Open);
    QCOMPARE(opens.size(), std::size_t{2});
    // Index 1, because the cancelled dialog is recorded as well.
    const auto& call = opens[1];
    QCOMPARE(call.fileName, std::string());
    QCOMPARE(call.fileMustExist, true);
    QCOMPARE(call.hideReadOnly, true);
    QCOMPARE(call.filter, std::string("KVTS Tunnel Shapes (*.kvts)|*.kvts"));
    QCOMPARE(call.filterIndex, 1);
    QCOMPARE(call.initialDir, f.Path("elements"));
    QCOMPARE(call.title, std::string("Open Tunnel Shape..."));
    QCOMPARE(call.defaultExt, std::string("kvts"));
    QCOMPARE(call.owner, static_cast<QWidget*>(f.window.get()));
    // The pre-shape saved above has eight nodes, so the count alone tells that the Box was
    // replaced.
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{8});
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    QCOMPARE(f.state.shapeView.zoom, 50.f);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    QCOMPARE(f.Status(), QString("rounded.kvts"));
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::readErrorsSayWhatIsWrong_data() {
    QTest::addColumn<bool>("track");
    // The test writes no file for an empty array, so the rows for missing files need no column of
    // their own.
    QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");  // part of the reader's own reason

    // The length is passed because the data contains zero bytes. Without it the array would end at
    // the first one and hold five bytes, not eight.
    const QByteArray box("KVTS\x04\x00\x00\x00", 8);
    // The detail column expects the tag that the reader looked for, while the message itself stays
    // in plain words.
    QTest::newRow("shape: another kind of file")
        << false << QByteArray("KVRD not a shape") << "\u201cbad.kvts\u201d: this is not a tunnel shape." << "KVTS";
    QTest::newRow("shape: ends early")
        << false << box << "The tunnel shape \u201cbad.kvts\u201d cannot be opened: the file ends before its last node."
        << "truncated";
    QTest::newRow("shape: missing") << false << QByteArray() << "There is no tunnel shape file \u201cbad.kvts\u201d."
                                    << "bad.kvts";
    QTest::newRow("track: another kind of file")
        << true << QByteArray("WXYZ not what it claims to be") << "\u201cbad.kvtrack\u201d: this is not a Kavrondo track."
        << "KVRD";
    QTest::newRow("track: ends early")
        << true << QByteArray("KVRD\x00\x00", 6)
        << "The track \u201cbad.kvtrack\u201d cannot be opened: the file ends before the track is complete."
        << "truncated";
    QTest::newRow("track: missing") << true << QByteArray() << "There is no track file \u201cbad.kvtrack\u201d."
                                    << "bad.kvtrack";
}

void TestMainWindow::readErrorsSayWhatIsWrong() {
    QFETCH(bool, track);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, detail);

    // The message names the file and says what is wrong in words; the
    // reader's reason is the detail. The title stays.
    Fixture f;
    QVERIFY(f.Ready());
    // The extension follows the kind of file, and the same flag picks the command below, so one
    // test covers both readers.
    const std::string path = f.Path(track ? "bad.kvtrack" : "bad.kvts");
    if (!bytes.isEmpty()) WriteFile(path, bytes);
    f.dialogs.AnswerOpen(path);
    f.Find<QAbstractButton>(track ? "makeObjectButton" : "openButton")->click();
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    // The whole text is compared, quotation marks included. The detail is just searched for a
    // part, so the reader may word its reason in other ways.
    QCOMPARE(QString::fromStdString(messages[0].text), text);
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QVERIFY2(QString::fromStdString(messages[0].detail).contains(detail), messages[0].detail.c_str());
    // A failed read leaves the shape and its history as they were.
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    // No step in the undo history: the file is read and found good before the drawing is replaced.
    QCOMPARE(f.window->UndoStack().count(), 0);
    QCOMPARE(f.state.trackLoaded, false);
}

void TestMainWindow::saveWritesInPlaceOnceTheShapeHasAFile() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* save = f.Find<QAbstractButton>("saveButton");

    // Untitled: Save asks for the file, with the original dialog's arguments.
    f.dialogs.CancelSave();
    save->click();
    // A cancelled save dialog is a choice and not a failure, so nothing is reported.
    QVERIFY(f.dialogs.Messages().empty());
    const std::string target = f.Path("box.kvts");
    f.dialogs.AnswerSave(target);
    save->click();
    const auto saves = f.dialogs.CallsOf(Kind::Save);
    QCOMPARE(saves.size(), std::size_t{2});
    // The second dialog is examined, the first being the cancelled one. Both start without a name,
    // since the cancel gave the shape none.
    const auto& call = saves[1];
    QCOMPARE(call.fileName, std::string());
    // The question before a file is replaced is the program's own.
    QCOMPARE(call.overwritePrompt, false);
    QCOMPARE(call.filter, std::string("KVTS Tunnel Shapes (*.kvts)|*.kvts"));
    QCOMPARE(call.filterIndex, 1);
    QCOMPARE(call.initialDir, f.Path("elements"));
    QCOMPARE(call.title, std::string("Save Tunnel Shape As..."));
    QCOMPARE(call.defaultExt, std::string("kvts"));
    QCOMPARE(call.owner, static_cast<QWidget*>(f.window.get()));
    TunnelShape back;
    // Read back with the program's own reader, which checks that a complete shape was written, not
    // just that a file exists.
    QVERIFY(ReadShapeFile(back, target));
    QCOMPARE(back.nodeRing.size(), std::size_t{4});
    QCOMPARE(f.Status(), QString("box.kvts"));

    // With a file, Save (the button and Ctrl+S) writes it without asking.
    f.window->MirrorShape();
    // Two saves follow one another, the mirror by the button and the flip by the key. The file is
    // compared after both, so it matches the shape only if Ctrl+S wrote it too.
    save->click();
    QTest::keyClick(f.Picture(), Qt::Key_F);
    QTest::keyClick(f.Picture(), Qt::Key_S, Qt::ControlModifier);
    // Still the two dialogs from before, so neither of the saves asked for a name.
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{2});
    QVERIFY(ReadShapeFile(back, target));
    QVERIFY(SameShape(back, f.state.tunnelShape));
    QVERIFY(!f.window->HasUnsavedChanges());

    // Save As (Ctrl+Shift+S) always asks.
    const std::string other = f.Path("other.kvts");
    f.dialogs.AnswerSave(other);
    QTest::keyClick(f.Picture(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{3});
    // Save As moves the drawing to the new file, and a plain Save would write there from now on.
    QCOMPARE(f.window->ShapePath(), other);
    QVERIFY(QFileInfo::exists(QString::fromStdString(other)));
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::aFailedSaveIsReported() {
    Fixture f;
    QVERIFY(f.Ready());
    // The folder does not exist, so the write fails whatever rights the user running the test has.
    f.dialogs.AnswerSave(f.Path("no-such-folder/box.kvts"));
    f.Find<QAbstractButton>("saveButton")->click();
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].text, std::string("The tunnel shape could not be saved as \u201cbox.kvts\u201d."));
    QVERIFY(!messages[0].detail.empty());
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    // The path is taken over after a successful write, not before it. A failed one leaves the
    // drawing without a name, so the next Save asks again.
    QCOMPARE(f.Status(), QString("Untitled"));
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::resizing() {
    Fixture f;
    QVERIFY(f.Ready());
    QWidget* picture = f.Picture();

    // The editor fills what the menu, the toolbar and the status bar leave;
    // the origin follows its middle.
    const QSize around = f.window->size() - picture->size();
    f.window->resize(500, 400);
    // A resize takes effect through events, so the check is repeated until it holds. What the bars
    // take was measured before as the difference between window and picture, which spares the test
    // any fixed heights.
    QTRY_COMPARE(picture->size(), QSize(500, 400) - around);
    // Whole-number division, as the widget's sizes are ints; an odd width puts the origin half a
    // pixel to the left.
    QCOMPARE(f.state.shapeView.originX, float(picture->width() / 2));
    QCOMPARE(f.state.shapeView.originY, float(picture->height() / 2));

    // Far narrower than the toolbar: the toolbar folds, the window does not
    // refuse.
    f.window->resize(200, 300);
    // The width is checked alone: the point is that the toolbar's full width does not become the
    // window's minimum.
    QTRY_COMPARE(f.window->width(), 200);

    // Minimised, the picture keeps its size; restored, it fits again.
    f.window->resize(640, 480);
    QTRY_COMPARE(picture->size(), QSize(640, 480) - around);
    const QSize before = picture->size();
    f.window->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(f.window->isMinimized());
    // Compared with the size from before: a minimised window must not lay the picture out anew and
    // move the origin with it.
    QCOMPARE(picture->size(), before);
    f.window->setWindowState(Qt::WindowNoState);
    // A size other than the one before minimising, so that the picture has to be laid out again to
    // pass.
    f.window->resize(400, 300);
    QTRY_COMPARE(picture->size(), QSize(400, 300) - around);
}

void TestMainWindow::showAllAndResetView() {
    Fixture f;
    QVERIFY(f.Ready());
    ShapeView& view = f.state.shapeView;
    const QWidget* picture = f.Picture();

    // "/" puts the zoom and the pan back.
    view.zoom = 120;
    view.panX = 300;
    view.panY = -200;
    QTest::keyClick(f.Picture(), Qt::Key_Slash);
    QCOMPARE(view.zoom, 50.f);
    QCOMPARE(view.panX, 0.f);
    QCOMPARE(view.panY, 0.f);
    QCOMPARE(view.originX, float(picture->width() / 2));

    // Show All: a shape far off to one side comes into the picture whole,
    // at the largest zoom step that fits.
    auto& ring = f.state.tunnelShape.nodeRing;
    // Put into the state directly, past the commands, which is why the undo history is still empty
    // at the end. Inside and outside points together span 12 to 16.5 across and 8 to 10.5 upwards.
    ring = {testing::Node(12, 8, 12.5f, 8.5f), testing::Node(16, 8, 16.5f, 8.5f), testing::Node(16, 10, 16.5f, 10.5f)};
    f.window->ShowAll();
    // Outside points are included, as they reach half a unit further than the inside ones to the
    // right and to the top.
    for (const ShapeNode& node : ring) {
        for (const Vector3D& p : {node.insidePoint, node.outsidePoint}) {
            const ShapePoint at = ShapeToScreen(view, p.x, p.y);
            QVERIFY(at.x > 0 && at.x < picture->width() && at.y > 0 && at.y < picture->height());
        }
    }
    const ShapePoint middle = ShapeToScreen(view, 14.25f, 9.25f);
    // The middle of the spans is (12 + 16.5) / 2 = 14.25 and (8 + 10.5) / 2 = 9.25. One pixel of
    // leeway allows for rounding.
    QVERIFY(std::fabs(middle.x - picture->width() / 2) <= 1 && std::fabs(middle.y - picture->height() / 2) <= 1);
    QVERIFY(view.zoom >= 90 && view.zoom <= 200);
    ShapeView wider = view;
    wider.zoom += kZoomStep;
    UpdateOrigin(wider, picture->width(), picture->height());
    // The shape is 4.5 units wide and 2.5 high, and one more step must exceed four fifths of the
    // picture in one direction. In a picture of 792 x 534, zoom 140 needs 630 of the 633.6 pixels
    // allowed, while 150 would need 675.
    QVERIFY(4.5f * wider.zoom > 0.8f * picture->width() || 2.5f * wider.zoom > 0.8f * picture->height());
    // Of an empty shape, the default view.
    ring.clear();
    // Without points there are no spans to fit, so this case has to be handled apart and falls
    // back to the defaults.
    QTest::keyClick(f.Picture(), Qt::Key_Home);
    QCOMPARE(view.zoom, 50.f);
    QCOMPARE(view.panX, 0.f);
    QVERIFY(f.window->UndoStack().count() == 0);  // the view is no change of the shape
}

void TestMainWindow::escapeAndCtrlClickDeselect() {
    Fixture f;
    QVERIFY(f.Ready());
    auto& ring = f.state.tunnelShape.nodeRing;
    f.state.shapeView.selectedNode = 2;
    QTest::keyClick(f.Picture(), Qt::Key_Escape);
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    // The orange edge of the selection is gone from the picture.
    const ShapePoint from = ShapeToScreen(f.state.shapeView, -2, 3);
    const QImage shown = f.Picture()->grab().toImage();
    // The edge from node 2 runs straight down the screen, from (-2, 3) to (-2, -1), which is 200
    // pixels at zoom 50. A pixel 25 below its start is clear of the node's markers and shows the
    // edge's own colour.
    QCOMPARE(QColor(shown.pixel(int(from.x), int(from.y) + 25)), QColor(0, 0, 255));

    // Ctrl+click on empty space clears the selection and adds nothing;
    // Ctrl+click on a point picks it.
    f.state.shapeView.selectedNode = 1;
    // At zoom 50 and the starting size this is pixel (146, 67), well away from the Box's points.
    // The plain click further down uses the same spot, so the modifier is the one difference.
    const ShapePoint empty = ShapeToScreen(f.state.shapeView, -5, 4);
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(ring.size(), std::size_t{4});
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    const ShapePoint outside = ShapeToScreen(f.state.shapeView, 2.5f, 3.5f);
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(outside.x), int(outside.y)));
    // The outside point of node 1 is at (2.5, 3.5). The selection consists of the index and the
    // flag for which of the node's two points was hit.
    QCOMPARE(f.state.shapeView.selectedNode, 1);
    QVERIFY(f.state.shapeView.selectedIsOutside);
    // A plain click on empty space still adds a node.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(ring.size(), std::size_t{5});
    // One step for the added node. The changes of the selection before it are not recorded.
    QVERIFY(f.window->UndoStack().count() == 1);
}

void TestMainWindow::wheelZoomsAboutTheCursor() {
    Fixture f;
    QVERIFY(f.Ready());
    ShapeView& view = f.state.shapeView;
    // Sends a wheel event straight to the picture, with the turn as its angle; 120 is one notch of
    // an ordinary wheel. The position is given in the picture's own coordinates and on the screen.
    const auto turn = [&](int delta, QPointF at) {
        QWheelEvent event(at, f.Picture()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Picture(), &event);
    };
    const QPointF at(600, 120);
    // The point of the shape under the cursor, taken before the turn. It must be found at the same
    // pixel afterwards, which requires the pan to change along with the zoom.
    const ShapePoint under = ScreenToShape(view, float(at.x()), float(at.y()));
    turn(120, at);
    QCOMPARE(view.zoom, 60.f);
    const ShapePoint now = ShapeToScreen(view, under.x, under.y);
    QVERIFY(std::fabs(now.x - 600) < 0.01f && std::fabs(now.y - 120) < 0.01f);
    // Half notches add up; the drawing follows.
    turn(60, at);
    // Half a notch is kept but changes nothing yet. The next 60 make it a full 120, and the zoom
    // moves on by one step.
    QCOMPARE(view.zoom, 60.f);
    turn(60, at);
    QCOMPARE(view.zoom, 70.f);
    turn(-240, at);
    // Two notches back in one event count as two steps, from 70 to 50.
    QCOMPARE(view.zoom, 50.f);
    const ShapePoint node = ShapeToScreen(view, 2, -1);
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(int(node.x) + 3, int(node.y) - 2)), QColor(128, 128, 255));
    // The limits of the zoom buttons hold.
    turn(120 * 30, at);
    // Thirty notches would ask for 350. The zoom stops at 200, the same upper limit that the
    // buttons have.
    QCOMPARE(view.zoom, 200.f);
    // The pan stays within 20 times the zoom, 4000 here, even though zooming about a point off the
    // middle keeps pushing it outwards.
    QVERIFY(std::fabs(view.panX) <= 20 * 200 && std::fabs(view.panY) <= 20 * 200);
    QVERIFY(f.window->UndoStack().count() == 0);  // the view is no change of the shape
}

void TestMainWindow::standardShortcuts() {
    Fixture f;
    QVERIFY(f.Ready());
    QWidget* picture = f.Picture();
    f.dialogs.CancelOpen();
    QTest::keyClick(picture, Qt::Key_O, Qt::ControlModifier);
    f.dialogs.CancelSave();
    QTest::keyClick(picture, Qt::Key_S, Qt::ControlModifier);  // Untitled: Save asks for a file
    // Counted after both keys, so one call of each kind shows that neither shortcut fired twice,
    // for instance through the menu and the toolbar together.
    QCOMPARE(f.dialogs.CallsOf(Kind::Open).size(), std::size_t{1});
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{1});
    QTest::keyClick(picture, Qt::Key_N, Qt::ControlModifier);  // the Box unchanged: no question
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    QTest::keyClick(picture, Qt::Key_Z, Qt::ControlModifier);
    // Back to the Box's four nodes: New is a step that can be undone.
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    // In the snap box undo and redo are the box's, not the shape's; Quit
    // works there too.
    f.SnapBox()->setFocus();
    // Sent to the box while the shape has a step to redo. The ring keeps its four nodes, and the
    // same key sent to the picture then empties it.
    QTest::keyClick(f.SnapBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QTest::keyClick(picture, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    QTest::keyClick(picture, Qt::Key_2, Qt::ControlModifier);  // the Rounded pre-shape
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{8});
    f.SnapBox()->setFocus();
    QTest::keyClick(f.SnapBox(), Qt::Key_Q, Qt::ControlModifier);  // a new drawing, unchanged: no question
    // Quit hides the window by closing it. The window object belongs to the Fixture and still
    // exists, so it can be asked.
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.dialogs.Questions().empty());
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::editorTellsItsSelection() {
    // A screen reader hears the drawing area's name and, as its value, the
    // selected point and where it is.
    Fixture f;
    QVERIFY(f.Ready());
    // The interface that a screen reader would use is queried without one running. Qt owns it, so
    // it is not deleted here.
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(f.Picture());
    QVERIFY(editor);
    QCOMPARE(editor->text(QAccessible::Name), QString("Tunnel shape"));
    QVERIFY(!editor->text(QAccessible::Description).isEmpty());
    QCOMPARE(editor->text(QAccessible::Value), QString("No node selected"));
    const ShapePoint outside = ShapeToScreen(f.state.shapeView, 2.5f, 3.5f);
    // Ctrl picks the point without any risk of adding a node, which would change the numbering in
    // the text.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(outside.x), int(outside.y)));
    QCOMPARE(editor->text(QAccessible::Value), QString("Node 1, outside point at x 2.5, y 3.5"));
    QTest::keyClick(f.Picture(), Qt::Key_F);  // the point moves with the flip
    // The value is made from the current shape when it is asked for, so the flip changes y from
    // 3.5 to -3.5 while the selected point stays the same.
    QCOMPARE(editor->text(QAccessible::Value), QString("Node 1, outside point at x 2.5, y -3.5"));
    QTest::keyClick(f.Picture(), Qt::Key_Escape);
    QCOMPARE(editor->text(QAccessible::Value), QString("No node selected"));
}

void TestMainWindow::recentFilesShowTheirFolders() {
    // Declared before the settings, which write to a file in this folder when they are destroyed
    // and so must go first.
    QTemporaryDir storeFolder;
    QSettings store(storeFolder.filePath("ostravel.conf"), QSettings::IniFormat);
    Fixture f;
    // A second window with a store of its own, so the test does not touch the user's settings. It
    // shares the Fixture's state and dialogs.
    MainWindow window(f.state, f.dialogs, f.folder.path().toStdString(), &store);
    const std::string shape = f.Path("roof.kvts");
    QVERIFY(WriteShapeFile(shape, f.state.tunnelShape).ok);
    window.OpenShapeFile(shape);
    QMenu* recent = window.findChild<QMenu*>("recentShapesMenu");
    QVERIFY(recent);
    // The list is filled when the menu is about to open. Emitting the signal does that without
    // putting a menu on the screen, where it would wait for input.
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 1);
    // Taken after the signal, since filling the menu creates the entries.
    const QAction* entry = recent->actions().first();
    // The name, then the folder it is in; the whole path as the tooltip.
    QVERIFY2(entry->text().startsWith("&1 roof.kvts"), qPrintable(entry->text()));
    QVERIFY2(entry->text().contains(QFileInfo(f.folder.path()).fileName()), qPrintable(entry->text()));
    QCOMPARE(entry->toolTip(), QDir::toNativeSeparators(QString::fromStdString(shape)));
    QMenu* tracks = window.findChild<QMenu*>("recentTracksMenu");
    emit tracks->aboutToShow();
    QCOMPARE(tracks->actions().first()->text(), QString("No recent tracks"));
    // An empty list shows a placeholder that cannot be chosen, so the menu itself can still be
    // opened.
    QVERIFY(!tracks->actions().first()->isEnabled());
}

void TestMainWindow::helpAndAbout() {
    Fixture f;
    QVERIFY(f.Ready());
    // About names the program, its version and its licence.
    f.Action("actionAbout")->trigger();
    // Not const, as the list is a copy of the messages so far and is fetched again after the next
    // command.
    auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].title, std::string("About Ostravel"));
    QVERIFY(QString::fromStdString(messages[0].text).contains("Ostravel 1.3.1.1"));
    QVERIFY(QString::fromStdString(messages[0].text).contains("GPL-3.0-or-later"));

    // The user guide where it is not: said, nothing opens.
    f.window->SetUserGuidePath(f.Path("missing.md"));
    QTest::keyClick(f.Picture(), Qt::Key_F1);
    messages = f.dialogs.Messages();
    // The count runs on from the About message, so the new one is at index 1.
    QCOMPARE(messages.size(), std::size_t{2});
    QCOMPARE(messages[1].icon, Icon::Exclamation);
    // Checked before the real guide is opened, so a browser found later must come from the second
    // try.
    QVERIFY(f.window->findChildren<QTextBrowser*>().isEmpty());

    // The guide shown as text in a window of its own.
    f.window->SetUserGuidePath(std::string(OSTRAVEL_SOURCE_DIR) + "/docs/user-guide.md");
    QTest::keyClick(f.Picture(), Qt::Key_F1);
    auto* guide = f.window->findChild<QTextBrowser*>("userGuide");
    QVERIFY(guide);
    // The guide is a child of the main window, which is how findChild reaches it, yet it is a
    // top-level window of its own.
    QVERIFY(guide->isWindow() && guide->isVisible());
    QVERIFY(guide->toPlainText().contains("Ostravel user guide"));
    // Still the two messages from before: a guide that opens reports nothing.
    QCOMPARE(f.dialogs.Messages().size(), std::size_t{2});
}

void TestMainWindow::droppedTrackStartsTheTrackCommand() {
    Fixture f;
    QVERIFY(f.Ready());
    const std::string track = f.Path("dropped.kvtrack");
    {
        // The inner block closes the file, so the bytes are on disk when the command reads it.
        QFile file(QString::fromStdString(track));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts like a track but cannot be read as one. The command thus ends in a message that
        // names the file, and no settings dialog has to be handled.
        file.write("KVRD and then nothing a track has");
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(track))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window, since a real drag would need the platform's
    // pointer. The enter event comes first, as in a real drag, and its acceptance is what allows a
    // drop.
    QApplication::sendEvent(f.window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &drop);
    // Waits for the message, so the command may also start after the drop event has been handled.
    QTRY_COMPARE(f.dialogs.Messages().size(), std::size_t{1});
    // No open dialog: the dropped file is the track.
    QVERIFY(f.dialogs.CallsOf(Kind::Open).empty());
    QVERIFY(QString::fromStdString(f.dialogs.Messages()[0].text).contains("\u201cdropped.kvtrack\u201d"));

    // Other files are not taken.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.Path("notes.txt")))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts from refused, so that an event accepted afterwards must have been accepted by the
    // window.
    refused.setAccepted(false);
    QApplication::sendEvent(f.window.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void TestMainWindow::fitOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    // Nothing is moved or resized while the frame lies wholly in the available area.
    QTest::newRow("inside stays") << QRect(100, 50, 792, 586) << QRect(0, 0, 1280, 1024) << QRect(100, 50, 792, 586);
    // 900 + 792 and 800 + 586 both pass the edges, so the frame moves back to 1280 - 792 = 488 and
    // 1024 - 586 = 438 at its full size.
    QTest::newRow("off the right and bottom")
        << QRect(900, 800, 792, 586) << QRect(0, 0, 1280, 1024) << QRect(488, 438, 792, 586);
    // The available area starts at y = 24 here, so the frame goes to the area's own corner and not
    // to (0, 0).
    QTest::newRow("above and left") << QRect(-300, -40, 792, 586) << QRect(0, 24, 1280, 1000)
                                    << QRect(0, 24, 792, 586);
    // The area begins at x = 1280. Positions are absolute across the screens, and 1500 + 792 =
    // 2292 stays below its right edge at 3200.
    QTest::newRow("second screen") << QRect(1500, 100, 792, 586) << QRect(1280, 0, 1920, 1080)
                                   << QRect(1500, 100, 792, 586);
    // Twice the scale on 1280 x 1024: 640 x 512 logical pixels. The window
    // shrinks to the minimum and keeps its top left corner on the screen.
    QTest::newRow("larger than the screen")
        << QRect(-76, -37, 792, 586) << QRect(0, 0, 640, 512) << QRect(0, 0, 773, 512);
}

void TestMainWindow::fitOnScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    // The minimum size takes part in the last row: the width can shrink from 792 to 773 and no
    // further, though the area is 640 wide, while the height goes down to the area's 512, well
    // above the minimum of 148.
    QCOMPARE(FitOnScreen(frame, available, QSize(773, 148)), fitted);
}

// Makes main() with the QApplication that the widgets need. The moc output is included after it
// because the test class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
