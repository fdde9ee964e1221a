// A seeded storm of mouse, key, wheel, resize, button, undo and redo events
// on the main window, with every file and colour dialog cancelled and the
// save-changes question answered at random. After every event the view must
// be consistent: no selection or a valid one, a zoom of 10-200 in steps of
// 10, and a pan within 20 times the zoom. At the end, undoing everything must
// give back the starting shape bit for bit, and redoing everything the last.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QUndoStack>
#include <QtTest/QtTest>

#include <cmath>
#include <random>

#include "shape/RingEdit.h"
#include "editor/ShapeViewOps.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ShapeEditorWidget.h"

using namespace ostravel;

namespace {

constexpr int kEvents = 100'000;  // about 9 s, under the sanitizers about 30 s

class Storm {
public:
    Storm(MainWindow& window, AppState& state, ScriptedDialogLayer& dialogs, unsigned seed)
        : window_(window), state_(state), dialogs_(dialogs), random_(seed) {
        picture_ = window.Editor();
        snap_ = window.findChild<QLineEdit*>("snapIntervalBox");
        // Every button but the toolbar's extension, whose menu waits for a
        // choice the storm cannot make.
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (!b->objectName().startsWith(QLatin1String("qt_"))) buttons_.push_back(b);
        }
    }

    // One event (a press, a move, a key, a click...); returns its description.
    QString Step() {
        // Every dialog the storm can open is answered with "cancel".
        while (dialogs_.openAnswers.size() < 2) dialogs_.CancelOpen();
        while (dialogs_.saveAnswers.size() < 2) dialogs_.CancelSave();
        while (dialogs_.colourAnswers.size() < 2) dialogs_.CancelColour();
        // Save leads to the save dialog, which is cancelled: as Cancel.
        using Answer = DialogLayer::SaveChangesAnswer;
        while (dialogs_.saveChangesAnswers.size() < 2) {
            const int a = Int(0, 9);
            dialogs_.AnswerSaveChanges(a < 6 ? Answer::Discard : a < 9 ? Answer::Cancel : Answer::Save);
        }

        if (held_ != Qt::NoButton) return DragStep();
        const int pick = Int(0, 99);
        if (pick < 30) return Press();
        if (pick < 38) return Wheel();
        if (pick < 58) return Key(picture_);
        if (pick < 66) return Standard();
        if (pick < 74) return TypeInSnapBox();
        if (pick < 78) return Resize();
        return ClickButton();
    }

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

private:
    // Somewhere on the picture, often right on a node so that it is picked.
    QPointF Where() {
        const auto& ring = state_.tunnelShape.nodeRing;
        if (!ring.empty() && Int(0, 2) == 0) {
            const ShapeNode& n = ring[static_cast<std::size_t>(Int(0, static_cast<int>(ring.size()) - 1))];
            const Vector3D& p = Int(0, 1) ? n.insidePoint : n.outsidePoint;
            const ShapePoint s = ShapeToScreen(state_.shapeView, p.x, p.y);
            if (std::isfinite(s.x) && std::isfinite(s.y)) return {s.x + Int(-3, 3), s.y + Int(-3, 3)};
        }
        // Sometimes outside the picture: a drag can leave it.
        return {static_cast<double>(Int(-50, picture_->width() + 50)), static_cast<double>(Int(-50, picture_->height() + 50))};
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at) {
        QMouseEvent event(type, at, picture_->mapToGlobal(at), button, buttons, Modifiers());
        QApplication::sendEvent(picture_, &event);
    }

    Qt::KeyboardModifiers Modifiers() {
        const int m = Int(0, 9);
        return m == 0 ? Qt::ShiftModifier : m == 1 ? Qt::ControlModifier : m == 2 ? Qt::KeypadModifier : Qt::NoModifier;
    }

    QString Press() {
        const int b = Int(0, 9);
        held_ = b < 6 ? Qt::LeftButton : b < 9 ? Qt::RightButton : Qt::MiddleButton;
        dragMoves_ = Int(0, 8);
        Mouse(QEvent::MouseButtonPress, held_, held_, Where());
        return "press";
    }

    QString DragStep() {
        if (dragMoves_-- > 0) {
            Mouse(QEvent::MouseMove, Qt::NoButton, held_, Where());
            return "drag";
        }
        const Qt::MouseButton released = held_;
        held_ = Qt::NoButton;
        Mouse(QEvent::MouseButtonRelease, released, Qt::NoButton, Where());
        return "release";
    }

    QString Wheel() {
        const QPointF at = Where();
        QWheelEvent event(at, picture_->mapToGlobal(at), QPoint(), QPoint(0, Int(0, 1) ? 120 : -120), Qt::NoButton,
                          Modifiers(), Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture_, &event);
        return "wheel";
    }

    // The standard shortcuts, undo and redo most often; never Quit.
    QString Standard() {
        static const QKeySequence::StandardKey keys[] = {
            QKeySequence::Undo, QKeySequence::Undo, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Redo,
            QKeySequence::New,  QKeySequence::Open, QKeySequence::Save,
        };
        const QKeySequence::StandardKey which = keys[Int(0, static_cast<int>(std::size(keys)) - 1)];
        QList<QKeySequence> bindings = QKeySequence::keyBindings(which);
        if (which == QKeySequence::Redo) bindings.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
        const QKeyCombination combination = bindings[Int(0, static_cast<int>(bindings.size()) - 1)][0];
        QWidget* target = Int(0, 4) == 0 ? static_cast<QWidget*>(snap_) : picture_;
        target->setFocus();
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        return QString("shortcut %1 in %2").arg(QKeySequence(combination).toString(), target->objectName());
    }

    QString Key(QWidget* target) {
        static const Qt::Key keys[] = {Qt::Key_I,     Qt::Key_Delete,     Qt::Key_Plus,  Qt::Key_Equal,
                                       Qt::Key_Minus, Qt::Key_Underscore, Qt::Key_Slash, Qt::Key_M,
                                       Qt::Key_F,     Qt::Key_A,          Qt::Key_Space, Qt::Key_Backspace,
                                       Qt::Key_Left,  Qt::Key_Escape,     Qt::Key_Return, Qt::Key_Tab};
        const Qt::Key key = keys[Int(0, static_cast<int>(std::size(keys)) - 1)];
        QTest::keyClick(target, key, Modifiers());
        return QString("key %1").arg(static_cast<int>(key));
    }

    QString TypeInSnapBox() {
        if (Int(0, 3) == 0) {
            QTest::mouseClick(snap_, Qt::LeftButton);
            return "click snap box";
        }
        if (Int(0, 2) == 0) return Key(snap_);
        static const char typed[] = "0123456789..-+eE x\b";
        const char c = typed[Int(0, static_cast<int>(sizeof typed) - 2)];
        if (c == '\b')
            QTest::keyClick(snap_, Qt::Key_Backspace);
        else
            QTest::keyClicks(snap_, QString(QChar(c)));
        return QString("type '%1' (snap box now \"%2\")").arg(c).arg(snap_->text());
    }

    QString Resize() {
        const int w = Int(0, 3) == 0 ? Int(1, 120) : Int(120, 900);
        const int h = Int(0, 3) == 0 ? Int(1, 80) : Int(80, 700);
        window_.resize(w, h);
        return QString("resize %1x%2").arg(w).arg(h);
    }

    QString ClickButton() {
        QAbstractButton* b = buttons_[static_cast<std::size_t>(Int(0, static_cast<int>(buttons_.size()) - 1))];
        QTest::mouseClick(b, Qt::LeftButton);
        return "click " + b->objectName();
    }

    MainWindow& window_;
    AppState& state_;
    ScriptedDialogLayer& dialogs_;
    std::mt19937 random_;
    QWidget* picture_ = nullptr;
    QLineEdit* snap_ = nullptr;
    std::vector<QAbstractButton*> buttons_;
    Qt::MouseButton held_ = Qt::NoButton;
    int dragMoves_ = 0;
};

// Checks the view after each event. The pan stays within 20 times the
// zoom, with one allowance: New (its button or Ctrl+N) and the pre-shapes
// set the zoom back to 50
// without clamping the pan, so a pan made at a larger zoom stays as it was
// (never beyond 20 x 200) until the next zoom, resize or pan clamps it.
class ViewChecker {
public:
    // "" when the view is consistent, otherwise what is wrong.
    QString Check(const AppState& state, const QString& event) {
        const ShapeView& v = state.shapeView;
        const auto nodes = static_cast<std::int64_t>(state.tunnelShape.nodeRing.size());
        QString wrong;
        if (v.selectedNode != -1 && (v.selectedNode < 0 || v.selectedNode >= nodes))
            wrong = QString("selectedNode %1 with %2 nodes").arg(v.selectedNode).arg(nodes);
        else if (!(v.zoom >= 10 && v.zoom <= 200) || std::fmod(v.zoom, 10.0f) != 0.0f)
            wrong = QString("zoom %1").arg(static_cast<double>(v.zoom));
        else if (!Within(v.panX, v.panY, 20 * v.zoom)) {
            const bool resetsZoom = event == "click newButton" || event.startsWith("click preShape") ||
                                    event.startsWith("shortcut Ctrl+N");
            const bool untouched = v.panX == panX_ && v.panY == panY_;
            if ((resetsZoom || unclamped_) && untouched && Within(v.panX, v.panY, 20 * 200.0f))
                unclamped_ = true;
            else
                wrong = QString("pan %1, %2 at zoom %3")
                            .arg(static_cast<double>(v.panX))
                            .arg(static_cast<double>(v.panY))
                            .arg(static_cast<double>(v.zoom));
        } else {
            unclamped_ = false;
        }
        panX_ = v.panX;
        panY_ = v.panY;
        return wrong;
    }

private:
    static bool Within(float x, float y, float limit) { return std::fabs(x) <= limit && std::fabs(y) <= limit; }

    float panX_ = 0, panY_ = 0;
    bool unclamped_ = false;
};

}  // namespace

class TestEditorStorm : public QObject {
    Q_OBJECT

private slots:
    void stormKeepsTheViewConsistent();
};

void TestEditorStorm::stormKeepsTheViewConsistent() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    AppState state;
    ScriptedDialogLayer dialogs;
    MainWindow window(state, dialogs, folder.path().toStdString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const TunnelShape start = state.tunnelShape;

    // OSTRAVEL_STORM_SEED runs another storm than the usual one.
    const unsigned seed = qEnvironmentVariableIsSet("OSTRAVEL_STORM_SEED")
                              ? static_cast<unsigned>(qEnvironmentVariableIntValue("OSTRAVEL_STORM_SEED"))
                              : 20261218u;
    Storm storm(window, state, dialogs, seed);
    int selected = 0;
    QStringList recent;
    QMap<QString, int> kinds;
    std::size_t mostNodes = 0;
    ViewChecker checker;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents; ++i) {
        const QString what = storm.Step();
        kinds[what.section(' ', 0, 0)]++;
        recent.append(what);
        if (recent.size() > 12) recent.removeFirst();
        if (i % 64 == 0) QCoreApplication::processEvents();
        mostNodes = std::max(mostNodes, state.tunnelShape.nodeRing.size());
        selected += state.shapeView.selectedNode >= 0;
        const QString wrong = checker.Check(state, what);
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QString("after event %1 (%2): %3; the events before: %4")
                                 .arg(i)
                                 .arg(what)
                                 .arg(wrong)
                                 .arg(recent.join(" | "))));
        QVERIFY2(dialogs.unscripted.empty(), "a dialog without a scripted answer");
    }
    QStringList summary;
    for (auto it = kinds.begin(); it != kinds.end(); ++it) summary << QString("%1 %2").arg(it.key()).arg(it.value());
    qInfo("seed %u: %d events in %.1f s, up to %zu nodes, a node selected after %d of them: %s", seed, kEvents,
          timer.elapsed() / 1000.0, mostNodes, selected, qPrintable(summary.join(", ")));
    // The history holds every change: back to the Box, and forward again.
    const TunnelShape last = state.tunnelShape;
    QUndoStack& history = window.UndoStack();
    const int steps = history.index();
    while (history.canUndo()) history.undo();
    QVERIFY2(SameShape(state.tunnelShape, start), qPrintable(QString("after undoing %1 steps").arg(steps)));
    while (history.canRedo()) history.redo();
    QVERIFY(SameShape(state.tunnelShape, last));
    QCOMPARE(history.index(), steps);

    // Nothing was written: every file dialog was cancelled.
    QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

QTEST_MAIN(TestEditorStorm)
#include "test_editor_storm.moc"
