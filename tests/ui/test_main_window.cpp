// The main window: its controls, start-up, the shortcut keys, the snap box,
// the edit commands, the shape file commands and the layout on resizing.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>
#include <QToolButton>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

#include "shape/RingEdit.h"
#include "shape/ShapeFile.h"
#include "shape/ShapeViewOps.h"
#include "support/ScriptedDialogLayer.h"
#include "tunnel/AppState.h"
#include "ui/WindowPlacement.h"
#include "ui/frmMain.h"

using namespace ostravel;

namespace {

using Kind = ScriptedDialogLayer::Kind;
using Icon = DialogLayer::MessageIcon;

// A shown, active main window over fresh state, in a temporary program folder.
struct Fixture {
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    std::unique_ptr<frmMain> window;

    Fixture() {
        window = std::make_unique<frmMain>(state, dialogs, folder.path().toStdString());
        window->show();
        window->activateWindow();
    }
    bool Ready() { return QTest::qWaitForWindowActive(window.get()); }

    template <typename T>
    T* Find(const char* name) const {
        return window->findChild<T*>(name);
    }
    QWidget* Picture() const { return Find<QWidget>("pbShape"); }
    QLineEdit* SnapBox() const { return Find<QLineEdit>("txtSnap"); }
    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void toolbar_data();
    void toolbar();
    void startUp();
    void keys_data();
    void keys();
    void snapBoxKeysLeaveTheShape_data();
    void snapBoxKeysLeaveTheShape();
    void shortcutTable_data();
    void shortcutTable();
    void keysReachTheFocusedControl();
    void snapBox_data();
    void snapBox();
    void insertAndDelete();
    void otherCommands();
    void openShape();
    void saveShape();
    void resizing();
    void escapeAndCtrlClickDeselect();
    void wheelZoomsAboutTheCursor();
    void standardShortcuts();
    void readerReasonsAsDetail();
    void droppedTrackStartsTheTrackCommand();
    void fitOnScreen_data();
    void fitOnScreen();
};

void TestMainWindow::toolbar_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("toggle");

    QTest::newRow("new") << "btnShapeTools_0" << 0 << "New Tunnel Shape" << false;
    QTest::newRow("open") << "btnShapeTools_3" << 28 << "Open Tunnel Shape..." << false;
    QTest::newRow("save") << "btnShapeTools_4" << 56 << "Save Tunnel Shape..." << false;
    QTest::newRow("track") << "btnToolBar_0" << 88 << "Make 3DS Object for Track..." << false;
    QTest::newRow("inside") << "chkShowNodes_0" << 124 << "Show Inside Nodes" << true;
    QTest::newRow("outside") << "chkShowNodes_1" << 152 << "Show Outside Nodes" << true;
    QTest::newRow("box") << "btnPreShapes_0" << 188 << "Pre-Shape - Box" << false;
    QTest::newRow("rounded") << "btnPreShapes_1" << 216 << "Pre-Shape - Rounded" << false;
    QTest::newRow("mirror") << "btnShapeTools_8" << 252 << "Mirror Tunnel ( M )" << false;
    QTest::newRow("flip") << "btnShapeTools_9" << 280 << "Flip Tunnel ( F )" << false;
    QTest::newRow("insert") << "btnShapeTools_1" << 308 << "Insert Node ( I )" << false;
    QTest::newRow("delete") << "btnShapeTools_2" << 336 << "Delete Node ( DEL )" << false;
    QTest::newRow("zoom in") << "btnShapeTools_5" << 448 << "Zoom In ( + )" << false;
    QTest::newRow("zoom out") << "btnShapeTools_6" << 476 << "Zoom Out ( - )" << false;
    QTest::newRow("reset zoom") << "btnShapeTools_7" << 504 << "Reset Default Zoom ( / )" << false;
    QTest::newRow("snap") << "chkSnapTo" << 540 << "Snap" << true;
}

void TestMainWindow::toolbar() {
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(QString, tooltip);
    QFETCH(bool, toggle);

    Fixture f;
    auto* button = f.Find<QAbstractButton>(name.toUtf8().constData());
    QVERIFY(button);
    QCOMPARE(button->geometry(), QRect(left, 0, 29, 29));
    QCOMPARE(button->toolTip(), tooltip);
    QCOMPARE(button->isCheckable(), toggle);
    QCOMPARE(button->isChecked(), toggle);  // every toggle starts checked
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!button->icon().isNull());
    QVERIFY(!button->icon().pixmap(16, 16).isNull());
}

void TestMainWindow::startUp() {
    // Whatever the state held before, the window starts from the Box.
    QTemporaryDir folder;
    AppState state;
    state.currentTrackPath = "/somewhere/old.kvtrack";
    state.trackLoaded = true;
    state.shapeView.zoom = 120;
    state.shapeView.selectedNode = 3;
    ScriptedDialogLayer dialogs;
    frmMain window(state, dialogs, folder.path().toStdString());
    QCOMPARE(state.currentTrackPath, std::string());
    QCOMPARE(state.trackLoaded, false);
    QCOMPARE(state.shapeView.zoom, 50.f);
    QCOMPARE(state.shapeView.selectedNode, -1);
    QCOMPARE(state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.x, 2.f);
    QCOMPARE(state.tunnelShape.nodeRing[0].insidePoint.y, -1.f);

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), QString("Ostravel - v1.3.1.1"));
    QVERIFY(!window.windowIcon().isNull());
    // The specified client area, and the status bar below the picture.
    QCOMPARE(window.size(), QSize(792, 566 + frmMain::kStatusBarHeight));
    QCOMPARE(window.findChild<QWidget*>("pbShape")->geometry(), QRect(0, 32, 792, 534));
    QCOMPARE(window.findChild<QWidget*>("statusBar")->geometry(), QRect(0, 566, 792, frmMain::kStatusBarHeight));
    QCOMPARE(QApplication::focusWidget(), window.findChild<QWidget*>("pbShape"));
    QCOMPARE(state.shapeView.originX, 396.f);
    QCOMPARE(state.shapeView.originY, 267.f);

    auto* snap = window.findChild<QLineEdit*>("txtSnap");
    QCOMPARE(snap->text(), QString("0.5"));
    QCOMPARE(snap->maxLength(), 5);
    QCOMPARE(snap->geometry(), QRect(576, 10, 41, 19));
    QCOMPARE(snap->toolTip(), QString("Snap Interval"));
    QCOMPARE(window.findChild<QLabel*>("Label3")->geometry(), QRect(644, 4, 125, 21));
    QCOMPARE(window.findChild<QLabel*>("Label1")->text(), QString("X="));
    QCOMPARE(window.findChild<QLabel*>("Label2")->text(), QString("Y="));
    QCOMPARE(window.findChild<QLabel*>("lblMousePos_0")->text(), QString("00.00"));
    QCOMPARE(window.findChild<QLabel*>("lblMousePos_1")->geometry(), QRect(724, 8, 41, 13));

    // The first drawing is there: the Box's node 0 inside marker.
    const QImage shown = window.findChild<QWidget*>("pbShape")->grab().toImage();
    QCOMPARE(QColor(shown.pixel(396 + 100 + 3, 267 + 50 - 2)), QColor(128, 128, 255));

    // Program folder + name: one "/" between them.
    QCOMPARE(window.ProgramFolderPlus("tracks"), folder.path().toStdString() + "/tracks");
    frmMain slashed(state, dialogs, folder.path().toStdString() + "/");
    QCOMPARE(slashed.ProgramFolderPlus("elements"), folder.path().toStdString() + "/elements");
}

void TestMainWindow::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Expected with the Box, node 0 selected, zoom 100.
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("x0");  // node 0 inside point
    QTest::addColumn<float>("y0");
    QTest::addColumn<int>("selected");

    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    QTest::newRow("I inserts") << int(Qt::Key_I) << none << 5 << 100.f << 2.f << -1.f << 0;
    QTest::newRow("Delete deletes") << int(Qt::Key_Delete) << none << 3 << 100.f << 2.f << 3.f << -1;
    QTest::newRow("keypad + zooms in") << int(Qt::Key_Plus) << pad << 4 << 110.f << 2.f << -1.f << 0;
    QTest::newRow("main =/+ key zooms in") << int(Qt::Key_Equal) << none << 4 << 110.f << 2.f << -1.f << 0;
    QTest::newRow("main + with Shift") << int(Qt::Key_Plus) << shift << 4 << 110.f << 2.f << -1.f << 0;
    QTest::newRow("keypad - zooms out") << int(Qt::Key_Minus) << pad << 4 << 90.f << 2.f << -1.f << 0;
    QTest::newRow("main - zooms out") << int(Qt::Key_Minus) << none << 4 << 90.f << 2.f << -1.f << 0;
    QTest::newRow("main - with Shift") << int(Qt::Key_Underscore) << shift << 4 << 90.f << 2.f << -1.f << 0;
    QTest::newRow("keypad / resets") << int(Qt::Key_Slash) << pad << 4 << 50.f << 2.f << -1.f << 0;
    QTest::newRow("main / resets") << int(Qt::Key_Slash) << none << 4 << 50.f << 2.f << -1.f << 0;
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
    f.state.shapeView.selectedNode = 0;
    QWidget* widget = f.Picture();
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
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
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << ".5";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "0.5";
    QTest::newRow("I") << int(Qt::Key_I) << none << "0.5";
    QTest::newRow("Shift+M") << int(Qt::Key_M) << shift << "0.5";
    QTest::newRow("F") << int(Qt::Key_F) << none << "0.5";
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << pad << "0.5";
    QTest::newRow("main -") << int(Qt::Key_Minus) << none << "0.5";
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << pad << "0.5";
    QTest::newRow("main /") << int(Qt::Key_Slash) << none << "0.5";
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
    const TunnelShape before = f.state.tunnelShape;
    QLineEdit* snap = f.SnapBox();
    snap->setFocus();
    snap->deselect();
    snap->setCursorPosition(0);
    QTest::keyClick(snap, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(SameShape(f.state.tunnelShape, before));
    QCOMPARE(f.state.shapeView.zoom, 100.f);
    QCOMPARE(f.state.shapeView.selectedNode, 0);
    QCOMPARE(snap->text(), text);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(snap));
    QVERIFY(!f.window->UndoStack().canUndo());
}

void TestMainWindow::shortcutTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("command");  // btnShapeTools index, -1 none

    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    QTest::newRow("I") << int(Qt::Key_I) << none << 1;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 2;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << pad << 5;
    QTest::newRow("main + (Shift with =)") << int(Qt::Key_Plus) << shift << 5;
    QTest::newRow("main =") << int(Qt::Key_Equal) << none << 5;
    QTest::newRow("keypad =") << int(Qt::Key_Equal) << pad << -1;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << pad << 6;
    QTest::newRow("main -") << int(Qt::Key_Minus) << none << 6;
    QTest::newRow("main _ (Shift with -)") << int(Qt::Key_Underscore) << shift << 6;
    QTest::newRow("keypad _") << int(Qt::Key_Underscore) << pad << -1;
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << pad << 7;
    QTest::newRow("main /") << int(Qt::Key_Slash) << none << 7;
    QTest::newRow("M") << int(Qt::Key_M) << none << 8;
    QTest::newRow("Shift+M") << int(Qt::Key_M) << shift << 8;
    QTest::newRow("F") << int(Qt::Key_F) << none << 9;
    QTest::newRow("Shift+F") << int(Qt::Key_F) << shift << 9;
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << 9;
    QTest::newRow("A") << int(Qt::Key_A) << none << -1;
    QTest::newRow("Insert is not a shortcut") << int(Qt::Key_Insert) << none << -1;
}

void TestMainWindow::shortcutTable() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, command);
    QCOMPARE(frmMain::ShortcutCommand(key, Qt::KeyboardModifiers(modifiers)), command);
}

void TestMainWindow::keysReachTheFocusedControl() {
    // Delete in the snap box edits the text and leaves the selected node
    // alone; the focus stays in the box.
    Fixture f;
    QVERIFY(f.Ready());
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
    f.Find<QAbstractButton>("btnShapeTools_8")->click();  // Mirror
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.x, -2.f);
    snap->setFocus();
    QTest::keyClick(snap, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.x, -2.f);
    QCOMPARE(snap->text(), QString(".5"));

    // Enter hands the keyboard back to the picture, where Delete deletes.
    QTest::keyClick(snap, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    QTest::keyClick(f.Picture(), Qt::Key_Delete);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{3});
    QCOMPARE(f.state.shapeView.selectedNode, -1);

    // Clicking the picture gives it the focus back from the box.
    snap->setFocus();
    const ShapePoint empty = ShapeToScreen(f.state.shapeView, -5, -4);
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
}

void TestMainWindow::snapBox_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("focusSelects");  // gives the box the focus, selecting all
    QTest::addColumn<QString>("typed");      // '<' is Backspace
    QTest::addColumn<QString>("result");

    QTest::newRow("second digit rejected") << "" << false << "12" << "1";
    QTest::newRow("one digit, point, two digits") << "" << false << "1.255" << "1.25";
    QTest::newRow("point first, then no digit") << "" << false << ".5" << ".";
    QTest::newRow("letters rejected") << "" << false << "a-x" << "";
    QTest::newRow("digit replaces the selected 0.5") << "0.5" << true << "7" << "7";
    QTest::newRow("selected four characters reject a digit") << "0.25" << true << "7" << "0.25";
    QTest::newRow("backspace always") << "0.25" << false << "<<" << "0.";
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
    QCOMPARE(snap->selectedText(), start);  // the focus selects the whole text
    if (!focusSelects) {
        snap->deselect();
        snap->end(false);
    }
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
    auto& ring = f.state.tunnelShape.nodeRing;
    auto* insert = f.Find<QAbstractButton>("btnShapeTools_1");
    auto* remove = f.Find<QAbstractButton>("btnShapeTools_2");

    // No selection: nothing at all, not even the focus moves.
    f.SnapBox()->setFocus();
    insert->click();
    remove->click();
    QCOMPARE(ring.size(), std::size_t{4});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.SnapBox()));

    // Insert after the selected last node: the midpoint to node 0 at the
    // end of the ring; the selection stays.
    f.state.shapeView.selectedNode = 3;
    insert->click();
    QCOMPARE(ring.size(), std::size_t{5});
    QCOMPARE(ring[4].insidePoint.x, 0.f);
    QCOMPARE(ring[4].insidePoint.y, -1.f);
    QCOMPARE(f.state.shapeView.selectedNode, 3);
    QCOMPARE(QApplication::focusWidget(), f.Picture());

    // Delete removes the selected node and clears the selection.
    f.SnapBox()->setFocus();
    remove->click();
    QCOMPARE(ring.size(), std::size_t{4});
    QCOMPARE(ring[3].insidePoint.x, 0.f);
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
}

void TestMainWindow::otherCommands() {
    Fixture f;
    QVERIFY(f.Ready());
    auto& ring = f.state.tunnelShape.nodeRing;

    f.state.shapeView.selectedNode = 1;
    f.Find<QAbstractButton>("btnPreShapes_1")->click();
    QCOMPARE(ring.size(), std::size_t{8});
    QCOMPARE(ring[0].outsidePoint.x, 2.5f);
    QCOMPARE(ring[0].outsidePoint.y, 0.f);
    QCOMPARE(f.state.shapeView.selectedNode, -1);

    f.state.shapeView.zoom = 80;
    f.dialogs.AnswerSaveChanges(DialogLayer::SaveChangesAnswer::Discard);  // the Rounded is not saved
    f.Find<QAbstractButton>("btnShapeTools_0")->click();
    QVERIFY(ring.empty());
    QCOMPARE(f.state.shapeView.zoom, 50.f);

    // The show toggles redraw: with the inside points hidden the Box's
    // inside marker is gone from the picture.
    f.dialogs.AnswerSaveChanges(DialogLayer::SaveChangesAnswer::Discard);  // nor is the empty shape
    f.Find<QAbstractButton>("btnPreShapes_0")->click();
    const ShapePoint node = ShapeToScreen(f.state.shapeView, 2, -1);
    const QPoint inMarker(int(node.x) + 3, int(node.y) - 2);  // off the connector
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(inMarker)), QColor(128, 128, 255));
    f.SnapBox()->setFocus();
    f.Find<QAbstractButton>("chkShowNodes_0")->click();
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(inMarker)), QColor(0, 0, 0));
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    // Hidden points cannot be picked.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(int(node.x), int(node.y)));
    QCOMPARE(ring.size(), std::size_t{5});

    // Zoom buttons clamp the pan; no other toolbar index does anything but
    // the focus.
    f.state.shapeView.zoom = 200;
    f.state.shapeView.panX = 4000;
    f.Find<QAbstractButton>("btnShapeTools_6")->click();
    QCOMPARE(f.state.shapeView.zoom, 190.f);
    QCOMPARE(f.state.shapeView.panX, 3800.f);
    QCOMPARE(f.state.shapeView.originX, 396.f + 3800.f);
    f.SnapBox()->setFocus();
    f.window->btnToolBar_Click(1);
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    QCOMPARE(f.dialogs.calls.size(), std::size_t{2});  // the questions before New and the Box
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::openShape() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* open = f.Find<QAbstractButton>("btnShapeTools_3");

    // A rounded shape on disk.
    TunnelShape rounded;
    ShapeView unused;
    LoadPreShape(rounded, unused, kPreShapeRounded);
    const std::string good = f.Path("rounded.kvts");
    QVERIFY(WriteShapeFile(good, rounded).ok);

    // Cancelled: nothing happens.
    f.dialogs.CancelOpen();
    f.SnapBox()->setFocus();
    open->click();
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.SnapBox()));

    // The dialog's arguments, then the shape is read.
    f.dialogs.AnswerOpen(good);
    f.state.shapeView.selectedNode = 2;
    open->click();
    const auto opens = f.dialogs.CallsOf(Kind::Open);
    QCOMPARE(opens.size(), std::size_t{2});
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
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{8});
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    QCOMPARE(QApplication::focusWidget(), f.Picture());

    // Not a shape file: the error message, the shape as it was.
    const std::string bad = f.Path("bad.kvts");
    {
        QFile file(QString::fromStdString(bad));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("KVRD not a shape");
    }
    f.dialogs.AnswerOpen(bad);
    open->click();
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].text, std::string("Error - Invalid Tunnel Shape File!"));
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QCOMPARE(messages[0].owner, static_cast<QWidget*>(f.window.get()));
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{8});
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::saveShape() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* save = f.Find<QAbstractButton>("btnShapeTools_4");

    f.dialogs.CancelSave();
    save->click();
    QVERIFY(f.dialogs.Messages().empty());

    const std::string target = f.Path("box.kvts");
    f.dialogs.AnswerSave(target);
    save->click();
    const auto saves = f.dialogs.CallsOf(Kind::Save);
    QCOMPARE(saves.size(), std::size_t{2});
    const auto& call = saves[1];
    QCOMPARE(call.fileName, std::string());
    QCOMPARE(call.overwritePrompt, true);
    QCOMPARE(call.filter, std::string("KVTS Tunnel Shapes (*.kvts)|*.kvts"));
    QCOMPARE(call.filterIndex, 1);
    QCOMPARE(call.initialDir, f.Path("elements"));
    QCOMPARE(call.title, std::string("Save Tunnel Shape As..."));
    QCOMPARE(call.defaultExt, std::string("kvts"));
    QCOMPARE(call.owner, static_cast<QWidget*>(f.window.get()));
    TunnelShape back;
    ShapeView view;
    QVERIFY(ReadShapeFile(back, target));
    QCOMPARE(back.nodeRing.size(), std::size_t{4});
    QCOMPARE(back.nodeRing[1].outsidePoint.y, 3.5f);

    // A file that cannot be written is reported, not passed over.
    f.dialogs.AnswerSave(f.Path("no-such-folder/box.kvts"));
    save->click();
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(messages[0].text).startsWith("The tunnel shape could not be saved: "));
    QVERIFY(messages[0].text.size() > std::string("The tunnel shape could not be saved: ").size());
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::resizing() {
    Fixture f;
    QVERIFY(f.Ready());
    QWidget* picture = f.Picture();
    constexpr int bar = frmMain::kStatusBarHeight;

    // The window keeps the whole toolbar: the read-out's frame ends at 769.
    const QSize minimum = f.window->minimumSize();
    QVERIFY(minimum.width() >= 769);
    QVERIFY(minimum.width() < 792);
    QVERIFY(minimum.height() > 32 + bar);
    f.window->resize(300, 100);
    QTRY_COMPARE(f.window->size(), minimum);

    // The picture follows any size the window takes (without the minimum).
    f.window->setMinimumSize(0, 0);
    f.window->resize(500, 400);
    QTRY_COMPARE(picture->size(), QSize(500, 368 - bar));
    QCOMPARE(f.state.shapeView.originX, 250.f);
    QCOMPARE(f.state.shapeView.originY, float((368 - bar) / 2));
    QCOMPARE(f.Find<QWidget>("statusBar")->geometry(), QRect(0, 400 - bar, 500, bar));

    // A client height below the toolbar leaves a picture of height 0.
    f.window->resize(300, 20);
    QTRY_COMPARE(picture->size(), QSize(300, 0));
    QCOMPARE(f.state.shapeView.originY, 0.f);

    // Minimised, the picture keeps its size; restored, it fits again.
    f.window->resize(640, 480);
    QTRY_COMPARE(picture->size(), QSize(640, 448 - bar));
    f.window->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(f.window->isMinimized());
    f.window->resize(400, 300);
    f.window->Form_Resize();
    QCOMPARE(picture->size(), QSize(640, 448 - bar));
    f.window->setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(picture->size(), QSize(400, 268 - bar));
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
    QCOMPARE(QColor(shown.pixel(int(from.x), int(from.y) + 25)), QColor(0, 0, 255));

    // Ctrl+click on empty space clears the selection and adds nothing;
    // Ctrl+click on a point picks it.
    f.state.shapeView.selectedNode = 1;
    const ShapePoint empty = ShapeToScreen(f.state.shapeView, -5, 4);
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(ring.size(), std::size_t{4});
    QCOMPARE(f.state.shapeView.selectedNode, -1);
    const ShapePoint outside = ShapeToScreen(f.state.shapeView, 2.5f, 3.5f);
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::ControlModifier, QPoint(int(outside.x), int(outside.y)));
    QCOMPARE(f.state.shapeView.selectedNode, 1);
    QVERIFY(f.state.shapeView.selectedIsOutside);
    // A plain click on empty space still adds a node.
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(int(empty.x), int(empty.y)));
    QCOMPARE(ring.size(), std::size_t{5});
    QVERIFY(f.window->UndoStack().count() == 1);
}

void TestMainWindow::wheelZoomsAboutTheCursor() {
    Fixture f;
    QVERIFY(f.Ready());
    ShapeView& view = f.state.shapeView;
    const auto turn = [&](int delta, QPointF at) {
        QWheelEvent event(at, f.Picture()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Picture(), &event);
    };
    const QPointF at(600, 120);
    const ShapePoint under = ScreenToShape(view, float(at.x()), float(at.y()));
    turn(120, at);
    QCOMPARE(view.zoom, 60.f);
    const ShapePoint now = ShapeToScreen(view, under.x, under.y);
    QVERIFY(std::fabs(now.x - 600) < 0.01f && std::fabs(now.y - 120) < 0.01f);
    // Half notches add up; the drawing follows.
    turn(60, at);
    QCOMPARE(view.zoom, 60.f);
    turn(60, at);
    QCOMPARE(view.zoom, 70.f);
    turn(-240, at);
    QCOMPARE(view.zoom, 50.f);
    const ShapePoint node = ShapeToScreen(view, 2, -1);
    QCOMPARE(QColor(f.Picture()->grab().toImage().pixel(int(node.x) + 3, int(node.y) - 2)), QColor(128, 128, 255));
    // The limits of the zoom buttons hold.
    turn(120 * 30, at);
    QCOMPARE(view.zoom, 200.f);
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
    QTest::keyClick(picture, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.dialogs.CallsOf(Kind::Open).size(), std::size_t{1});
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{1});
    QTest::keyClick(picture, Qt::Key_N, Qt::ControlModifier);  // the Box unchanged: no question
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    QTest::keyClick(picture, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    // In the snap box undo and redo are the box's, not the shape's; Quit
    // works there too.
    f.SnapBox()->setFocus();
    QTest::keyClick(f.SnapBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QTest::keyClick(picture, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    f.SnapBox()->setFocus();
    f.dialogs.AnswerSaveChanges(DialogLayer::SaveChangesAnswer::Discard);
    QTest::keyClick(f.SnapBox(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestMainWindow::readerReasonsAsDetail() {
    // The shape and track messages keep their text and title and tell why.
    Fixture f;
    QVERIFY(f.Ready());
    const std::string shape = f.Path("bad.kvts");
    const std::string track = f.Path("bad.kvtrack");
    for (const std::string& path : {shape, track}) {
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("WXYZ not what it claims to be");
    }
    f.dialogs.AnswerOpen(shape);
    f.Find<QAbstractButton>("btnShapeTools_3")->click();
    f.dialogs.AnswerOpen(track);
    f.Find<QAbstractButton>("btnToolBar_0")->click();
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{2});
    QCOMPARE(messages[0].text, std::string("Error - Invalid Tunnel Shape File!"));
    QCOMPARE(messages[1].text, std::string("Error - Invalid Track File!"));
    for (const auto& message : messages) {
        QCOMPARE(message.title, std::string("Error!"));
        QCOMPARE(message.icon, Icon::Exclamation);
        QVERIFY2(!message.detail.empty(), message.text.c_str());
    }
    QVERIFY2(QString::fromStdString(messages[0].detail).contains("KVTS"), messages[0].detail.c_str());
    QVERIFY2(QString::fromStdString(messages[1].detail).contains("KVRD"), messages[1].detail.c_str());
    // A failed read leaves the shape and its history as they were.
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(f.window->UndoStack().count(), 0);
}

void TestMainWindow::droppedTrackStartsTheTrackCommand() {
    Fixture f;
    QVERIFY(f.Ready());
    const std::string track = f.Path("dropped.kvtrack");
    {
        QFile file(QString::fromStdString(track));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("KVRD and then nothing a track has");
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(track))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &drop);
    QTRY_COMPARE(f.dialogs.Messages().size(), std::size_t{1});
    // No open dialog: the dropped file is the track.
    QVERIFY(f.dialogs.CallsOf(Kind::Open).empty());
    QCOMPARE(f.dialogs.Messages()[0].text, std::string("Error - Invalid Track File!"));

    // Other files are not taken.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(QString::fromStdString(f.Path("notes.txt")))});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(f.window.get(), &refused);
    QVERIFY(!refused.isAccepted());
}

void TestMainWindow::fitOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QSize minimum(773, 148);
    Q_UNUSED(minimum);
    QTest::newRow("inside stays") << QRect(100, 50, 792, 586) << QRect(0, 0, 1280, 1024) << QRect(100, 50, 792, 586);
    QTest::newRow("off the right and bottom")
        << QRect(900, 800, 792, 586) << QRect(0, 0, 1280, 1024) << QRect(488, 438, 792, 586);
    QTest::newRow("above and left") << QRect(-300, -40, 792, 586) << QRect(0, 24, 1280, 1000)
                                    << QRect(0, 24, 792, 586);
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
    QCOMPARE(FitOnScreen(frame, available, QSize(773, 148)), fitted);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
