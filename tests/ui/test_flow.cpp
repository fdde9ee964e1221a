// The whole road from the main window's track command through the settings
// dialog to the written .3ds and track files, with the dialogs scripted, and
// the ways it ends early.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <functional>
#include <memory>

#include "support/ScriptedDialogLayer.h"
#include "trackio/TrackFile.h"
#include "tunnel/TrackModifications.h"
#include "ui/main/AppState.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;

namespace {

using Kind = ScriptedDialogLayer::Kind;
using Icon = DialogLayer::MessageIcon;

// An unopenable file and an empty one both come back as an empty array. A test that compares two
// results must therefore know that the file was readable at least once; buildsTheTunnel checks the
// second reading for emptiness for this reason.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs step on the settings dialog once it is up as a modal window. Gives
// up (rejecting whatever modal window is up) after a few seconds, so that a
// missing dialog fails the test instead of hanging it.
class SettingsDriver : public QObject {
public:
    // Polling is needed because the track command does not return while the modal dialog is up:
    // the timer fires inside the dialog's own event loop and gets control there. A driver must
    // therefore exist before TrackCommand() is called. The step may capture the test's locals by
    // reference, since it runs before that call returns.
    explicit SettingsDriver(std::function<void(TunnelSettingsDialog*)> step) : step_(std::move(step)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(10);
    }
    // Set when the dialog is found, before the step runs. It proves that the dialog appeared, not
    // that the step's checks passed, so tests record those in variables of their own.
    bool ran() const { return ran_; }

private:
    void Poll() {
        // The result is null while no modal window is up. The casts below pass null through, so
        // such a poll just counts as one more try.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TunnelSettingsDialog*>(modal)) {
            // Stopped before the step, because a button pressed there can run an event loop again
            // and a live timer would start the step a second time on the same dialog.
            timer_.stop();
            ran_ = true;
            step_(dialog);
            return;
        }
        // At one try every 10 ms the 301st gives up, after about three seconds.
        if (++tries_ > 300) {
            timer_.stop();
            // Closing a dialog of another type lets the blocked command return, and the test then
            // fails on ran().
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        }
    }

    std::function<void(TunnelSettingsDialog*)> step_;
    QTimer timer_;
    int tries_ = 0;
    bool ran_ = false;
};

// click() calls the connected slots before it returns, so the line after a Press already sees what
// the button did, including messages and files. A missing button is recorded as a failure, but
// QVERIFY2 returns from this helper alone and the calling step goes on.
void Press(TunnelSettingsDialog* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    button->click();
}

// A program folder with the sample oval track in tracks/ and an empty
// objects/, and the main window over it.
struct Fixture {
    // The window works on the state and the dialogs declared above it. Members are destroyed in
    // reverse order, so it goes before both, and the temporary folder is removed after them.
    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    std::unique_ptr<MainWindow> window;
    QString track;

    // The scene is set up here but not checked, since a constructor cannot report a failure to the
    // test. That is left to Ready(), which each test calls first.
    Fixture() {
        QDir(folder.path()).mkpath("tracks");
        QDir(folder.path()).mkpath("objects");
        track = folder.filePath("tracks/oval.kvtrack");
        // copy() refuses to overwrite and reports failure by its return value. The folder is new,
        // so a missing sample is the likely cause, and Ready() notices it by looking for the copy.
        QFile::copy(QStringLiteral(OSTRAVEL_SOURCE_DIR "/samples/tracks/oval.kvtrack"), track);
        window = std::make_unique<MainWindow>(state, dialogs, folder.path().toStdString());
        window->show();
        window->activateWindow();
    }
    // The file is checked first, so a missing sample fails at once and does not wait for the
    // window.
    bool Ready() { return QFile::exists(track) && QTest::qWaitForWindowActive(window.get()); }
    QString Path(const char* name) const { return folder.filePath(name); }
    // Returns when the command and the dialogs it opened are finished. Scripted answers and the
    // SettingsDriver have to be in place before the call.
    void TrackCommand() { window->findChild<QAbstractButton*>("makeObjectButton")->click(); }
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration. Each test builds its own
// Fixture, so files, state and scripted answers do not carry over and the order can be changed.
class TestFlow : public QObject {
    Q_OBJECT

private slots:
    void buildsTheTunnel();
    void cancelledTrackDialog();
    void invalidTrackFile();
    void cancelledSaveDialog();
    void trackWithoutTunnels();
    void everyOpeningStartsFresh();
    void trackLineNamesTheTrackAndItsTunnels();
    void failedBuildOpensTheDialogAgain();
    void unwritableTrackIsRefusedBeforeTheObjectIsWritten();
    // Qt Test pairs this with the slot of the same name without _data: it is called first to fill
    // the table, then the test runs once for each row.
    void otherFormatBesideThe3ds_data();
    void otherFormatBesideThe3ds();
    void clashingOtherFormatIsRefusedBeforeAnyWrite();
};

void TestFlow::buildsTheTunnel() {
    Fixture f;
    QVERIFY(f.Ready());
    // Taken before the command because the build changes the track file in place; the comparison
    // at the end needs the old bytes.
    const QByteArray before = FileBytes(f.track);
    // The name differs from the track's, so the checks below show that the path chosen in the save
    // dialog is used, not one derived from oval.kvtrack.
    const QString mesh = f.Path("objects/oval-tunnel.3ds");
    f.dialogs.AnswerOpen(f.track.toStdString());
    f.dialogs.AnswerSave(mesh.toStdString());
    SettingsDriver driver([](TunnelSettingsDialog* dialog) { Press(dialog, "makeButton"); });
    f.TrackCommand();
    QVERIFY(driver.ran());

    // The track dialog: first time with an empty name, in tracks/.
    const auto opens = f.dialogs.CallsOf(Kind::Open);
    // The braces give the literal the type of size(): QCOMPARE wants both sides to have the same
    // type.
    QCOMPARE(opens.size(), std::size_t{1});
    QCOMPARE(opens[0].fileName, std::string());
    QCOMPARE(opens[0].fileMustExist, true);
    QCOMPARE(opens[0].hideReadOnly, true);
    QCOMPARE(opens[0].filter, std::string("Kavrondo Track Files (*.kvtrack)|*.kvtrack"));
    QCOMPARE(opens[0].filterIndex, 1);
    QCOMPARE(opens[0].initialDir, f.Path("tracks").toStdString());
    QCOMPARE(opens[0].title, std::string("Open Track File..."));
    QCOMPARE(opens[0].defaultExt, std::string("kvtrack"));
    // The cast turns the MainWindow pointer into the QWidget pointer that the recorded call holds,
    // so that both sides have one type.
    QCOMPARE(opens[0].owner, static_cast<QWidget*>(f.window.get()));
    QCOMPARE(f.state.currentTrackPath, f.track.toStdString());
    QVERIFY(f.state.trackLoaded);

    // The build wrote both files, and one message says what and where.
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    const QString said = QString::fromStdString(messages[0].text);
    QVERIFY2(said.contains(mesh) && said.contains(f.track) && said.contains(f.track + ".bak"), qPrintable(said));
    QVERIFY2(said.contains(" faces, ") && said.contains(" bytes"), qPrintable(said));
    QCOMPARE(messages[0].title, std::string("Notice!"));
    QCOMPARE(messages[0].icon, Icon::Information);
    QVERIFY(f.dialogs.unscripted.empty());
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).at(0).initialDir, f.Path("objects").toStdString());
    QVERIFY(QFile::exists(mesh));
    Assimp::Importer importer;
    // With no post-processing flags the importer neither splits nor joins meshes on request. The
    // scene belongs to the importer and is freed with it, so the importer has to stay alive
    // through the checks.
    const aiScene* scene = importer.ReadFile(mesh.toStdString(), 0);
    QVERIFY2(scene, importer.GetErrorString());
    QVERIFY(scene->mNumMeshes > 0);
    unsigned faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    QVERIFY(faces > 0);
    QVERIFY(scene->mNumMaterials >= 2);
    const QByteArray after = FileBytes(f.track);
    // Needed before the comparison: a track that had become unreadable would give an empty array,
    // which also differs from the old bytes.
    QVERIFY(!after.isEmpty());
    QVERIFY(after != before);
    TrackModel written;
    QVERIFY(ReadTrackFile(written, f.track.toStdString()));
    for (const TrackSegment& segment : written.segments) QVERIFY(!segment.tunnel);  // flags removed
    // The window's own focus widget is asked, not the application's, so the check holds even if
    // the window is not active again yet after the dialog.
    QCOMPARE(f.window->focusWidget(), f.window->findChild<QWidget*>("shapeEditor"));
}

// The path is set by hand while trackLoaded stays false, a mixture that a real read would not
// leave. It shows that the path alone is offered in the dialog and that cancelling touches neither
// value.
void TestFlow::cancelledTrackDialog() {
    Fixture f;
    QVERIFY(f.Ready());
    f.state.currentTrackPath = f.track.toStdString();  // as if read before
    f.dialogs.CancelOpen();
    f.TrackCommand();
    QCOMPARE(f.dialogs.CallsOf(Kind::Open).at(0).fileName, f.track.toStdString());
    QCOMPARE(f.state.currentTrackPath, f.track.toStdString());
    QVERIFY(!f.state.trackLoaded);
    // One call in total means that after the cancelled dialog there was neither a message nor a
    // save dialog.
    QCOMPARE(f.dialogs.calls.size(), std::size_t{1});
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::invalidTrackFile() {
    Fixture f;
    QVERIFY(f.Ready());
    // A good track first, then a file that is not a track.
    f.dialogs.AnswerOpen(f.track.toStdString());
    // The good track is loaded and its settings cancelled just to get trackLoaded to true. Without
    // that, the later check that a failed read clears it would prove nothing.
    SettingsDriver cancel([](TunnelSettingsDialog* dialog) { Press(dialog, "cancelButton"); });
    f.TrackCommand();
    QVERIFY(cancel.ran());
    QVERIFY(f.state.trackLoaded);

    const QString junk = f.Path("tracks/junk.kvtrack");
    {
        // The inner block closes the file before the command reads it, so the bytes are on disk by
        // then.
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first four bytes are the tag that track files start with, so the read gets past the
        // test for the file type and fails on what follows.
        file.write("KVRD but nothing that follows makes a track");
    }
    f.dialogs.AnswerOpen(junk.toStdString());
    // Expected to find nothing. Should the settings dialog open all the same, this driver cancels
    // it, and the test fails on ran() where it would otherwise hang.
    SettingsDriver never([](TunnelSettingsDialog* dialog) { Press(dialog, "cancelButton"); });
    f.TrackCommand();
    QVERIFY(!never.ran());
    const auto messages = f.dialogs.Messages();
    // Messages() covers the whole test, so this also shows that the good track was opened without
    // a message.
    QCOMPARE(messages.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(messages[0].text).startsWith("The track \u201cjunk.kvtrack\u201d cannot be opened"),
             messages[0].text.c_str());
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QCOMPARE(messages[0].owner, static_cast<QWidget*>(f.window.get()));
    // The two values part here: a failed read clears the loaded flag but leaves the path at the
    // last track that could be read. The open dialog uses that path below.
    QVERIFY(!f.state.trackLoaded);
    QCOMPARE(f.state.currentTrackPath, f.track.toStdString());

    // The next track dialog opens with the last good track filled in.
    f.dialogs.CancelOpen();
    f.TrackCommand();
    const auto opens = f.dialogs.CallsOf(Kind::Open);
    QCOMPARE(opens.size(), std::size_t{3});
    // Index 1 is the dialog that was answered with the junk file. It was already filled with the
    // good track, and the failure in between does not change what the third one offers.
    QCOMPARE(opens[1].fileName, f.track.toStdString());
    QCOMPARE(opens[2].fileName, f.track.toStdString());
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::cancelledSaveDialog() {
    Fixture f;
    QVERIFY(f.Ready());
    const QByteArray before = FileBytes(f.track);
    f.dialogs.AnswerOpen(f.track.toStdString());
    f.dialogs.CancelSave();
    bool stayedOpen = false;
    SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
        Press(dialog, "makeButton");  // the save dialog is cancelled
        // Must be read between the two presses, while the dialog is still up. The missing report
        // shows that cancelling the save dialog ended the command before a build was run.
        stayedOpen = dialog->isVisible() && !dialog->LastBuildReport();
        Press(dialog, "cancelButton");
    });
    f.TrackCommand();
    QVERIFY(driver.ran());
    QVERIFY(stayedOpen);
    QCOMPARE(f.dialogs.CallsOf(Kind::Save).size(), std::size_t{1});
    QVERIFY(f.dialogs.Messages().empty());
    // Not even a partial or temporary file may be left behind.
    QVERIFY(QDir(f.Path("objects")).isEmpty());
    QCOMPARE(FileBytes(f.track), before);
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::trackWithoutTunnels() {
    Fixture f;
    QVERIFY(f.Ready());
    // The oval with every tunnel flag cleared.
    TrackModel model;
    QVERIFY(ReadTrackFile(model, f.track.toStdString()));
    for (TrackSegment& segment : model.segments) segment.tunnel = false;
    const QString plain = f.Path("tracks/plain.kvtrack");
    QVERIFY(WriteTrackFile(plain.toStdString(), model).ok);
    // Read from the file just written, not from the sample, since the two need not agree byte for
    // byte.
    const QByteArray before = FileBytes(plain);

    f.dialogs.AnswerOpen(plain.toStdString());
    QString line;
    // No cancelButton is pressed after makeButton. That TrackCommand() returns all the same shows
    // that this notice closes the dialog, unlike a cancelled save or a failed build, which leave
    // it open.
    SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
        line = dialog->findChild<QLabel*>("trackLine")->text();
        Press(dialog, "makeButton");
    });
    f.TrackCommand();
    QVERIFY(driver.ran());
    QCOMPARE(line, QString("plain.kvtrack: no tunnelled segments"));
    // The notice comes before any file is asked for.
    QVERIFY(f.dialogs.CallsOf(Kind::Save).empty());
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].text, std::string("Track does not have any tunnels!"));
    QCOMPARE(messages[0].title, std::string("Notice!"));
    QCOMPARE(messages[0].icon, Icon::Information);
    QVERIFY(!QFile::exists(f.Path("objects/plain.3ds")));
    QCOMPARE(FileBytes(plain), before);
    QVERIFY(f.dialogs.unscripted.empty());
}

// Both openings share one Fixture on purpose: anything kept in the window or the state from the
// first would show in the second.
void TestFlow::everyOpeningStartsFresh() {
    Fixture f;
    QVERIFY(f.Ready());
    for (int opening = 0; opening < 2; ++opening) {
        f.dialogs.AnswerOpen(f.track.toStdString());
        bool initial = false;
        // A new driver for each round, because a driver stops its timer after the first dialog it
        // finds.
        SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
            auto* remove = dialog->findChild<QAbstractButton*>("removeFlagsBox");
            // Stays false if the box is missing, so a renamed control fails the test as well.
            initial = remove && remove->isChecked();
            if (remove) remove->setChecked(false);  // changed, then cancelled
            Press(dialog, "cancelButton");
        });
        f.TrackCommand();
        QVERIFY(driver.ran());
        QVERIFY2(initial, opening == 0 ? "first opening" : "second opening");
    }
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::trackLineNamesTheTrackAndItsTunnels() {
    Fixture f;
    QVERIFY(f.Ready());
    // Segments 1-3 and 6 of the oval tunnelled: four in two runs.
    TrackModel model;
    QVERIFY(ReadTrackFile(model, f.track.toStdString()));
    // Segment 6 is set by index below, and this makes sure that it exists and has a plain segment
    // after it.
    QVERIFY(model.segments.size() > 7);
    for (std::size_t i = 0; i < model.segments.size(); ++i) model.segments[i].tunnel = (i >= 1 && i <= 3) || i == 6;
    const QString two = f.Path("tracks/two runs.kvtrack");
    QVERIFY(WriteTrackFile(two.toStdString(), model).ok);
    // Starting from 1, 2, 3 and 6, clearing 6, 2 and 3 leaves segment 1 alone. That is the case
    // where both words of the line must be singular.
    model.segments[6].tunnel = false;
    model.segments[2].tunnel = false;
    model.segments[3].tunnel = false;
    const QString one = f.Path("tracks/one.kvtrack");
    QVERIFY(WriteTrackFile(one.toStdString(), model).ok);

    // Filled in the order of the loop, the two runs first, which the comparisons after it depend
    // on.
    QStringList lines, tips;
    for (const QString& track : {two, one}) {
        f.dialogs.AnswerOpen(track.toStdString());
        SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
            auto* label = dialog->findChild<QLabel*>("trackLine");
            lines << label->text();
            tips << label->toolTip();
            // On a line of its own, left of the buttons, and wholly inside the dialog.
            QVERIFY(label->geometry().right() < dialog->findChild<QWidget*>("makeButton")->x());
            // geometry() counts from the label's parent, so comparing it with the dialog's rect()
            // holds for a label that sits directly in the dialog.
            QVERIFY(dialog->rect().contains(label->geometry()));
            Press(dialog, "cancelButton");
        });
        f.TrackCommand();
        QVERIFY(driver.ran());
    }
    QCOMPARE(lines, (QStringList{"two runs.kvtrack: 4 tunnelled segments in 2 runs",
                                 "one.kvtrack: 1 tunnelled segment in 1 run"}));
    QCOMPARE(tips, (QStringList{two, one}));
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::failedBuildOpensTheDialogAgain() {
    Fixture f;
    QVERIFY(f.Ready());
    const QByteArray before = FileBytes(f.track);
    TrackModel original;
    QVERIFY(ReadTrackFile(original, f.track.toStdString()));
    const QString mesh = f.Path("objects/oval.3ds");
    f.dialogs.AnswerOpen(f.track.toStdString());
    // The answers are used up in order: the first press of makeButton gets this path in a missing
    // folder, the second press the good one.
    f.dialogs.AnswerSave(f.Path("objects/no such folder/oval.3ds").toStdString());  // cannot be written
    f.dialogs.AnswerSave(mesh.toStdString());
    bool openAgain = false, choicesKept = false;
    SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
        // Both controls are changed so that a dialog rebuilt or reset after the failure would show
        // it. They are not touched again before the second press.
        dialog->findChild<QComboBox*>("detailList")->setCurrentIndex(4);
        dialog->findChild<QCheckBox*>("placeInTrackBox")->setChecked(false);
        Press(dialog, "makeButton");
        // The report is tested for presence before it is read, as it is empty until a build has
        // been run.
        openAgain = dialog->isVisible() && dialog->LastBuildReport() &&
                    dialog->LastBuildReport()->outcome == BuildOutcome::MeshWriteFailed;
        choicesKept = dialog->findChild<QComboBox*>("detailList")->currentIndex() == 4 &&
                      !dialog->findChild<QCheckBox*>("placeInTrackBox")->isChecked();
        Press(dialog, "makeButton");  // the same choices, a good file
    });
    f.TrackCommand();
    QVERIFY(driver.ran());
    QVERIFY(openAgain);
    QVERIFY(choicesKept);
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{2});
    // The program's words first, then the build's own with the reason.
    QVERIFY2(QString::fromStdString(messages[0].text).startsWith("The 3DS object could not be written."),
             messages[0].text.c_str());
    QVERIFY2(QString::fromStdString(messages[0].text).contains("The 3DS file could not be written: "),
             messages[0].text.c_str());
    QCOMPARE(messages[0].title, std::string("Error!"));
    QCOMPARE(messages[0].icon, Icon::Exclamation);
    QVERIFY(!QString::fromStdString(messages[0].text).contains("was written"));
    QCOMPARE(messages[1].title, std::string("Notice!"));
    // The second build worked on the track as it was read: it still had its
    // tunnels, and the first try's edits were not made twice.
    TrackModel written;
    QVERIFY(ReadTrackFile(written, f.track.toStdString()));
    // The backup holds what the track was just before the successful write. If it equals the bytes
    // from the start, the failed first try did not touch the file.
    QCOMPARE(FileBytes(f.Path("tracks/oval.kvtrack.bak")), before);
    TrackModel dimmedOnce = original;
    // The expected colours come from the program's own function, run once on the track as first
    // read. Had the second build started from a model already dimmed by the first, its colours
    // would not match these.
    DimTunnelledSegments(dimmedOnce, 0.5f);
    QCOMPARE(written.segments.size(), original.segments.size());
    int tunnelled = 0;
    for (std::size_t i = 0; i < written.segments.size(); ++i) {
        // The flags of the original decide which segments to compare, because in the written track
        // they are cleared and would select nothing.
        if (!original.segments[i].tunnel) continue;
        ++tunnelled;
        QVERIFY(!written.segments[i].tunnel);
        QCOMPARE(written.segments[i].colour1, dimmedOnce.segments[i].colour1);
        QCOMPARE(written.segments[i].colour3, dimmedOnce.segments[i].colour3);
    }
    // Without a single tunnelled segment the loop would pass with nothing compared.
    QVERIFY(tunnelled > 0);
    QVERIFY(QFile::exists(mesh));
    QVERIFY(f.dialogs.unscripted.empty());
}

// The track cannot be written back, so nothing is: a build decides that it
// can write every file before it writes the first.
void TestFlow::unwritableTrackIsRefusedBeforeTheObjectIsWritten() {
    Fixture f;
    QVERIFY(f.Ready());
    const QString mesh = f.Path("objects/oval.3ds");
    f.dialogs.AnswerOpen(f.track.toStdString());
    f.dialogs.AnswerSave(mesh.toStdString());
    bool openAgain = false;
    // The folder is removed from within the step, when the track has already been read. The
    // command can thus still build from the model in memory and meets the obstacle at the point of
    // writing.
    SettingsDriver driver([&](TunnelSettingsDialog* dialog) {
        // The track's folder is replaced by a file: the track cannot be
        // written back, whoever runs the test.
        QVERIFY(QDir(f.Path("tracks")).removeRecursively());
        QFile blocker(f.Path("tracks"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Press(dialog, "makeButton");
        openAgain = dialog->isVisible();
        // The refusal leaves the dialog open, so it has to be closed here for TrackCommand() to
        // return.
        Press(dialog, "cancelButton");
    });
    f.TrackCommand();
    QVERIFY(driver.ran());
    QVERIFY(openAgain);
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    const QString said = QString::fromStdString(messages[0].text);
    QVERIFY2(said.startsWith("The track could not be written."), qPrintable(said));
    QVERIFY2(said.contains("The track file could not be written: "), qPrintable(said));
    QVERIFY2(!said.contains("The 3DS object was written"), qPrintable(said));
    QCOMPARE(messages[0].title, std::string("Error!"));
    QVERIFY(!QFile::exists(mesh));
    QVERIFY(f.dialogs.unscripted.empty());
}

// The save dialog's other file types: the .3ds as always (first, and the
// one chosen at first), and the same mesh in another format beside it.
void TestFlow::otherFormatBesideThe3ds_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("others");  // the files written beside the .3ds
    QTest::newRow("3ds alone") << 1 << QStringList{};
    QTest::newRow("glTF binary") << 2 << QStringList{"objects/oval.glb"};
    QTest::newRow("glTF") << 3 << QStringList{"objects/oval.gltf"};
    // The mesh file comes last: the test opens others.back() to compare faces, and the .mtl beside
    // it holds materials, not a mesh.
    QTest::newRow("OBJ") << 4 << QStringList{"objects/oval.mtl", "objects/oval.obj"};
}

void TestFlow::otherFormatBesideThe3ds() {
    QFETCH(int, filter);
    QFETCH(QStringList, others);
    Fixture f;
    QVERIFY(f.Ready());
    const QString mesh = f.Path("objects/oval.3ds");
    f.dialogs.AnswerOpen(f.track.toStdString());
    f.dialogs.AnswerSave(mesh.toStdString());
    // This is the type the scripted dialog reports as picked. The filterIndex checked below is the
    // one the program asked for, which stays 1 in every row.
    f.dialogs.chosenFilterIndex = filter;
    SettingsDriver driver([](TunnelSettingsDialog* dialog) { Press(dialog, "makeButton"); });
    f.TrackCommand();
    QVERIFY(driver.ran());

    const auto saves = f.dialogs.CallsOf(Kind::Save);
    QCOMPARE(saves.size(), std::size_t{1});
    // rfind with position 0 can match at the start alone, so this is a test for a prefix. The
    // trailing bar demands that more types follow the .3ds.
    QVERIFY2(saves[0].filter.rfind("3DStudioMax Files (*.3ds)|*.3ds|", 0) == 0, saves[0].filter.c_str());
    QCOMPARE(saves[0].filterIndex, 1);
    // Comparing the whole folder finds files too many as well as missing ones. In the glTF row,
    // for example, a separate buffer file beside oval.gltf would fail the test.
    QStringList written = QDir(f.Path("objects")).entryList(QDir::Files, QDir::Name);
    QStringList expected = QStringList{"oval.3ds"};
    for (const QString& other : others) expected << QFileInfo(other).fileName();
    expected.sort();
    QCOMPARE(written, expected);

    // The other file holds the .3ds's faces; the track names the .3ds only.
    Assimp::Importer importer3ds, importer;
    // An importer keeps one scene and frees it on its next read, so comparing two files takes two
    // importers.
    const aiScene* read3ds = importer3ds.ReadFile(mesh.toStdString(), 0);
    QVERIFY(read3ds);
    if (!others.isEmpty()) {
        const aiScene* read = importer.ReadFile(f.Path(qPrintable(others.back())).toStdString(), 0);
        QVERIFY2(read, importer.GetErrorString());
        // Equal mesh counts come first, as the loop uses one index for both scenes.
        QCOMPARE(read->mNumMeshes, read3ds->mNumMeshes);
        for (unsigned i = 0; i < read->mNumMeshes; ++i) QCOMPARE(read->mMeshes[i]->mNumFaces, read3ds->mMeshes[i]->mNumFaces);
    }
    TrackModel track;
    QVERIFY(ReadTrackFile(track, f.track.toStdString()));
    // Guards back() in the next check, which must not be called on an empty list.
    QVERIFY(!track.sceneryObjects.empty());
    QCOMPARE(track.sceneryObjects.back().fileName, std::string("oval.3ds"));
    for (const SceneryObject& listed : track.sceneryObjects) {
        for (const QString& other : others) QVERIFY(listed.fileName != QFileInfo(other).fileName().toStdString());
    }

    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].icon, Icon::Information);
    const QString said = QString::fromStdString(messages[0].text);
    for (const QString& other : others) {
        if (!other.endsWith(".mtl")) QVERIFY2(said.contains(f.Path(qPrintable(other))), qPrintable(said));
    }
    QVERIFY(f.dialogs.unscripted.empty());
}

void TestFlow::clashingOtherFormatIsRefusedBeforeAnyWrite() {
    Fixture f;
    QVERIFY(f.Ready());
    const QByteArray before = FileBytes(f.track);
    const QString mesh = f.Path("objects/oval.3ds");
    // The glTF file beside the .3ds would be the track itself.
    QVERIFY(QFile::link(f.track, f.Path("objects/oval.glb")));
    f.dialogs.AnswerOpen(f.track.toStdString());
    f.dialogs.AnswerSave(mesh.toStdString());
    f.dialogs.chosenFilterIndex = 2;
    SettingsDriver driver([](TunnelSettingsDialog* dialog) {
        Press(dialog, "makeButton");
        // Closes the dialog, which the refusal left open; without this press the command would not
        // return.
        Press(dialog, "cancelButton");
    });
    f.TrackCommand();
    QVERIFY(driver.ran());
    const auto messages = f.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    const QString said = QString::fromStdString(messages[0].text);
    // Refused with what the file behind the link is, before the build.
    QVERIFY2(said.contains("oval.glb") && said.contains("oval.kvtrack") && said.contains("a track file"),
             qPrintable(said));
    QCOMPARE(messages[0].title, std::string("Error!"));
    QVERIFY(!QFile::exists(mesh));
    QCOMPARE(FileBytes(f.track), before);
    // The backup is a by-product of writing the track, so its absence shows that the build did not
    // get as far as that.
    QVERIFY(!QFile::exists(f.track + ".bak"));
}

// Supplies main() with a QApplication for the widgets. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFlow)
#include "test_flow.moc"
