// The desktop program's build path under the same guards as the command
// line's: "Make" builds from the track as it is on disk when pressed, under
// the track's lock, and refuses a .3ds that would overwrite the track's
// backup, with a message and nothing written.

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>
#include <string>
#include <vector>

#include "support/ScriptedDialogLayer.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;

using testing::ReadBytes;

class TestDesktopGuards : public QObject {
    Q_OBJECT

private slots:
    void makeBuildsFromTheTrackOnDiskAndRefusesTheBackupAsOutput();
};

void TestDesktopGuards::makeBuildsFromTheTrackOnDiskAndRefusesTheBackupAsOutput() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::string track = folder.filePath("lap.kvtrack").toStdString();
    generated::ClosedTrackOptions options;
    options.segmentCount = 8;
    TrackModel model = generated::GenerateClosedTrack(options);
    QVERIFY(WriteTrackFile(track, model).ok);

    AppState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    QVERIFY(OpenTrackForBuild(state, track).ok);

    // Another program places an object in the track while the dialog is up.
    SceneryObject tree;
    tree.fileName = "Tree.3ds";
    tree.name = "tree";
    model.sceneryObjects.push_back(tree);
    model.sceneryObjectCount = 1;
    QVERIFY(WriteTrackFile(track, model).ok);
    const std::vector<std::uint8_t> withTree = ReadBytes(track);

    ScriptedDialogLayer dialogs;
    QWidget owner;
    {
        // The .3ds would land on the backup the build is to make.
        TunnelSettingsDialog dialog(state, dialogs, folder.path().toStdString(), &owner);
        dialog.show();
        dialogs.AnswerSave(folder.filePath("./lap.kvtrack.bak").toStdString());
        dialog.findChild<QPushButton*>("makeButton")->click();
        const auto messages = dialogs.Messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY(messages[0].icon == DialogLayer::MessageIcon::Exclamation);
        QVERIFY2(messages[0].text.find("is the track's backup") != std::string::npos, messages[0].text.c_str());
        QCOMPARE(ReadBytes(track), withTree);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"lap.kvtrack"});
    }
    {
        TunnelSettingsDialog dialog(state, dialogs, folder.path().toStdString(), &owner);
        dialog.show();
        const std::string mesh = folder.filePath("cave.3ds").toStdString();
        dialogs.AnswerSave(mesh);
        dialog.findChild<QPushButton*>("makeButton")->click();
        QVERIFY(dialog.LastBuildReport());
        QCOMPARE(int(dialog.LastBuildReport()->outcome), int(BuildOutcome::Built));
        // Built on the track with the tree, which is kept as the backup.
        TrackModel written;
        QVERIFY(ReadTrackFile(written, track).ok);
        QCOMPARE(written.sceneryObjectCount, 2);
        QCOMPARE(written.sceneryObjects[0].fileName, std::string("Tree.3ds"));
        QCOMPARE(written.sceneryObjects[1].fileName, std::string("cave.3ds"));
        QCOMPARE(ReadBytes(track + ".bak"), withTree);
    }
    QVERIFY(dialogs.AllAnswersUsed());
}

QTEST_MAIN(TestDesktopGuards)
#include "test_desktop_guards.moc"
