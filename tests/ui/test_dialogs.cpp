// The dialog layer: filter conversion, build feedback as message boxes, and
// the real Qt dialogs driven offscreen.

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>

#include "support/ScriptedDialogLayer.h"
#include "ui/dialogs/Colours.h"
#include "ui/settings/DialogBuildFeedback.h"
#include "ui/dialogs/DialogFilters.h"
#include "ui/dialogs/QtDialogLayer.h"

using namespace ostravel;

// Exercises the dialog layer on two levels: pure string and index conversions and a scripted layer
// that opens no window, then real Qt dialogs. The real dialogs block their caller, so a test first
// arms a timer through DriveModal and then makes the blocking call; the timer fires inside the
// dialog's own event loop, reads or changes the dialog and closes it. What the callback saw lands
// in local variables captured by reference, which the test compares after the call has returned.
// Arming has to come first, since nothing after the call runs while the dialog is up. The
// declaration below lets the answer enum serve as a column of a QtTest data table.
Q_DECLARE_METATYPE(DialogLayer::SaveChangesAnswer)

namespace {

// Qt's own dialog widgets, which the tests can find and drive.
constexpr QtDialogLayer::Style kDriven = QtDialogLayer::Style::QtWidgets;

// Calls step with the modal dialog of type D as soon as it is up, again every
// few milliseconds until step returns true. A dialog that never finishes is
// rejected after a few seconds so that the test fails instead of hanging.
template <typename D>
void DriveModal(std::function<bool(D*)> step, bool* timedOut) {
    // Nothing has happened yet when this function returns: the timer is only started here and
    // first fires once the caller's dialog runs an event loop. It therefore lives on the heap
    // without a parent and disposes of itself in the callback. One call serves one dialog, so a
    // test that opens two must arm it twice.
    auto* timer = new QTimer;
    // The count has to outlast this function and be shared between timeouts. A plain int captured
    // by value would be read-only inside the lambda, so the lambda holds a pointer and deletes it
    // on whichever of its two ways out it takes.
    auto* tries = new int(0);
    timer->setInterval(10);
    // Capturing by value copies step and the two pointers, as this frame is gone by the first
    // timeout. What timedOut points to, and what step captured by reference, still belongs to the
    // caller and must live until the dialog has been dealt with.
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        // The cast gives null both when no modal widget is up and when it is of another type.
        // Either way step is not called and the attempt counts towards the limit.
        D* dialog = qobject_cast<D*>(modal);
        if (dialog && step(dialog)) {
            // Stopping comes first because deleteLater() acts only when control is back in an
            // event loop; a further timeout before then would use the deleted count. The timer
            // cannot be deleted directly while its own signal is being handled.
            timer->stop();
            timer->deleteLater();
            delete tries;
            return;
        }
        // At 10 ms an attempt, 500 attempts are about 5 seconds; the 501st unsuccessful one gives
        // up. An attempt where step returned false counts as well, so a step that waits for a
        // folder to load shares this limit.
        if (++*tries > 500) {
            *timedOut = true;
            // Whatever dialog is modal gets rejected, even one that is not a D, because the caller
            // stays blocked until it closes. The test then sees timedOut set and fails there.
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            timer->stop();
            timer->deleteLater();
            delete tries;
        }
    });
    timer->start();
}

bool WriteEmptyFile(const QString& path) {
    // Opening for writing is enough to create the file, and the destructor closes it. A file that
    // already exists would be emptied.
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The file names the dialog's list currently shows.
QStringList ShownFiles(QFileDialog* dialog) {
    QStringList names;
    // This is the object name Qt's own file dialog gives its list. A dialog without that child
    // yields an empty list, which callers cannot tell from a folder that is still loading.
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return names;
    // The model covers the file system as a tree, and the view shows the part below its root
    // index. Rows have to be counted under that index; an invalid parent would give the top of the
    // tree instead of the folder's entries.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        names << view->model()->index(row, 0, root).data().toString();
    }
    return names;
}

// Types name into the dialog's file name box, as the user does. (selectFile
// leaves the box as it is while the box has the keyboard focus, and whether
// it has it yet just after the dialog came up is down to timing.)
void TypeFileName(QFileDialog* dialog, const QString& name) {
    // The box is again found by Qt's internal object name. If it is missing nothing is typed, and
    // accepting the dialog then works with the name it already had.
    if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box->setText(name);
}

// What a question box showed before it was answered.
struct QuestionSeen {
    QString text, title;
    // The set of standard buttons combined into one integer, so a single comparison catches a
    // missing button as well as an extra one.
    int buttons = 0;
    QMessageBox::StandardButton initial = QMessageBox::NoButton;
};

// Drives the next question box: records what it shows into seen, then answers
// it with button, a QMessageBox::StandardButton, 0 for Escape or -1 for Enter.
void AnswerTheQuestion(int button, QuestionSeen& seen, bool* timedOut) {
    // button is copied but seen is a reference, because the callback runs after this function has
    // returned. The caller's seen must stay alive until its question has been answered.
    DriveModal<QMessageBox>(
        [button, &seen](QMessageBox* box) {
            // Recorded before the answer, since answering closes the box. The default button is a
            // widget pointer and is turned into its enum value here, so it can be compared after
            // the box is gone; without a default it becomes NoButton.
            seen = {box->text(), box->windowTitle(), int(box->standardButtons()),
                    box->standardButton(box->defaultButton())};
            // 0 and -1 are not buttons a box could hold, so they are free to stand for keys.
            // Sending the key to the box tests which button Qt picks for Escape or Enter, which
            // clicking a button would bypass.
            if (button == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (button == -1)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(QMessageBox::StandardButton(button))->click();
            return true;
        },
        timedOut);
}

}  // namespace

// QtTest runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the ending then runs once per row and fetches its
// values by column name, so the names in addColumn and QFETCH must match.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void filterConversion_data();
    void filterConversion();
    void filterIndex_data();
    void filterIndex();
    void buildFeedbackShowsMessageBoxes();
    void buildFeedbackAsksYesOrNo();
    void scriptedLayerFlagsUnscriptedCalls();

    void colourDialogReturnsChosenColour();
    void colourDialogCancelGivesMinusOne();
    void customColoursLastForTheLayer();
    void openDialogSelectsInitialPathAndFilters();
    void openDialogReturnsChosenFile();
    void saveDialogAddsDefaultSuffixAndHonoursOverwritePrompt();
    void saveDialogTellsTheChosenFilter();
    void fileDialogCancelGivesEmptyName();
    void messageBoxShowsTextTitleAndIcon();
    void messageBoxShowsTheDetail();
    void saveChangesQuestion_data();
    void saveChangesQuestion();
    void yesNoQuestion_data();
    void yesNoQuestion();
    void fileDialogColumnsFitTheirText();
    void styleChoosesTheDialogs_data();
    void styleChoosesTheDialogs();
};

// The input alternates description and pattern, split at a bar or a colon; the output is one Qt
// filter per pair with the pattern in brackets. The rows fix when the pattern is appended and how
// incomplete lists end.
void TestDialogs::filterConversion_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pattern in description") << "KVTS Tunnel Shapes (*.kvts)|*.kvts"
                                            << QStringList{"KVTS Tunnel Shapes (*.kvts)"};
    QTest::newRow("pattern appended") << "Text|*.txt" << QStringList{"Text (*.txt)"};
    QTest::newRow("two pairs") << "3DStudioMax Files (*.3ds)|*.3ds|All Files|*.*"
                               << QStringList{"3DStudioMax Files (*.3ds)", "All Files (*.*)"};
    QTest::newRow("colon separates") << "A (*.a):*.a|B (*.b):*.b" << QStringList{"A (*.a)", "B (*.b)"};
    QTest::newRow("empty") << "" << QStringList{};
    // The brackets in the description do not count just for being there: they hold *.txt and the
    // pattern is *.doc, so the real pattern is still appended.
    QTest::newRow("description names another pattern") << "Text (*.txt)|*.doc"
                                                        << QStringList{"Text (*.txt) (*.doc)"};
    QTest::newRow("several patterns") << "Images|*.png;*.jpg" << QStringList{"Images (*.png *.jpg)"};
    // Qt separates patterns with spaces, so the semicolons are replaced within the description
    // too. The brackets hold the same list as the pattern here, and nothing is appended.
    QTest::newRow("several patterns in the description")
        << "Pictures (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|All Files (*.*)|*.*"
        << QStringList{"Pictures (*.png *.jpg *.jpeg *.bmp)", "All Files (*.*)"};
    // The same two patterns in another order are not taken as a match. The description keeps its
    // semicolons untouched and the pattern follows in its own order.
    QTest::newRow("patterns in the description in another order")
        << "Images (*.jpg;*.png)|*.png;*.jpg" << QStringList{"Images (*.jpg;*.png) (*.png *.jpg)"};
    // The last bar leaves an empty piece where a description would start, and it must not become a
    // filter of its own.
    QTest::newRow("trailing separator") << "A (*.a)|*.a|" << QStringList{"A (*.a)"};
    QTest::newRow("description without pattern") << "A (*.a)|*.a|B" << QStringList{"A (*.a)"};
    // The pieces are "A (*.a)", "*.a", an empty one, "B" and "*.b". The empty one stands where the
    // second description is due, so the list stops there and the complete pair after it is
    // dropped.
    QTest::newRow("empty piece ends the list") << "A (*.a)|*.a||B|*.b" << QStringList{"A (*.a)"};
}

void TestDialogs::filterConversion() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter.toStdString()), expected);
}

// Callers count filters from 1 and Qt's list counts from 0, so 2 of 2 becomes 1. Anything outside
// 1 to count, which includes every index when count is 0, becomes -1.
void TestDialogs::filterIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 1 << 2 << 0;
    QTest::newRow("last") << 2 << 2 << 1;
    QTest::newRow("zero") << 0 << 2 << -1;
    QTest::newRow("past the end") << 3 << 2 << -1;
    QTest::newRow("no filters") << 1 << 0 << -1;
}

void TestDialogs::filterIndex() {
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, expected);
    QCOMPARE(QtFilterIndex(index, count), expected);
}

void TestDialogs::buildFeedbackShowsMessageBoxes() {
    ScriptedDialogLayer dialogs;
    QWidget owner;
    DialogBuildFeedback feedback(dialogs, &owner);
    feedback.ShowNotice("Track does not have any tunnels!", "Notice!");
    feedback.ShowError("Could not write /x/y.3ds: disk full", "Error!");
    feedback.Stage("Writing the 3DS file");  // stages are not shown

    const auto messages = dialogs.Messages();
    // Three calls were made on the feedback and two reached the layer, so the stage opened
    // nothing. The count is checked before the entries are indexed because a failed QCOMPARE
    // leaves the function.
    QCOMPARE(dialogs.calls.size(), std::size_t(2));
    QCOMPARE(messages[0].text, std::string("Track does not have any tunnels!"));
    QCOMPARE(messages[0].title, std::string("Notice!"));
    QVERIFY(messages[0].icon == DialogLayer::MessageIcon::Information);
    QCOMPARE(messages[0].owner, &owner);
    QCOMPARE(messages[1].text, std::string("Could not write /x/y.3ds: disk full"));
    QCOMPARE(messages[1].title, std::string("Error!"));
    QVERIFY(messages[1].icon == DialogLayer::MessageIcon::Exclamation);
    QCOMPARE(messages[1].owner, &owner);
}

void TestDialogs::buildFeedbackAsksYesOrNo() {
    // The build's question reaches the user with its text and title, over
    // the owner, and the user's answer reaches the build.
    ScriptedDialogLayer dialogs;
    QWidget owner;
    DialogBuildFeedback feedback(dialogs, &owner);
    // Answers are queued ahead of the questions and used up in order: the first question gets yes,
    // the second no.
    dialogs.AnswerYesNo(true);
    dialogs.AnswerYesNo(false);
    QVERIFY(feedback.AskYesNo("Replace objects/bricks.png?", "Texture"));
    QVERIFY(!feedback.AskYesNo("Replace objects/rock.png?", "Texture"));

    const auto questions = dialogs.CallsOf(ScriptedDialogLayer::Kind::YesNo);
    QCOMPARE(questions.size(), std::size_t(2));
    QCOMPARE(questions[0].text, std::string("Replace objects/bricks.png?"));
    QCOMPARE(questions[0].title, std::string("Texture"));
    QCOMPARE(questions[0].owner, &owner);
    QCOMPARE(questions[1].text, std::string("Replace objects/rock.png?"));
    // No answer is left over, and the line after it makes sure that the questions were not also
    // shown as plain messages.
    QVERIFY(dialogs.AllAnswersUsed());
    QVERIFY(dialogs.Messages().empty());
}

void TestDialogs::scriptedLayerFlagsUnscriptedCalls() {
    ScriptedDialogLayer dialogs;
    std::string name = "/previous/track.kvtrack";
    dialogs.AnswerOpen("/tracks/a.kvtrack");
    // name goes in as the previous path and comes out as the answer. The recorded call must hold
    // the value from before the change, which is why the two are compared against different paths
    // below.
    QVERIFY(dialogs.ShowOpenFileDialog(name, true, true, "f", 1, "/d", "t", "kvtrack", nullptr));
    QCOMPARE(name, std::string("/tracks/a.kvtrack"));
    QCOMPARE(dialogs.calls[0].fileName, std::string("/previous/track.kvtrack"));

    // A dialog nobody scripted fails the test and is answered as cancelled.
    std::int32_t colour = 5;
    // This applies to the next check that runs, which is the one the scripted layer fails inside
    // ShowColorDialog. It has to stand directly before that call. If the layer stopped failing,
    // the expectation would meet the passing QVERIFY below and be reported as an unexpected pass.
    QEXPECT_FAIL("", "an unscripted dialog fails the running test", Continue);
    const bool chosen = dialogs.ShowColorDialog(colour, true, true, false, nullptr);
    QVERIFY(!chosen);
    QCOMPARE(colour, -1);
    QCOMPARE(dialogs.unscripted, std::vector<std::string>{"colour dialog"});
    // An unscripted dialog is listed in unscripted and does not show up here, since this looks at
    // queued answers and the one for the open dialog was used.
    QVERIFY(dialogs.AllAnswersUsed());
}

void TestDialogs::colourDialogReturnsChosenColour() {
    QtDialogLayer layer(kDriven);
    QWidget owner;
    QColor shown;
    QWidget* parent = nullptr;
    bool timedOut = false;
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            // Read before the colour is changed, so this is the colour the layer opened the dialog
            // with.
            shown = dialog->currentColor();
            parent = dialog->parentWidget();
            dialog->setCurrentColor(QColor(255, 213, 100));
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Open button does
            return true;
        },
        &timedOut);
    // Colours are packed with red in the lowest byte, then green, then blue. The result expected
    // below, 255, 213, 100, is 0x64D5FF in this order; swapping red and blue would give a
    // different number, which the grey used here could not show.
    std::int32_t colour = 192 | (192 << 8) | (192 << 16);
    QVERIFY(layer.ShowColorDialog(colour, true, true, false, &owner));
    QVERIFY(!timedOut);
    QCOMPARE(shown, QColor(192, 192, 192));
    QCOMPARE(parent, &owner);
    QCOMPARE(colour, 255 | (213 << 8) | (100 << 16));
}

void TestDialogs::colourDialogCancelGivesMinusOne() {
    QtDialogLayer layer(kDriven);
    bool timedOut = false;
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            dialog->setCurrentColor(QColor(1, 2, 3));
            dialog->reject();
            return true;
        },
        &timedOut);
    // Neither this starting colour nor the one set in the dialog may survive the cancel. A packed
    // colour lies between 0 and 0xFFFFFF, so -1 cannot be mistaken for one.
    std::int32_t colour = 0x123456;
    QVERIFY(!layer.ShowColorDialog(colour, false, false, true, nullptr));
    QVERIFY(!timedOut);
    QCOMPARE(colour, -1);
}

void TestDialogs::customColoursLastForTheLayer() {
    const QColor added(10, 20, 30);
    QList<QColor> firstShown, secondShown, freshShown;
    // Qt keeps the custom colours in one static table for the whole process, not in the dialog. It
    // is copied while a dialog is up, because that is when it must hold the colours of the layer
    // that opened the dialog.
    const auto record = [](QList<QColor>& into) {
        into.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i) into << QColorDialog::customColor(i);
    };
    bool timedOut = false;

    QtDialogLayer layer(kDriven);
    QCOMPARE(layer.CustomColours()[1], ClassicSystemColours()[1]);
    // First dialog: the user adds a colour to the custom colours, then cancels.
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            record(firstShown);
            // The button clicked below stores the current colour, so the colour has to be set
            // first.
            dialog->setCurrentColor(added);
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                // The button is recognised by its English text, so this relies on Qt's dialog
                // being untranslated. With no match nothing is added, and the comparison of
                // secondShown with the starting table fails.
                if (button->text().contains(QStringLiteral("Custom"))) button->click();
            }
            dialog->reject();
            return true;
        },
        &timedOut);
    std::int32_t colour = 0;
    // The dialog was cancelled, yet the added colour must be kept: custom colours do not depend on
    // how the dialog ends. The cancel also sets colour to -1, which goes into the next call as it
    // is; this test looks at the custom colours alone.
    layer.ShowColorDialog(colour, true, true, false, nullptr);

    // The next dialog of the same layer shows it.
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            record(secondShown);
            dialog->reject();
            return true;
        },
        &timedOut);
    layer.ShowColorDialog(colour, true, true, false, nullptr);

    // A new layer (a new run) starts from the system colours again.
    QtDialogLayer fresh(kDriven);
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            record(freshShown);
            dialog->reject();
            return true;
        },
        &timedOut);
    // The static table still holds the added colour from the first layer at this point, so the
    // fresh layer has to put its own colours in before its dialog shows.
    fresh.ShowColorDialog(colour, true, true, false, nullptr);
    // One check covers the three dialogs, because timedOut is set on a timeout and never cleared.
    QVERIFY(!timedOut);

    QList<QColor> table;
    for (std::int32_t c : ClassicSystemColours()) table << ColourToQColor(c);
    QCOMPARE(firstShown, table);
    QVERIFY(secondShown != table);
    QVERIFY(secondShown.contains(added));
    // Which slot Qt fills is left open: the slot is looked up in what the dialog showed, and the
    // layer's own table must hold the colour in the same one. The contains() check above comes
    // first because indexOf() gives -1 for a missing colour.
    QCOMPARE(QColorToColour(added), layer.CustomColours()[secondShown.indexOf(added)]);
    QCOMPARE(freshShown, table);
}

void TestDialogs::openDialogSelectsInitialPathAndFilters() {
    QTemporaryDir tracks;
    QTemporaryDir other;
    QVERIFY(tracks.isValid() && other.isValid());
    QVERIFY(WriteEmptyFile(tracks.filePath("coaster.kvtrack")));
    QVERIFY(WriteEmptyFile(tracks.filePath("notes.txt")));

    QtDialogLayer layer(kDriven);
    QWidget owner;
    QString title, directory, selectedFilter, suffix;
    QStringList selected, filters, shown;
    // The mode here and the accept mode below start with values other than the expected ones, so a
    // dialog that was never inspected cannot pass.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
    QWidget* parent = nullptr;
    bool timedOut = false;
    DriveModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            // Qt fills the list in the background, so the first attempts may find it empty.
            // Returning false makes DriveModal try again, and nothing else is recorded until the
            // entries are there.
            shown = ShownFiles(dialog);
            if (shown.isEmpty()) return false;  // the folder is still being read
            title = dialog->windowTitle();
            directory = dialog->directory().absolutePath();
            selected = dialog->selectedFiles();
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            suffix = dialog->defaultSuffix();
            mode = dialog->fileMode();
            accept = dialog->acceptMode();
            parent = dialog->parentWidget();
            dialog->reject();
            return true;
        },
        &timedOut);
    // The previous track's full path; the initial folder is another one.
    std::string fileName = tracks.filePath("coaster.kvtrack").toStdString();
    // The folder of the previous file must win over the initial folder passed here, which is a
    // different one. Filter 2 counts from 1 and so picks the track files, which in turn hides
    // notes.txt from the list.
    layer.ShowOpenFileDialog(fileName, true, true,
                             "Text Files (*.txt)|*.txt|Kavrondo Track Files (*.kvtrack)|*.kvtrack", 2,
                             other.path().toStdString(), "Open Track File...", "kvtrack", &owner);
    QVERIFY(!timedOut);
    QCOMPARE(title, QString("Open Track File..."));
    QCOMPARE(directory, QDir(tracks.path()).absolutePath());
    QCOMPARE(selected, QStringList{tracks.filePath("coaster.kvtrack")});
    QCOMPARE(filters, (QStringList{"Text Files (*.txt)", "Kavrondo Track Files (*.kvtrack)"}));
    QCOMPARE(selectedFilter, QString("Kavrondo Track Files (*.kvtrack)"));
    QCOMPARE(shown, QStringList{"coaster.kvtrack"});  // the list is filtered by the pattern
    QCOMPARE(suffix, QString("kvtrack"));
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(accept, QFileDialog::AcceptOpen);
    QCOMPARE(parent, &owner);
}

void TestDialogs::openDialogReturnsChosenFile() {
    QTemporaryDir elements;
    QVERIFY(WriteEmptyFile(elements.filePath("round.kvts")));
    QVERIFY(WriteEmptyFile(elements.filePath("square.kvts")));

    QtDialogLayer layer(kDriven);
    QString directory;
    QStringList selectedAtStart;
    bool timedOut = false;
    DriveModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            directory = dialog->directory().absolutePath();
            selectedAtStart = dialog->selectedFiles();
            TypeFileName(dialog, QStringLiteral("square.kvts"));
            // QFileDialog declares its accept() protected, while QDialog's is public. Calling
            // through the base class compiles and, being virtual, still runs the file dialog's
            // version with its checks on the name.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Open button does
            return true;
        },
        &timedOut);
    // There is no previous file this time, so the folder argument decides where the dialog opens.
    std::string fileName;
    QVERIFY(layer.ShowOpenFileDialog(fileName, true, true, "KVTS Tunnel Shapes (*.kvts)|*.kvts", 1,
                                     elements.path().toStdString(), "Open Tunnel Shape...", "kvts", nullptr));
    QVERIFY(!timedOut);
    QCOMPARE(directory, QDir(elements.path()).absolutePath());
    QCOMPARE(QString::fromStdString(fileName), elements.filePath("square.kvts"));
}

void TestDialogs::saveDialogAddsDefaultSuffixAndHonoursOverwritePrompt() {
    QTemporaryDir objects;
    QtDialogLayer layer(kDriven);
    bool confirm = false;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    bool timedOut = false;
    // One step for both dialogs below. It types a name without a suffix, and as the folder stays
    // empty no question about overwriting can come up; whether one would be asked is read from the
    // dialog's option, which is worded in the negative.
    const auto answer = [&](QFileDialog* dialog) {
        confirm = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        accept = dialog->acceptMode();
        TypeFileName(dialog, QStringLiteral("tunnel"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Open button does
        return true;
    };

    DriveModal<QFileDialog>(answer, &timedOut);
    std::string fileName;
    QVERIFY(layer.ShowSaveFileDialog(fileName, true, "3DStudioMax Files (*.3ds)|*.3ds", 1,
                                     objects.path().toStdString(), "Save Tunnel as 3DS Object...", "3ds", nullptr));
    QVERIFY(!timedOut);
    QVERIFY(confirm);
    QCOMPARE(accept, QFileDialog::AcceptSave);
    QCOMPARE(QString::fromStdString(fileName), objects.filePath("tunnel.3ds"));

    DriveModal<QFileDialog>(answer, &timedOut);
    // fileName still holds the first result and goes in as the starting name. confirm is true from
    // the first dialog, so it turns false only if the second one really had the prompt switched
    // off.
    QVERIFY(layer.ShowSaveFileDialog(fileName, false, "3DStudioMax Files (*.3ds)|*.3ds", 1,
                                     objects.path().toStdString(), "Save Tunnel as 3DS Object...", "3ds", nullptr));
    QVERIFY(!timedOut);
    QVERIFY(!confirm);
}

// Which of several filters the user had selected when the dialog was
// accepted; nothing after a cancel.
void TestDialogs::saveDialogTellsTheChosenFilter() {
    QTemporaryDir objects;
    QtDialogLayer layer(kDriven);
    // Both filters have the same pattern, so the file name that comes back is tunnel.3ds for
    // either. The index is the one thing that tells them apart.
    const std::string filter = "3DStudioMax Files (*.3ds)|*.3ds|3DStudioMax Files, with more beside (*.3ds)|*.3ds";
    bool timedOut = false;
    // Both dialogs open on filter 1. Choosing 2 shows that the index follows the user and not the
    // argument, and choosing 1 afterwards shows that the earlier 2 does not linger.
    for (int chosen : {2, 1}) {
        DriveModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                dialog->selectNameFilter(dialog->nameFilters().at(chosen - 1));
                TypeFileName(dialog, QStringLiteral("tunnel"));
                static_cast<QDialog*>(dialog)->accept();
                return true;
            },
            &timedOut);
        std::string fileName;
        QVERIFY(layer.ShowSaveFileDialog(fileName, false, filter, 1, objects.path().toStdString(), "Save", "3ds",
                                         nullptr));
        QVERIFY(!timedOut);
        QCOMPARE(layer.ChosenFilterIndex(), chosen);
    }
    DriveModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); return true; }, &timedOut);
    std::string fileName;
    // This opens on filter 2 after an accepted filter 1, so neither the argument nor the previous
    // answer may come through. As filters count from 1, 0 is free to mean none.
    QVERIFY(!layer.ShowSaveFileDialog(fileName, false, filter, 2, objects.path().toStdString(), "Save", "3ds", nullptr));
    QCOMPARE(layer.ChosenFilterIndex(), 0);
}

void TestDialogs::fileDialogCancelGivesEmptyName() {
    QtDialogLayer layer(kDriven);
    bool timedOut = false;
    const auto cancel = [](QFileDialog* dialog) {
        // A file is selected before the cancel so that there is a name the layer could wrongly
        // return. The result must be neither this one nor the previous path, but empty.
        dialog->selectFile(QStringLiteral("something.kvts"));
        dialog->reject();
        return true;
    };
    DriveModal<QFileDialog>(cancel, &timedOut);
    const std::string temp = QDir::tempPath().toStdString();
    std::string fileName = temp + "/previous.kvtrack";
    QVERIFY(!layer.ShowOpenFileDialog(fileName, true, true, "A (*.a)|*.a", 1, QDir::tempPath().toStdString(),
                                      "Open", "a", nullptr));
    QVERIFY(fileName.empty());

    DriveModal<QFileDialog>(cancel, &timedOut);
    std::string saveName = temp + "/previous.3ds";
    QVERIFY(!layer.ShowSaveFileDialog(saveName, true, "A (*.a)|*.a", 1, QDir::tempPath().toStdString(), "Save",
                                      "a", nullptr));
    QVERIFY(saveName.empty());
    QVERIFY(!timedOut);
}

void TestDialogs::messageBoxShowsTextTitleAndIcon() {
    QtDialogLayer layer(kDriven);
    QWidget owner;
    struct Seen {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The list's own size type differs between Qt versions, and the braces that fill this
        // struct below do not allow a narrowing conversion.
        QList<QAbstractButton*>::size_type buttons = 0;
        QWidget* parent = nullptr;
    };
    Seen seen;
    bool timedOut = false;
    const auto look = [&](QMessageBox* box) {
        seen = {box->text(), box->windowTitle(), box->icon(), box->buttons().size(), box->parentWidget()};
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        return true;
    };

    DriveModal<QMessageBox>(look, &timedOut);
    layer.ShowMessage("Error - Invalid Track File!", "Error!", DialogLayer::MessageIcon::Exclamation, &owner);
    QVERIFY(!timedOut);
    QCOMPARE(seen.text, QString("Error - Invalid Track File!"));
    QCOMPARE(seen.title, QString("Error!"));
    // Qt has no exclamation icon; the layer's Exclamation comes out as Qt's Warning.
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, 1);
    QCOMPARE(seen.parent, &owner);

    // The same step fills seen anew as a whole. Its parent is still the owner from the first box,
    // so the null expected below has to come from this one.
    DriveModal<QMessageBox>(look, &timedOut);
    layer.ShowMessage("Track does not have any tunnels!", "Notice!", DialogLayer::MessageIcon::Information,
                      nullptr);
    QVERIFY(!timedOut);
    QCOMPARE(seen.title, QString("Notice!"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.parent, static_cast<QWidget*>(nullptr));
}

void TestDialogs::messageBoxShowsTheDetail() {
    QtDialogLayer layer(kDriven);
    QString text, detail;
    bool timedOut = false;
    DriveModal<QMessageBox>(
        [&](QMessageBox* box) {
            text = box->text();
            detail = box->detailedText();
            box->accept();
            return true;
        },
        &timedOut);
    layer.ShowMessage("Error - Invalid Track File!", "Error!", DialogLayer::MessageIcon::Exclamation, nullptr,
                      "first tag is not KVRD");
    QVERIFY(!timedOut);
    QCOMPARE(text, QString("Error - Invalid Track File!"));
    // The detail goes into the box's separate detail text, and the message itself must stay
    // unchanged.
    QCOMPARE(detail, QString("first tag is not KVRD"));
}

void TestDialogs::saveChangesQuestion_data() {
    QTest::addColumn<int>("button");  // QMessageBox::StandardButton, or 0 for Escape
    QTest::addColumn<DialogLayer::SaveChangesAnswer>("answer");
    QTest::newRow("save") << int(QMessageBox::Save) << DialogLayer::SaveChangesAnswer::Save;
    QTest::newRow("discard") << int(QMessageBox::Discard) << DialogLayer::SaveChangesAnswer::Discard;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << DialogLayer::SaveChangesAnswer::Cancel;
    // Leaving by the keyboard must count as Cancel, so that it neither saves nor throws away the
    // changes.
    QTest::newRow("escape") << 0 << DialogLayer::SaveChangesAnswer::Cancel;
}

void TestDialogs::saveChangesQuestion() {
    QFETCH(int, button);
    QFETCH(DialogLayer::SaveChangesAnswer, answer);
    QtDialogLayer layer(kDriven);
    QWidget owner;
    QuestionSeen seen;
    bool timedOut = false;
    AnswerTheQuestion(button, seen, &timedOut);
    // The question blocks inside this comparison. By the time the answer is compared the driver
    // has filled seen, which is why the checks on it come afterwards.
    QCOMPARE(layer.AskSaveChanges("Save changes to the tunnel shape?", "Unsaved Changes", &owner), answer);
    QVERIFY(!timedOut);
    QCOMPARE(seen.text, QString("Save changes to the tunnel shape?"));
    QCOMPARE(seen.title, QString("Unsaved Changes"));
    QCOMPARE(seen.buttons, int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel));
    QCOMPARE(seen.initial, QMessageBox::Save);
}

void TestDialogs::yesNoQuestion_data() {
    QTest::addColumn<int>("button");  // QMessageBox::StandardButton, 0 for Escape, -1 for Enter
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("escape") << 0 << false;
    // Enter presses the default button, so this row is what fixes No as the default; the test does
    // not compare the recorded default itself.
    QTest::newRow("enter takes the default") << -1 << false;
}

void TestDialogs::yesNoQuestion() {
    QFETCH(int, button);
    QFETCH(bool, yes);
    QtDialogLayer layer(kDriven);
    QWidget owner;
    QuestionSeen seen;
    bool timedOut = false;
    AnswerTheQuestion(button, seen, &timedOut);
    QCOMPARE(layer.AskYesNo("Replace the texture?", "Texture", &owner), yes);
    QVERIFY(!timedOut);
    QCOMPARE(seen.text, QString("Replace the texture?"));
    QCOMPARE(seen.title, QString("Texture"));
    QCOMPARE(seen.buttons, int(QMessageBox::Yes | QMessageBox::No));
}

void TestDialogs::fileDialogColumnsFitTheirText() {
    // The columns fit their text, also after going on to a folder of longer
    // names, and the dialog is wide enough to show them all.
    QTemporaryDir first, second;
    QVERIFY(WriteEmptyFile(first.filePath("a.kvts")));
    const QString longName = "a longer name for the tunnel shape.kvts";
    QVERIFY(WriteEmptyFile(second.filePath(longName)));
    QtDialogLayer layer(kDriven);
    QStringList cut;
    // moved splits the step into two phases over several timeouts. Once the first folder is listed
    // the step switches to the second and returns false; later attempts wait until the list is
    // exactly the long name, and only then are the columns measured.
    bool moved = false, timedOut = false;
    DriveModal<QFileDialog>(
        [&](QFileDialog* dialog) {
            const QStringList shown = ShownFiles(dialog);
            if (shown.isEmpty()) return false;  // the folder is still being read
            if (!moved) {
                dialog->setDirectory(second.path());
                moved = true;
                return false;
            }
            if (shown != QStringList{longName}) return false;
            // The file dialog has a plain list and a tree with columns. The names above came from
            // the list, and the widths are taken from the tree.
            auto* view = dialog->findChild<QTreeView*>();
            if (!view) return false;
            QCoreApplication::processEvents();  // the dialog's new width laid out
            // Every column whole in sight, or the dialog as wide as the screen.
            const int screenWidth = dialog->screen()->availableGeometry().width();
            // length() is the width of all the columns together. Columns of 600 pixels in a
            // viewport of 580 count as cut, unless the dialog already fills the screen and has no
            // room to grow.
            if (view->header()->length() > view->viewport()->width() && dialog->width() < screenWidth)
                cut << "beyond the view";
            // sizeHintForColumn() is protected in QTreeView but public in its base class, so the
            // call goes through the base pointer and still reaches the tree's version.
            const QAbstractItemView* items = view;
            for (int column = 0; column < view->header()->count(); ++column) {
                // A hidden column has size 0 and would otherwise be reported as cut.
                if (view->header()->isSectionHidden(column)) continue;
                // A column has to fit both its widest cell and its heading, so the larger of the
                // two counts.
                const int wanted = std::max(items->sizeHintForColumn(column), view->header()->sectionSizeHint(column));
                // Faults are gathered here and checked after the call. A QVERIFY inside the step
                // would return from the lambda alone, and without the bool it needs.
                if (view->header()->sectionSize(column) < wanted) cut << QString::number(column);
            }
            dialog->reject();
            return true;
        },
        &timedOut);
    std::string fileName;
    layer.ShowOpenFileDialog(fileName, true, true, "KVTS Tunnel Shapes (*.kvts)|*.kvts", 1, first.path().toStdString(),
                             "Open Tunnel Shape...", "kvts", nullptr);
    QVERIFY(!timedOut);
    QVERIFY(moved);
    QVERIFY2(cut.isEmpty(), qPrintable("columns cut: " + cut.join(", ")));
}

void TestDialogs::styleChoosesTheDialogs_data() {
    QTest::addColumn<QtDialogLayer::Style>("style");
    // The expected state of the option that turns native dialogs off, which is what the test reads
    // from each dialog.
    QTest::addColumn<bool>("qtWidgets");
    QTest::newRow("native") << QtDialogLayer::Style::Native << false;
    QTest::newRow("Qt widgets") << QtDialogLayer::Style::QtWidgets << true;
}

void TestDialogs::styleChoosesTheDialogs() {
    // The platform here has no native dialogs, so both styles come up as Qt's
    // widgets; only the Qt widget style asks for them.
    QFETCH(QtDialogLayer::Style, style);
    QFETCH(bool, qtWidgets);
    QtDialogLayer layer(style);
    bool timedOut = false;
    // The flags start as the opposite of what is expected, so a dialog that was never reached
    // fails its comparison.
    bool openWidgets = !qtWidgets, saveWidgets = !qtWidgets, colourWidgets = !qtWidgets;
    // Makes a step tied to one flag, so that the open and the save dialog share the code but
    // report into separate variables.
    const auto cancelFile = [&](bool& widgets) {
        return [&](QFileDialog* dialog) {
            widgets = dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->reject();
            return true;
        };
    };
    DriveModal<QFileDialog>(cancelFile(openWidgets), &timedOut);
    std::string fileName;
    layer.ShowOpenFileDialog(fileName, true, true, "A (*.a)|*.a", 1, QDir::tempPath().toStdString(), "Open", "a",
                             nullptr);
    DriveModal<QFileDialog>(cancelFile(saveWidgets), &timedOut);
    layer.ShowSaveFileDialog(fileName, true, "A (*.a)|*.a", 1, QDir::tempPath().toStdString(), "Save", "a", nullptr);
    // The colour dialog is another class with its own option of the same name, so it needs a step
    // of its own.
    DriveModal<QColorDialog>(
        [&](QColorDialog* dialog) {
            colourWidgets = dialog->testOption(QColorDialog::DontUseNativeDialog);
            dialog->reject();
            return true;
        },
        &timedOut);
    std::int32_t colour = 0;
    layer.ShowColorDialog(colour, true, true, false, nullptr);
    QVERIFY(!timedOut);
    QCOMPARE(openWidgets, qtWidgets);
    QCOMPARE(saveWidgets, qtWidgets);
    QCOMPARE(colourWidgets, qtWidgets);
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class declared in a source file needs there.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
