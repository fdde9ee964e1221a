// SPDX-License-Identifier: GPL-3.0-or-later
// What "Make" writes, asks and refuses, and how its build runs: every file
// the build will write (the .3ds, the other format's files, the texture
// copies) looked at behind links before the build starts; a file of another
// kind refused with what it is and no Yes; one question before files of
// their own kind are replaced; names Windows cannot hold and textures that
// are no pictures refused in the program's words; the build on a worker
// thread with the dialogs responsive; and Cancel, pressed at several points
// of the build, leaving every file byte for byte as it was.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exportscene/SceneExport.h"
#include "fileio/FileFaults.h"
#include "shape/ShapeFile.h"
#include "support/FolderSnapshot.h"
#include "support/PictureFixtures.h"
#include "support/ScriptedDialogLayer.h"
#include "trackio/TrackFile.h"
#include "tunnel/OpenTrack.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Kind = ScriptedDialogLayer::Kind;
using Snapshot = std::map<std::string, std::string>;

// The file types of Make's save dialog.
constexpr int kOnly3ds = 1, kWithGlb = 2, kWithObj = 4;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A program folder with the oval track, the shape open in the editor saved
// as shape.kvts, a texture in src/, and the settings dialog over the track.
struct Make {
    QTemporaryDir folder;
    std::string dir = folder.path().toStdString() + "/";
    std::string track = dir + "oval.kvtrack";
    std::string shape = dir + "shape.kvts";
    std::string texture = dir + "src/wall.png";
    AppState state;
    ScriptedDialogLayer dialogs;
    QWidget owner;
    std::unique_ptr<TunnelSettingsDialog> dialog;

    Make() {
        fs::copy_file(OSTRAVEL_SOURCE_DIR "/samples/tracks/oval.kvtrack", track);
        fs::create_directory(dir + "src");
        WriteBytes(texture, testing::PngPicture(4, 4));
        LoadPreShape(state.tunnelShape, kPreShapeBox);
        QVERIFY(WriteShapeFile(shape, state.tunnelShape).ok);
        QVERIFY(OpenTrackForBuild(state, track).ok);
        Open();
    }
    // A fresh dialog, as every track command opens one.
    void Open() {
        dialog = std::make_unique<TunnelSettingsDialog>(state, dialogs, dir, &owner);
        dialog->SetShapeFile(shape);
        dialog->show();
    }
    void ChooseTexture(const std::string& path) {
        dialogs.AnswerOpen(path);
        dialog->findChild<QPushButton*>("textureButton")->click();
    }
    // Presses Make, the save dialog answered with mesh and file type.
    void Press(const std::string& mesh, int fileType = kOnly3ds) {
        dialogs.AnswerSave(mesh);
        dialogs.chosenFilterIndex = fileType;
        dialog->findChild<QPushButton*>("makeButton")->click();
    }
    Snapshot Files() const { return testing::FolderSnapshot(folder.path().toStdString()); }
    // Builds once, so that a file of each output's own kind is there, and
    // puts the track back as it was, with its tunnels.
    void BuildOnce(const std::string& mesh, int fileType) {
        Press(mesh, fileType);
        QVERIFY(dialog->LastBuildReport() && dialog->LastBuildReport()->outcome == BuildOutcome::Built);
        dialogs.calls.clear();
        fs::copy_file(OSTRAVEL_SOURCE_DIR "/samples/tracks/oval.kvtrack", track, fs::copy_options::overwrite_existing);
        QVERIFY(OpenTrackForBuild(state, track).ok);
        Open();
    }
};

// Holds the build, on its thread, at the first step of its writes that
// where picks, until the test lets it go on (or a few seconds have passed,
// so that a build on the wrong thread fails the test instead of hanging it).
class HoldAt final : public FileFaults {
public:
    using Where = std::function<bool(FilePoint point, int writeIndex, const std::string& target)>;
    explicit HoldAt(Where where) : where_(std::move(where)) {}

    bool Fails(FilePoint point, int writeIndex, const std::string& target) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reached_ || !where_(point, writeIndex, target)) return false;
        reached_ = true;
        thread_ = std::this_thread::get_id();
        changed_.notify_all();
        changed_.wait_for(lock, 10s, [this] { return released_; });
        return false;
    }
    bool Reached() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    Where where_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false, released_ = false;
    std::thread::id thread_;
};

bool Mentions(const std::string& text, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) {
        if (text.find(part) == std::string::npos) return false;
    }
    return true;
}

}  // namespace

class TestMakeFiles : public QObject {
    Q_OBJECT

private slots:
    void aFileOfAnotherKindIsRefusedWithWhatItIs_data();
    void aFileOfAnotherKindIsRefusedWithWhatItIs();
    void oneQuestionNamesEveryFileReplaced();
    void namesWindowsCannotHoldAreRefused_data();
    void namesWindowsCannotHoldAreRefused();
    void texturesThatAreNoPicturesAreRefusedBeforeTheSaveDialog();
    void theBuildRunsOnAWorkerWhileTheDialogsGoOn();
    void cancelLeavesEveryFileAsItWas_data();
    void cancelLeavesEveryFileAsItWas();
    void closingTheDialogCancelsTheBuild();
    void aQuestionOfTheBuildIsAskedOnTheGuiThread();
};

// Each output, given a file of another kind (or a link to one), is refused
// before the build with the real file and its kind, no Yes offered, and
// every file as it was: the track does not list the name either.
void TestMakeFiles::aFileOfAnotherKindIsRefusedWithWhatItIs_data() {
    QTest::addColumn<QString>("setUp");  // what is put where
    QTest::addColumn<QString>("mesh");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("says");  // the file named, as a path below the folder
    QTest::addColumn<QString>("kind");
    QTest::newRow("the .3ds named as the track") << "" << "oval.kvtrack" << kOnly3ds << "oval.kvtrack" << "a track file";
    QTest::newRow("the .3ds a link to the track") << "link.3ds->oval.kvtrack" << "link.3ds" << kOnly3ds << "oval.kvtrack"
                                                  << "a track file";
    QTest::newRow("the .3ds the shape in the editor") << "" << "shape.kvts" << kOnly3ds << "shape.kvts"
                                                      << "a tunnel shape";
    QTest::newRow("the .3ds the texture") << "" << "src/wall.png" << kOnly3ds << "src/wall.png" << "a PNG picture";
    QTest::newRow("the .3ds the track's backup") << "oval.kvtrack.bak=track" << "oval.kvtrack.bak" << kOnly3ds
                                                 << "oval.kvtrack.bak" << "a track file";
    QTest::newRow("the .obj a link to the track") << "t.obj->oval.kvtrack" << "t.3ds" << kWithObj << "oval.kvtrack"
                                                  << "a track file";
    QTest::newRow("the .mtl a tunnel shape") << "t.mtl=shape" << "t.3ds" << kWithObj << "t.mtl" << "a tunnel shape";
    QTest::newRow("the .glb a picture") << "t.glb=picture" << "t.3ds" << kWithGlb << "t.glb" << "a PNG picture";
    QTest::newRow("the texture's copy a track") << "wall.png=track" << "t.3ds" << kOnly3ds << "wall.png"
                                                << "a track file";
    // A glTF carries a BMP texture as a PNG of its own beside it.
    QTest::newRow("the glTF's picture a track") << "bmp t.glb.wall.bmp.png=track" << "t.3ds" << kWithGlb
                                                << "t.glb.wall.bmp.png" << "a track file";
}

void TestMakeFiles::aFileOfAnotherKindIsRefusedWithWhatItIs() {
    QFETCH(QString, setUp);
    QFETCH(QString, mesh);
    QFETCH(int, fileType);
    QFETCH(QString, says);
    QFETCH(QString, kind);
    Make m;
    if (setUp.startsWith("bmp ")) {
        m.texture = m.dir + "src/wall.bmp";
        WriteBytes(m.texture, testing::BmpPicture(4, 4));
        setUp = setUp.mid(4);
    }
    m.ChooseTexture(m.texture);
    if (setUp.contains("->")) {
        const QStringList link = setUp.split("->");
        fs::create_symlink(link[1].toStdString(), m.dir + link[0].toStdString());
    } else if (setUp.contains('=')) {
        const QStringList made = setUp.split('=');
        const std::string at = m.dir + made[0].toStdString();
        if (made[1] == "track") fs::copy_file(m.track, at);
        if (made[1] == "shape") fs::copy_file(m.shape, at);
        if (made[1] == "picture") WriteBytes(at, testing::PngPicture(2, 2));
    }
    const Snapshot before = m.Files();
    m.Press(m.dir + mesh.toStdString(), fileType);

    QVERIFY(m.dialogs.CallsOf(Kind::YesNo).empty());
    const auto messages = m.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].icon, DialogLayer::MessageIcon::Exclamation);
    QVERIFY2(Mentions(messages[0].text, {m.dir + says.toStdString(), kind.toStdString(), "nothing was written"}),
             messages[0].text.c_str());
    QVERIFY(!messages[0].detail.empty());
    QVERIFY(!m.dialog->LastBuildReport());
    QVERIFY(m.dialog->isVisible());
    QVERIFY(m.Files() == before);
}

// Files of the outputs' own kinds are replaced only after one question that
// names each of them as it is behind a link, with its kind: No writes
// nothing, Yes builds.
void TestMakeFiles::oneQuestionNamesEveryFileReplaced() {
    Make m;
    m.BuildOnce(m.dir + "real.3ds", kWithObj);
    fs::create_symlink("real.3ds", m.dir + "link.3ds");
    fs::rename(m.dir + "real.obj", m.dir + "link.obj");
    fs::rename(m.dir + "real.mtl", m.dir + "link.mtl");
    const Snapshot before = m.Files();
    m.dialogs.AnswerYesNo(false);
    m.Press(m.dir + "link.3ds", kWithObj);
    const auto questions = m.dialogs.CallsOf(Kind::YesNo);
    QCOMPARE(questions.size(), std::size_t{1});
    QCOMPARE(questions[0].title, std::string("Replace Files?"));
    QVERIFY2(Mentions(questions[0].text, {m.dir + "real.3ds\u201d (a 3DS file)", m.dir + "link.obj\u201d (an OBJ file)",
                                          m.dir + "link.mtl\u201d (a material library)"}),
             questions[0].text.c_str());
    QVERIFY(m.dialogs.Messages().empty());
    QVERIFY(!m.dialog->LastBuildReport());
    QVERIFY(m.Files() == before);

    m.dialogs.AnswerYesNo(true);
    m.Press(m.dir + "link.3ds", kWithObj);
    QVERIFY(m.dialog->LastBuildReport() && m.dialog->LastBuildReport()->outcome == BuildOutcome::Built);
    QVERIFY(fs::is_symlink(m.dir + "link.3ds"));
    QVERIFY(m.dialogs.AllAnswersUsed());
}

void TestMakeFiles::namesWindowsCannotHoldAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fileType");
    QTest::newRow("a colon") << "a:b.3ds" << kOnly3ds;
    QTest::newRow("a device name") << "CON.3ds" << kOnly3ds;
    QTest::newRow("a trailing dot") << "tunnel.3ds." << kOnly3ds;
    QTest::newRow("a question mark, in the OBJ beside it") << "why?.3ds" << kWithObj;
}

void TestMakeFiles::namesWindowsCannotHoldAreRefused() {
    QFETCH(QString, name);
    QFETCH(int, fileType);
    Make m;
    const Snapshot before = m.Files();
    m.Press(m.dir + name.toStdString(), fileType);
    const auto messages = m.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QVERIFY2(Mentions(messages[0].text, {"Windows cannot hold the name", "Nothing was written"}),
             messages[0].text.c_str());
    QVERIFY(!messages[0].detail.empty());
    QVERIFY(!m.dialog->LastBuildReport());
    QVERIFY(m.Files() == before);
}

// A texture that was a picture when it was chosen but is none now, and one
// whose name Windows cannot hold, are refused before a file is asked for.
void TestMakeFiles::texturesThatAreNoPicturesAreRefusedBeforeTheSaveDialog() {
    const struct {
        const char* name;
        std::function<void(const std::string&)> spoil;  // after the texture was chosen
        const char* says;
    } cases[] = {
        {"wall.png", [](const std::string& at) { std::ofstream(at) << "my notes"; }, "is no picture the build can use"},
        {"wall.png",
         [](const std::string& at) {
             std::vector<std::uint8_t> cut = testing::PngPicture(4, 4);
             cut.resize(40);
             WriteBytes(at, cut);
         },
         "is no picture the build can use"},
        {"wall?.png", [](const std::string&) {}, "Windows cannot hold the name of the texture"},
    };
    for (const auto& c : cases) {
        Make m;
        const std::string texture = m.dir + "src/" + c.name;
        WriteBytes(texture, testing::PngPicture(4, 4));
        m.ChooseTexture(texture);
        c.spoil(texture);
        const Snapshot before = m.Files();
        m.dialog->findChild<QPushButton*>("makeButton")->click();
        QVERIFY(m.dialogs.CallsOf(Kind::Save).empty());
        const auto messages = m.dialogs.Messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QVERIFY2(Mentions(messages[0].text, {c.says}), messages[0].text.c_str());
        QVERIFY(!messages[0].detail.empty());
        QVERIFY(m.Files() == before);
    }
}

// The build runs on a thread of its own: while it is held at its first
// write, the event loop goes on (a timer keeps firing, the progress with its
// Cancel shows), and it ends as a build on the GUI thread would.
void TestMakeFiles::theBuildRunsOnAWorkerWhileTheDialogsGoOn() {
    Make m;
    const std::string mesh = m.dir + "t.3ds";
    HoldAt hold([&](FilePoint point, int, const std::string& target) {
        return point == FilePoint::Create && target == mesh;
    });
    m.dialog->SetBuildSeams(&hold, 0ms);
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(5);
    bool progressShown = false, building = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitFor([&] { return hold.Reached(); }, 5000));
        const int before = ticks;
        QVERIFY(QTest::qWaitFor([&] { return ticks > before + 2; }, 5000));
        auto* progress = m.dialog->findChild<QProgressDialog*>();
        progressShown = progress != nullptr && progress->isVisible() && progress->findChild<QPushButton*>();
        building = m.dialog->Building();
        hold.Release();
    });
    m.Press(mesh);
    QVERIFY(hold.Reached());
    QVERIFY(hold.Thread() != std::this_thread::get_id());
    QVERIFY(progressShown);
    QVERIFY(building);
    QVERIFY(!m.dialog->Building());
    QVERIFY(m.dialog->LastBuildReport() && m.dialog->LastBuildReport()->outcome == BuildOutcome::Built);
    QVERIFY(m.dialog->findChild<QProgressDialog*>() == nullptr);
    QCOMPARE(m.dialogs.Messages().size(), std::size_t{1});
}

// Cancel pressed on the progress before the first object, in the middle of
// the sweep and once the .3ds is sealed: every file (an older .3ds, OBJ and
// material library of ours, the texture copied before, the track) is byte
// for byte as it was, no message comes, and the dialog stays open for
// another try.
void TestMakeFiles::cancelLeavesEveryFileAsItWas_data() {
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("writeIndex");
    QTest::addColumn<bool>("someObjects");  // made before the cancel was heard
    QTest::newRow("before the first object") << int(FilePoint::Create) << 0 << false;
    QTest::newRow("mid-sweep") << int(FilePoint::Write) << 2 << true;
    QTest::newRow("once the .3ds is sealed") << int(FilePoint::Flush) << 0 << true;
}

void TestMakeFiles::cancelLeavesEveryFileAsItWas() {
    QFETCH(int, point);
    QFETCH(int, writeIndex);
    QFETCH(bool, someObjects);
    Make m;
    m.ChooseTexture(m.texture);
    const std::string mesh = m.dir + "t.3ds";
    m.BuildOnce(mesh, kWithObj);
    m.ChooseTexture(m.texture);
    m.dialog->findChild<QComboBox*>("detailList")->setCurrentIndex(0);  // many objects to stop between
    WriteBytes(m.dir + "wall.png", testing::PngPicture(6, 6));          // the copy would replace it
    const Snapshot before = m.Files();
    HoldAt hold([&](FilePoint at, int index, const std::string& target) {
        return int(at) == point && index == writeIndex && target == mesh;
    });
    m.dialog->SetBuildSeams(&hold, 0ms);
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitFor([&] { return hold.Reached() && m.dialog->findChild<QProgressDialog*>(); }, 5000));
        auto* progress = m.dialog->findChild<QProgressDialog*>();
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        progress->findChild<QPushButton*>()->click();
        hold.Release();
    });
    m.dialogs.AnswerYesNo(true);  // the files of the first build
    m.dialogs.AnswerYesNo(true);  // the texture's copy
    m.Press(mesh, kWithObj);

    QVERIFY(hold.Reached());
    QVERIFY(m.dialog->LastBuildReport());
    QCOMPARE(int(m.dialog->LastBuildReport()->outcome), int(BuildOutcome::Cancelled));
    QCOMPARE(m.dialog->LastBuildReport()->objects > 0, someObjects);
    QVERIFY(m.dialogs.Messages().empty());
    QVERIFY(m.dialog->isVisible());
    QVERIFY(m.Files() == before);
    QVERIFY(m.dialogs.AllAnswersUsed());
}

// Closing the dialog while the build runs cancels it; the dialog goes once
// the build has stopped, every file as it was.
void TestMakeFiles::closingTheDialogCancelsTheBuild() {
    Make m;
    const std::string mesh = m.dir + "t.3ds";
    const Snapshot before = m.Files();
    HoldAt hold([&](FilePoint point, int, const std::string& target) {
        return point == FilePoint::Create && target == mesh;
    });
    m.dialog->SetBuildSeams(&hold, 0ms);
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitFor([&] { return hold.Reached(); }, 5000));
        m.dialog->reject();
        stayed = m.dialog->isVisible();
        hold.Release();
    });
    m.Press(mesh);
    QVERIFY(stayed);
    QVERIFY(!m.dialog->isVisible());
    QCOMPARE(m.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(int(m.dialog->LastBuildReport()->outcome), int(BuildOutcome::Cancelled));
    QVERIFY(m.Files() == before);
}

// A question the build itself asks (a different picture that came beside
// the .3ds after Make's own questions) is asked on the GUI thread over the
// dialog while the build waits, and its answer is the build's.
void TestMakeFiles::aQuestionOfTheBuildIsAskedOnTheGuiThread() {
    for (const bool yes : {false, true}) {
        Make m;
        WriteBytes(m.dir + "wall.png", testing::PngPicture(6, 6));
        const Snapshot before = m.Files();
        MakeRequest request;
        request.build.trackPath = m.track;
        request.build.shape = m.state.tunnelShape;
        request.build.settings = m.dialog->SettingsFromControls(m.dir + "t.3ds");
        request.build.settings.texturePath = m.texture;
        m.dialogs.AnswerYesNo(yes);
        BackgroundMake builds(m.dialogs, m.dialog.get(), 0ms);
        const MakeResult result = builds.Run(request);
        const auto questions = m.dialogs.CallsOf(Kind::YesNo);
        QCOMPARE(questions.size(), std::size_t{1});
        QCOMPARE(questions[0].title, std::string("Replace Texture?"));
        QCOMPARE(questions[0].owner, static_cast<QWidget*>(m.dialog.get()));
        QCOMPARE(int(result.report.outcome), int(yes ? BuildOutcome::Built : BuildOutcome::Refused));
        if (!yes) QVERIFY(m.Files() == before);
    }
}

QTEST_MAIN(TestMakeFiles)
#include "test_make_files.moc"
