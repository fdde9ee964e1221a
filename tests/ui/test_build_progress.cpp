// The progress dialog of a long build: it appears only once a build has run
// for the delay, shows the stage the builder reports, is modal over the
// owner with a Cancel button that asks the build to stop, and is gone when
// the build ends.

#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "support/ScriptedDialogLayer.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "ui/main/AppState.h"
#include "tunnel/TunnelBuilder.h"
#include "ui/settings/BuildMessages.h"
#include "ui/settings/DialogBuildFeedback.h"

using namespace ostravel;
using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    DialogBuildFeedback::Clock Function() {
        return [this] { return now; };
    }
};

// A build that has run past the delay, so its progress dialog is up.
struct LongBuild {
    ScriptedDialogLayer dialogs;
    QWidget owner;
    FakeClock clock;
    DialogBuildFeedback feedback{dialogs, &owner, clock.Function()};

    LongBuild() {
        feedback.Stage(kStageMesh);
        clock.now += 2s;
        feedback.Stage(kStageMeshFile);
    }
};

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records, after each report of a real build, what the progress dialog shows.
class RecordingFeedback : public DialogBuildFeedback {
public:
    using DialogBuildFeedback::DialogBuildFeedback;
    void Stage(const std::string& stage) override {
        DialogBuildFeedback::Stage(stage);
        Record(stage, 0, 0);
    }
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        DialogBuildFeedback::Progress(stage, done, total);
        Record(stage, done, total);
    }
    std::set<std::string> labelsShown;
    std::vector<std::string> stagesWithoutDialog;
    std::int64_t meshDone = 0, meshTotal = 0;
    int reports = 0;

private:
    void Record(const std::string& stage, std::int64_t done, std::int64_t total) {
        ++reports;
        if (stage == kStageMesh) {
            meshDone = done;
            meshTotal = total;
        }
        if (QProgressDialog* d = ProgressDialog()) {
            if (d->isVisible()) labelsShown.insert(d->labelText().toStdString());
        } else {
            stagesWithoutDialog.push_back(stage);
        }
    }
};

}  // namespace

class TestBuildProgress : public QObject {
    Q_OBJECT
private slots:
    void longBuildShowsTheStageModallyWithCancel();
    void cancelAsksTheBuildToStopAndTheDialogStays();
    void shortBuildNeverCreatesTheDialog();
    void messageReplacesTheProgress();
    void questionIsAskedWithoutTheProgressInFrontOfIt();
    void realBuildReportsItsStagesAndWritesTheSameFiles();
};

void TestBuildProgress::longBuildShowsTheStageModallyWithCancel() {
    ScriptedDialogLayer dialogs;
    QWidget owner;
    owner.show();
    FakeClock clock;
    {
        DialogBuildFeedback feedback(dialogs, &owner, clock.Function());
        feedback.Stage(kStageMesh);
        clock.now += 400ms;
        feedback.Progress(kStageMesh, 5, 100);
        QVERIFY(feedback.ProgressDialog() == nullptr);  // still under the delay

        clock.now += 200ms;
        feedback.Progress(kStageMesh, 10, 100);
        QProgressDialog* dialog = feedback.ProgressDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(dialog->labelText(), QString(kStageMesh));
        QCOMPARE(dialog->value(), dialog->maximum() / 10);
        QVERIFY(dialog->findChild<QPushButton*>() != nullptr);
        QVERIFY(!feedback.CancelRequested());

        // Progress within a stage is throttled; a new stage shows at once.
        clock.now += 10ms;
        feedback.Progress(kStageMesh, 50, 100);
        QCOMPARE(dialog->value(), dialog->maximum() / 10);
        clock.now += 50ms;
        feedback.Progress(kStageMesh, 50, 100);
        QCOMPARE(dialog->value(), dialog->maximum() / 2);
        clock.now += 1ms;
        feedback.Stage(kStageMeshFile);
        QCOMPARE(dialog->labelText(), QString(kStageMeshFile));
        QCOMPARE(dialog->value(), 0);

        feedback.Finish();
        QVERIFY(feedback.ProgressDialog() == nullptr);
        QVERIFY(owner.findChild<QProgressDialog*>() == nullptr);

        // The destructor closes a dialog that is still up.
        clock.now += 1s;
        feedback.Stage(kStageTrackFile);
        QVERIFY(feedback.ProgressDialog() != nullptr);
    }
    QVERIFY(owner.findChild<QProgressDialog*>() == nullptr);
    QVERIFY(dialogs.calls.empty());
}

void TestBuildProgress::cancelAsksTheBuildToStopAndTheDialogStays() {
    // Each way the user can ask: the button, Escape, closing the window.
    for (const char* way : {"button", "escape", "close"}) {
        LongBuild b;
        int heard = 0;
        b.feedback.OnCancel([&heard] { ++heard; });
        QProgressDialog* dialog = b.feedback.ProgressDialog();
        QVERIFY(dialog != nullptr);
        if (QByteArray(way) == "button") {
            dialog->findChild<QPushButton*>()->click();
        } else if (QByteArray(way) == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QVERIFY(!dialog->close());
        }
        QVERIFY2(b.feedback.CancelRequested(), way);
        QCOMPARE(heard, 1);
        // It stays, saying that the build is being stopped, until it ends.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), BuildMessages::Cancelling());
        b.clock.now += 1s;
        b.feedback.Stage(kStageTrackFile);
        QCOMPARE(dialog->labelText(), BuildMessages::Cancelling());
        b.feedback.Cancel();
        QCOMPARE(heard, 1);
        b.feedback.Finish();
        QVERIFY(b.feedback.ProgressDialog() == nullptr);
    }
}

void TestBuildProgress::shortBuildNeverCreatesTheDialog() {
    ScriptedDialogLayer dialogs;
    QWidget owner;
    FakeClock clock;
    {
        DialogBuildFeedback feedback(dialogs, &owner, clock.Function());
        feedback.Stage(kStageMesh);
        for (int i = 1; i <= 40; ++i) {
            clock.now += 12ms;  // 480 ms in all
            feedback.Progress(kStageMesh, i, 40);
        }
        feedback.Stage(kStageMeshFile);
        feedback.Stage(kStageTrackFile);
        QVERIFY(feedback.ProgressDialog() == nullptr);
        feedback.Finish();
    }
    QVERIFY(owner.findChild<QProgressDialog*>() == nullptr);
}

void TestBuildProgress::messageReplacesTheProgress() {
    LongBuild b;
    QVERIFY(b.feedback.ProgressDialog() != nullptr);
    b.feedback.ShowError("The 3DS file could not be written: disk full", kErrorTitle);
    QVERIFY(b.feedback.ProgressDialog() == nullptr);
    QCOMPARE(b.dialogs.Messages().size(), std::size_t(1));
}

void TestBuildProgress::questionIsAskedWithoutTheProgressInFrontOfIt() {
    LongBuild b;
    QVERIFY(b.feedback.ProgressDialog() != nullptr);
    b.dialogs.AnswerYesNo(true);
    QVERIFY(b.feedback.AskYesNo("Replace the texture?", "Texture"));
    QVERIFY(b.feedback.ProgressDialog() == nullptr);
    // The build goes on, and so does its progress.
    b.clock.now += 1s;
    b.feedback.Stage(kStageTrackFile);
    QVERIFY(b.feedback.ProgressDialog() != nullptr);
    QCOMPARE(b.feedback.ProgressDialog()->labelText(), QString(kStageTrackFile));
}

void TestBuildProgress::realBuildReportsItsStagesAndWritesTheSameFiles() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string base = folder.path().toStdString();
    generated::ClosedTrackOptions options;
    options.segmentCount = 12;
    options.totalLength = 300.0;
    const TrackModel model = generated::GenerateClosedTrack(options);

    // The same build twice: with the progress dialog forced up by a clock that
    // races ahead, and with no dialog at all. The files must not differ.
    std::vector<char> meshes[2], tracks[2];
    const std::string track = base + "/track.kvtrack";
    for (int run = 0; run < 2; ++run) {
        TrackModel copy = model;
        QVERIFY(WriteTrackFile(track, copy));
        AppState state;
        state.tunnelShape = generated::RoundShape(16);
        QVERIFY(OpenTrackForBuild(state, track));
        const TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, 0, 0, kDefaultDimPercent, true, true,
                                                           true, false, base + "/tunnel.3ds");
        ScriptedDialogLayer dialogs;
        QWidget owner;
        FakeClock clock;
        auto racing = [&clock] {
            clock.now += 100ms;
            return clock.now;
        };
        RecordingFeedback feedback(dialogs, &owner, racing, run == 0 ? 250ms : 1000h);
        const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
        QVERIFY(report.outcome == BuildOutcome::Built);
        feedback.Finish();
        QVERIFY(feedback.ProgressDialog() == nullptr);
        QVERIFY(dialogs.calls.empty());

        // One report per tunnelled segment and pass at least, the last one
        // complete.
        QVERIFY(feedback.reports >= 2 * options.segmentCount);
        QCOMPARE(feedback.meshTotal, std::int64_t{2 * options.segmentCount});
        QCOMPARE(feedback.meshDone, feedback.meshTotal);
        if (run == 0) {
            // Shown after the delay, then with each stage of the build.
            QVERIFY(!feedback.stagesWithoutDialog.empty());
            QCOMPARE(feedback.labelsShown,
                     (std::set<std::string>{kStageMesh, kStageMeshFile, kStageTrackFile}));
        } else {
            QVERIFY(feedback.labelsShown.empty());
        }
        meshes[run] = FileBytes(settings.outputPath);
        tracks[run] = FileBytes(track);
    }
    QVERIFY(!meshes[0].empty());
    QVERIFY(meshes[0] == meshes[1]);
    QVERIFY(tracks[0] == tracks[1]);
}

QTEST_MAIN(TestBuildProgress)
#include "test_build_progress.moc"
