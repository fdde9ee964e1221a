// SPDX-License-Identifier: GPL-3.0-or-later
// The shape editor's Save and Save As write as every other file is written:
// a file of another kind (a track, a track's backup, a .3ds, a picture, a
// link to a track) is refused with what it is, an existing shape is
// replaced only after the program's own question naming it, and the shape
// replaced is kept as a backup.

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "shape/ShapeFile.h"
#include "support/FolderSnapshot.h"
#include "support/PictureFixtures.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/MainWindow.h"

using namespace ostravel;
namespace fs = std::filesystem;

namespace {

using Kind = ScriptedDialogLayer::Kind;

// A window over its own temporary folder, with scripted answers in place of real dialogs. The
// order of the members matters: dir is built from folder, and members are destroyed in reverse, so
// the window goes first, while the state and dialogs given to it still exist, and the folder goes
// last.
struct Editor {
    QTemporaryDir folder;
    std::string dir = folder.path().toStdString() + "/";
    AppState state;
    ScriptedDialogLayer dialogs;
    std::unique_ptr<MainWindow> window;

    Editor() {
        // A real track, so that a refused save has something valuable to spare. copy_file throws
        // if it fails, which stops the test here. The window is made afterwards and so finds the
        // track already in place.
        fs::copy_file(OSTRAVEL_SOURCE_DIR "/samples/tracks/oval.kvtrack", dir + "oval.kvtrack");
        window = std::make_unique<MainWindow>(state, dialogs, dir);
    }
    std::map<std::string, std::string> Files() const { return testing::FolderSnapshot(folder.path().toStdString()); }
    // The answer is queued before the call because SaveShapeAs asks for the name while it runs.
    // The result is the window's own: false after a refusal or a "no".
    bool SaveAs(const std::string& name) {
        dialogs.AnswerSave(dir + name);
        return window->SaveShapeAs();
    }
    // A file that cannot be opened gives an empty vector rather than an error, so a missing backup
    // appears as a difference from the expected bytes.
    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        std::ifstream in(dir + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

}  // namespace

class TestShapeSave : public QObject {
    Q_OBJECT

private slots:
    void aFileOfAnotherKindIsRefused_data();
    void aFileOfAnotherKindIsRefused();
    void anExistingShapeIsReplacedAfterTheQuestionAndKept();
    void savingInPlaceKeepsEachVersion();
};

void TestShapeSave::aFileOfAnotherKindIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");  // the file named
    QTest::addColumn<QString>("kind");
    QTest::newRow("a track") << "oval.kvtrack" << "oval.kvtrack" << "a track file";
    QTest::newRow("a track's backup") << "oval.kvtrack.bak" << "oval.kvtrack.bak" << "a track file";
    QTest::newRow("a .3ds") << "tunnel.3ds" << "tunnel.3ds" << "a 3DS file";
    QTest::newRow("a picture") << "bricks.png" << "bricks.png" << "a PNG picture";
    QTest::newRow("a link to the track") << "link.kvts" << "oval.kvtrack" << "a track file";
    QTest::newRow("a name Windows cannot hold") << "aux.kvts" << "aux.kvts" << "Windows cannot hold the name";
}

// The target files are all made before the snapshot, so any difference afterwards comes from the
// save.
void TestShapeSave::aFileOfAnotherKindIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, says);
    QFETCH(QString, kind);
    Editor e;
    fs::copy_file(e.dir + "oval.kvtrack", e.dir + "oval.kvtrack.bak");
    // The length of 6 is needed: without it the string would end at its first zero byte. With
    // "mesh" the file is 10 bytes long.
    std::ofstream(e.dir + "tunnel.3ds", std::ios::binary) << std::string("\x4D\x4D\x0A\x00\x00\x00", 6) << "mesh";
    const std::vector<std::uint8_t> png = testing::PngPicture(2, 2);
    std::ofstream(e.dir + "bricks.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    // The target is relative and so resolves from the link's own folder, to the copied track. The
    // name ends in .kvts, yet the message has to name oval.kvtrack.
    fs::create_symlink("oval.kvtrack", e.dir + "link.kvts");
    const auto before = e.Files();

    QVERIFY(!e.SaveAs(name.toStdString()));
    QVERIFY(e.dialogs.CallsOf(Kind::YesNo).empty());
    const auto messages = e.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    const QString said = QString::fromStdString(messages[0].text);
    QVERIFY2(said.contains(says) && said.contains(kind), qPrintable(said));
    QVERIFY(!messages[0].detail.empty());
    // A refused name must not become the current one, or the next plain Save would go to it.
    QVERIFY(e.window->ShapePath().empty());
    QVERIFY(e.Files() == before);
}

void TestShapeSave::anExistingShapeIsReplacedAfterTheQuestionAndKept() {
    Editor e;
    QVERIFY(e.SaveAs("box.kvts"));
    const std::vector<std::uint8_t> box = e.Bytes("box.kvts");
    // Another shape is loaded so that the second save has something different to write over the
    // box.
    e.window->LoadPreShape(kPreShapeRounded);
    const auto before = e.Files();

    e.dialogs.AnswerYesNo(false);
    QVERIFY(!e.SaveAs("box.kvts"));
    const auto questions = e.dialogs.CallsOf(Kind::YesNo);
    QCOMPARE(questions.size(), std::size_t{1});
    const QString asked = QString::fromStdString(questions[0].text);
    QVERIFY2(asked.contains(QString::fromStdString(e.dir) + "box.kvts\u201d (a tunnel shape)"), qPrintable(asked));
    QVERIFY(e.Files() == before);

    e.dialogs.AnswerYesNo(true);
    QVERIFY(e.SaveAs("box.kvts"));
    TunnelShape read;
    QVERIFY(ReadShapeFile(read, e.dir + "box.kvts").ok);
    QCOMPARE(read.nodeRing.size(), e.state.tunnelShape.nodeRing.size());
    // The backup holds the bytes from before the replacement, not the new shape.
    QVERIFY(e.Bytes("box.kvts.bak") == box);
    QVERIFY(e.dialogs.Messages().empty());
    QVERIFY(e.dialogs.AllAnswersUsed());
}

// Save writes in place without asking, and each version it replaces is kept.
void TestShapeSave::savingInPlaceKeepsEachVersion() {
    // The versions move like this: after the second save s.kvts is second and .bak is first; after
    // the third s.kvts is first again, .bak is second and .bak.1 is first. The plain .bak is thus
    // the newest backup.
    Editor e;
    QVERIFY(e.SaveAs("s.kvts"));
    const std::vector<std::uint8_t> first = e.Bytes("s.kvts");
    e.window->FlipShape();
    QVERIFY(e.window->SaveShape());
    const std::vector<std::uint8_t> second = e.Bytes("s.kvts");
    QVERIFY(second != first);
    QVERIFY(e.Bytes("s.kvts.bak") == first);
    e.window->FlipShape();
    QVERIFY(e.window->SaveShape());
    // Two flips give back the same bytes, so flipping loses nothing that the file stores.
    QVERIFY(e.Bytes("s.kvts") == first);
    QVERIFY(e.Bytes("s.kvts.bak") == second);
    QVERIFY(e.Bytes("s.kvts.bak.1") == first);
    QVERIFY(e.dialogs.CallsOf(Kind::YesNo).empty());
    QVERIFY(e.dialogs.Messages().empty());
}

QTEST_MAIN(TestShapeSave)
#include "test_shape_save.moc"
