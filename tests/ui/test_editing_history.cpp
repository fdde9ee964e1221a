// The editor's history and the drawing's safety: undo and redo of every kind
// of change, a drag as one step, the clean state after saving and opening,
// the question before a changed drawing is replaced or closed, and the
// status bar that tells the file, the changes and the node count.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "shape/RingEdit.h"
#include "shape/ShapeFile.h"
#include "editor/ShapeViewOps.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/main/MainWindow.h"

using namespace ostravel;

namespace {

using Answer = DialogLayer::SaveChangesAnswer;
using Kind = ScriptedDialogLayer::Kind;

// A shown main window over fresh state (the Box, unchanged) in a temporary
// program folder, with a rounded shape on disk.
struct Fixture {
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    std::unique_ptr<MainWindow> window;
    // Stays empty when the shape could not be written; Ready() reads that as failure.
    std::string roundedFile;

    Fixture() {
        window = std::make_unique<MainWindow>(state, dialogs, folder.path().toStdString());
        window->show();
        window->activateWindow();
        TunnelShape rounded;
        ShapeView unused;
        LoadPreShape(rounded, kPreShapeRounded);
        roundedFile = Path("rounded.kvts");
        if (!WriteShapeFile(roundedFile, rounded)) roundedFile.clear();
    }
    bool Ready() { return !roundedFile.empty() && QTest::qWaitForWindowActive(window.get()); }

    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }
    QWidget* Picture() const { return window->findChild<QWidget*>("shapeEditor"); }
    QAbstractButton* Button(const char* name) const { return window->findChild<QAbstractButton*>(name); }
    QString Status(const char* label) const { return window->findChild<QLabel*>(label)->text(); }
    QUndoStack& History() { return window->UndoStack(); }

    // Gives the widget pixel for a point in drawing units. It reads the view at the time of the
    // call, so a pan or zoom before it is taken into account. The cast cuts off the fraction:
    // 120.9 becomes pixel 120.
    QPoint At(float x, float y) const {
        const ShapePoint p = ShapeToScreen(state.shapeView, x, y);
        return {int(p.x), int(p.y)};
    }
    // Sends one event straight to the picture and returns once it is handled. The button is the
    // one that caused the event and held is what is down afterwards. A left drag is therefore
    // press (Left, Left), moves (NoButton, Left) and release (Left, NoButton).
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent event(type, QPointF(at), Picture()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(Picture(), &event);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Focus is put on the picture first, so a key does not depend on what an earlier step left
        // focused.
        Picture()->setFocus();
        QTest::keyClick(Picture(), key, modifiers);
    }
    void Drop(const std::string& path) {
        // The mime data is owned here while the events just point to it, so it has to live until
        // both events have been delivered.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const QPoint at(100, 100);
        // A drag enter comes before the drop, as in a real drag, so the window gets its chance to
        // accept the files first.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QCoreApplication::processEvents();  // the drop is handled once it has ended
    }
};

// The changes the history records, each made from the Box with node 1
// selected (inside point).
enum class Change { Add, Insert, Delete, Mirror, Flip, New, Box, Rounded, Open, DropShape };

void Make(Fixture& f, Change change) {
    switch (change) {
        case Change::Add: QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, f.At(-5, 4)); break;
        case Change::Insert: f.Key(Qt::Key_I); break;
        case Change::Delete: f.Key(Qt::Key_Delete); break;
        case Change::Mirror: f.Key(Qt::Key_M); break;
        case Change::Flip: f.Button("flipButton")->click(); break;
        case Change::New: f.Key(Qt::Key_N, Qt::ControlModifier); break;
        case Change::Box:
            f.Button("preShapeRoundedButton")->click();  // first away from the Box, then back to it
            f.History().clear();
            f.dialogs.AnswerSaveChanges(Answer::Discard);
            f.Button("preShapeBoxButton")->click();
            break;
        case Change::Rounded: f.Button("preShapeRoundedButton")->click(); break;
        case Change::Open:
            f.dialogs.AnswerOpen(f.roundedFile);
            f.Key(Qt::Key_O, Qt::ControlModifier);
            break;
        case Change::DropShape: f.Drop(f.roundedFile); break;
    }
}

}  // namespace

// Lets a Change travel through the test table as a column value. The macro has to stand at global
// scope, which is why it comes after the namespace closes.
Q_DECLARE_METATYPE(Change)

class TestEditingHistory : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
    // one it is named after. A new test has to be declared here to run.
    void everyChangeIsOneStep_data();
    void everyChangeIsOneStep();
    void aDragIsOneStep();
    void undoButtonsAndKeys();
    void cleanStateFollowsSaveAndOpen();
    void questionBeforeTheDrawingGoes_data();
    void questionBeforeTheDrawingGoes();
    void noQuestionWithoutChanges();
    void statusBar();
};

// The counts start from the Box's 4 nodes: add and insert give 5, delete 3, mirror and flip keep
// 4, new gives 0, and the rounded shape has 8 however it arrives.
void TestEditingHistory::everyChangeIsOneStep_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("nodesAfter");
    QTest::newRow("add a node") << Change::Add << 5;
    QTest::newRow("insert") << Change::Insert << 5;
    QTest::newRow("delete") << Change::Delete << 3;
    QTest::newRow("mirror") << Change::Mirror << 4;
    QTest::newRow("flip") << Change::Flip << 4;
    QTest::newRow("new") << Change::New << 0;
    QTest::newRow("box pre-shape") << Change::Box << 4;
    QTest::newRow("rounded pre-shape") << Change::Rounded << 8;
    QTest::newRow("open") << Change::Open << 8;
    QTest::newRow("dropped shape") << Change::DropShape << 8;
}

void TestEditingHistory::everyChangeIsOneStep() {
    QFETCH(Change, change);
    QFETCH(int, nodesAfter);
    Fixture f;
    QVERIFY(f.Ready());
    // A point read from a file may carry any z; the history keeps it.
    f.state.tunnelShape.nodeRing[2].outsidePoint.z = 0.125f;
    f.state.shapeView.selectedNode = 1;
    f.dialogs.AnswerSaveChanges(Answer::Discard);  // the z above is a change
    // These four replace the whole drawing, so the changed z makes them ask. The others edit it in
    // place, apart from Box, which is set up separately below.
    const bool asks = change == Change::New || change == Change::Rounded || change == Change::Open ||
                      change == Change::DropShape;
    // With the queue emptied, a question from an edit in place would find no answer, which the
    // check of unscripted calls is there to catch.
    if (!asks) f.dialogs.saveChangesAnswers.clear();
    // Box leaves the changed drawing for Rounded first, and that click needs this answer.
    if (change == Change::Box) f.dialogs.AnswerSaveChanges(Answer::Discard);

    const TunnelShape before = f.state.tunnelShape;
    Make(f, change);
    QCOMPARE(int(f.state.tunnelShape.nodeRing.size()), nodesAfter);
    // Box is left out because it ends on the shape it started from, apart from the z, so a
    // difference from before is not what that row is about.
    if (change != Change::Box) QVERIFY(!SameShape(f.state.tunnelShape, before));
    const TunnelShape after = f.state.tunnelShape;
    const int selectedAfter = f.state.shapeView.selectedNode;
    // A click is a press and a release, yet it may leave just one entry.
    QCOMPARE(f.History().count(), 1);
    QVERIFY(f.dialogs.unscripted.empty());

    // The sequence is undo, redo, undo, redo, with a different redo key each time. The second
    // round also shows that a step can be replayed more than once.
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    if (change == Change::Box) {
        QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{8});  // the Rounded it replaced
    } else {
        QVERIFY(SameShape(f.state.tunnelShape, before));
        QCOMPARE(f.state.shapeView.selectedNode, 1);  // the selection that went with it
    }
    f.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(SameShape(f.state.tunnelShape, after));
    QCOMPARE(f.state.shapeView.selectedNode, selectedAfter);
    f.Key(Qt::Key_Z, Qt::ControlModifier);
    f.Key(Qt::Key_Y, Qt::ControlModifier);  // Ctrl+Y redoes too
    QVERIFY(SameShape(f.state.tunnelShape, after));
    // The picture shows what the history put back.
    f.window->DrawShape();
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestEditingHistory::aDragIsOneStep() {
    Fixture f;
    QVERIFY(f.Ready());
    const TunnelShape box = f.state.tunnelShape;

    // Node 1's inside point (2, 3), pressed, moved three times, released.
    f.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, f.At(2, 3));
    // Three moves take x from 2 to 3.5. Recording each move would leave several entries where the
    // count below expects 1.
    for (float x : {2.5f, 3.f, 3.5f}) f.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, f.At(x, 3.f));
    f.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, f.At(3.5f, 3));
    QCOMPARE(f.state.tunnelShape.nodeRing[1].insidePoint.x, 3.5f);
    QCOMPARE(f.History().count(), 1);

    // A node added on empty space and dragged at once: one step as well.
    f.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, f.At(-5, 4));
    f.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, f.At(-5.5f, 4.5f));
    f.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, f.At(-6, 5));
    f.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, f.At(-6, 5));
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{5});
    // The new node is appended, so it has index 4 behind the Box's 0 to 3. It has followed the
    // drag from -5 to -6.
    QCOMPARE(f.state.tunnelShape.nodeRing[4].insidePoint.x, -6.f);
    QCOMPARE(f.History().count(), 2);

    // Two presses on the same point are two steps.
    f.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, f.At(3.5f, 3));
    f.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, f.At(4, 3));
    f.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, f.At(4, 3));
    QCOMPARE(f.History().count(), 3);

    // The steps come back in reverse: x from 4 to 3.5, then 5 nodes to 4, then x from 3.5 to the
    // Box's 2.
    f.window->Undo();
    QCOMPARE(f.state.tunnelShape.nodeRing[1].insidePoint.x, 3.5f);
    f.window->Undo();
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});  // the added node goes as a whole
    f.window->Undo();
    QVERIFY(SameShape(f.state.tunnelShape, box));
    QVERIFY(!f.window->HasUnsavedChanges());

    // A press that only picks, and a right-button pan, are no steps.
    f.History().clear();
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, f.At(2, 3));
    f.Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(10, 10));
    f.Mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, QPoint(60, 40));
    f.Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(60, 40));
    QCOMPARE(f.History().count(), 0);
}

void TestEditingHistory::undoButtonsAndKeys() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* undo = f.Button("undoButton");
    auto* redo = f.Button("redoButton");
    QVERIFY(undo && redo);
    // Between the edit and the zoom buttons.
    QVERIFY(undo->x() > f.Button("deleteNodeButton")->x() && redo->x() < f.Button("zoomInButton")->x());
    QCOMPARE(undo->toolTip(), QString("Undo ( Ctrl+Z )"));
    QCOMPARE(undo->focusPolicy(), Qt::NoFocus);
    QVERIFY(!undo->icon().pixmap(16, 16).isNull());
    QVERIFY(!redo->icon().pixmap(16, 16).isNull());
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    f.Key(Qt::Key_F);
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    // The tooltip names the step.
    QCOMPARE(undo->toolTip(), QString("Undo Flip Tunnel ( Ctrl+Z )"));
    undo->click();
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.y, -1.f);
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    QCOMPARE(QApplication::focusWidget(), f.Picture());
    redo->click();
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.y, 1.f);
    // Nothing left to redo: the key does nothing.
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.state.tunnelShape.nodeRing[0].insidePoint.y, 1.f);
}

void TestEditingHistory::cleanStateFollowsSaveAndOpen() {
    Fixture f;
    QVERIFY(f.Ready());
    QVERIFY(!f.window->HasUnsavedChanges());
    f.Key(Qt::Key_M);
    QVERIFY(f.window->HasUnsavedChanges());
    // Mirrored back, the drawing is as it was: nothing to lose.
    f.Key(Qt::Key_M);
    QVERIFY(!f.window->HasUnsavedChanges());

    f.Key(Qt::Key_F);
    f.dialogs.AnswerSave(f.Path("flipped.kvts"));
    f.Key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!f.window->HasUnsavedChanges());
    QVERIFY(f.History().isClean());
    f.window->Undo();
    QVERIFY(f.window->HasUnsavedChanges());
    f.window->Redo();
    QVERIFY(!f.window->HasUnsavedChanges());

    // Opening makes the opened shape the clean one; undoing the open goes
    // back to the drawing saved before, its file with it.
    f.dialogs.AnswerOpen(f.roundedFile);
    f.Key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(!f.window->HasUnsavedChanges());
    QCOMPARE(f.window->ShapePath(), f.roundedFile);
    f.window->Undo();
    QCOMPARE(f.state.tunnelShape.nodeRing.size(), std::size_t{4});
    QCOMPARE(f.window->ShapePath(), f.Path("flipped.kvts"));
    QVERIFY(!f.window->HasUnsavedChanges());
    f.window->Undo();  // the flip, saved in that file: a change of it
    QVERIFY(f.window->HasUnsavedChanges());
    QVERIFY(f.dialogs.Questions().empty());
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestEditingHistory::questionBeforeTheDrawingGoes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("saveDialogAnswered");  // for Save: the save dialog chose a file
    QTest::addColumn<bool>("proceeds");

    // Five ways to lose the drawing times four outcomes gives 20 rows. Where the answer is not
    // Save, the save dialog column is unused.
    for (const char* path : {"close", "new", "pre-shape", "open", "drop"}) {
        const QByteArray name(path);
        QTest::newRow(name + ", save") << QString(path) << Answer::Save << true << true;
        QTest::newRow(name + ", save cancelled") << QString(path) << Answer::Save << false << false;
        QTest::newRow(name + ", discard") << QString(path) << Answer::Discard << false << true;
        QTest::newRow(name + ", cancel") << QString(path) << Answer::Cancel << false << false;
    }
}

void TestEditingHistory::questionBeforeTheDrawingGoes() {
    QFETCH(QString, path);
    QFETCH(Answer, answer);
    QFETCH(bool, saveDialogAnswered);
    QFETCH(bool, proceeds);

    Fixture f;
    QVERIFY(f.Ready());
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, f.At(-5, 4));
    const TunnelShape drawn = f.state.tunnelShape;
    const std::string saved = f.Path("drawn.kvts");
    f.dialogs.AnswerSaveChanges(answer);
    if (answer == Answer::Save) {
        if (saveDialogAnswered)
            f.dialogs.AnswerSave(saved);
        else
            f.dialogs.CancelSave();
    }
    if (path == "open" && proceeds) f.dialogs.AnswerOpen(f.roundedFile);

    if (path == "close") f.window->close();
    if (path == "new") f.Button("newButton")->click();
    if (path == "pre-shape") f.Button("preShapeRoundedButton")->click();
    if (path == "open") f.Button("openButton")->click();
    if (path == "drop") f.Drop(f.roundedFile);

    const auto questions = f.dialogs.Questions();
    QCOMPARE(questions.size(), std::size_t{1});
    QCOMPARE(questions[0].text, std::string("Save changes to the tunnel shape?"));
    QCOMPARE(questions[0].owner, static_cast<QWidget*>(f.window.get()));
    QVERIFY(f.dialogs.AllAnswersUsed());
    QVERIFY(f.dialogs.unscripted.empty());

    if (answer == Answer::Save) {
        const auto saves = f.dialogs.CallsOf(Kind::Save);
        QCOMPARE(saves.size(), std::size_t{1});
        QCOMPARE(saves[0].title, std::string("Save Tunnel Shape As..."));
    }
    if (answer == Answer::Save && saveDialogAnswered) {
        TunnelShape back;
        ShapeView view;
        QVERIFY(ReadShapeFile(back, saved));
        QVERIFY(SameShape(back, drawn));
    }
    if (path == "close") {
        QCOMPARE(f.window->isVisible(), !proceeds);
    } else {
        QCOMPARE(SameShape(f.state.tunnelShape, drawn), !proceeds);
    }
    // Cancelled, nothing at all happened: the file dialog did not open.
    if (!proceeds) QVERIFY(f.dialogs.CallsOf(Kind::Open).empty());
}

void TestEditingHistory::noQuestionWithoutChanges() {
    Fixture f;
    QVERIFY(f.Ready());
    f.dialogs.AnswerOpen(f.roundedFile);
    f.Button("openButton")->click();
    f.Button("newButton")->click();  // the opened shape, unchanged: no question
    QVERIFY(f.state.tunnelShape.nodeRing.empty());
    QVERIFY(!f.window->HasUnsavedChanges());  // a new drawing has nothing to save
    // Back to the opened shape by undo: it is the file's again, unchanged;
    // closing asks nothing.
    f.window->Undo();
    QCOMPARE(f.window->ShapePath(), f.roundedFile);
    QVERIFY(!f.window->HasUnsavedChanges());
    f.window->Redo();
    QCOMPARE(f.window->ShapePath(), std::string());
    f.window->Undo();
    f.window->close();
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.dialogs.Questions().empty());
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestEditingHistory::statusBar() {
    Fixture f;
    QVERIFY(f.Ready());
    auto* bar = f.window->findChild<QStatusBar*>("statusBar");
    QVERIFY(bar);
    QCOMPARE(bar->currentMessage(), QString("Click to add a node; drag a point to move it; right-drag to pan"));
    QCOMPARE(f.Status("fileStatus"), QString("Untitled"));
    QCOMPARE(f.Status("nodeCountStatus"), QString("4 nodes"));

    f.Key(Qt::Key_Delete);  // nothing selected: nothing happens, the hint stays
    QVERIFY(!bar->currentMessage().isEmpty());
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, f.At(-5, 4));
    QVERIFY(bar->currentMessage().isEmpty());
    QCOMPARE(f.Status("fileStatus"), QString("Untitled (unsaved changes)"));
    QCOMPARE(f.Status("nodeCountStatus"), QString("5 nodes"));

    f.dialogs.AnswerSave(f.Path("five.kvts"));
    f.Button("saveButton")->click();
    QCOMPARE(f.Status("fileStatus"), QString("five.kvts"));
    f.Key(Qt::Key_N, Qt::ControlModifier);  // saved: no question
    QCOMPARE(f.Status("fileStatus"), QString("Untitled"));
    QCOMPARE(f.Status("nodeCountStatus"), QString("0 nodes"));
    QTest::mouseClick(f.Picture(), Qt::LeftButton, Qt::NoModifier, f.At(1, 1));
    QCOMPARE(f.Status("fileStatus"), QString("Untitled (unsaved changes)"));
    QCOMPARE(f.Status("nodeCountStatus"), QString("1 node"));
    f.window->Undo();
    f.window->Undo();
    QCOMPARE(f.Status("fileStatus"), QString("five.kvts"));
}

// Supplies main() with an application object. Because the Q_OBJECT class is defined in a source
// file, its generated moc code has to be included after it.
QTEST_MAIN(TestEditingHistory)
#include "test_editing_history.moc"
