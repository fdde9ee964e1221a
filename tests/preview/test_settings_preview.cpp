// The settings dialog's preview over a copy of a sample track: "Preview..."
// opens the window beside the dialog with the mesh of the controls as they
// stand; a change of the detail, the colour, the transparency or
// double-sided faces rebuilds it; a click at the projected midpoint of a
// segment toggles that segment and no other, the dialog's track line
// counts what will be built, and "Make" then writes the same .3ds and track
// as ostravel-cli build with the same --tunnels. The picked flags reach the
// track only through a build that succeeds; "Reset" returns to the file's.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "fileio/WholeFile.h"
#include "trackio/TrackFile.h"
#include "support/ScriptedDialogLayer.h"
#include "support/TempFolder.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelSelection.h"
#include "ui/preview/PreviewRebuilder.h"
#include "ui/preview/PreviewGlWidget.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;
namespace fs = std::filesystem;

namespace {

// The path starts from a folder fixed at compile time, so it does not depend on where the test is
// run. The tests hand the dialog a copy, because a build writes to the track it opened.
const std::string kTwinTunnels = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack";
// twin-tunnels: 22 segments, 0-2 and 12-15 tunnelled.
const SegmentSelection kAsRead = [] {
    // One flag per segment, the index being the segment's number. The length has to match the
    // track's 22 segments, since the tests compare whole selections and not just the flags that
    // are set.
    SegmentSelection s(22, false);
    for (int i : {0, 1, 2, 12, 13, 14, 15}) s[static_cast<std::size_t>(i)] = true;
    return s;
}();

// A failure found outside a test function's own checks.
void Fail(const std::string& why) { QTest::qFail(why.c_str(), __FILE__, __LINE__); }

// A failed read marks the running test as failed but does not leave it; the caller goes on with
// whatever was read.
std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(bytes, path.string()).ok) Fail("cannot read " + path.string());
    return bytes;
}

// The dialog over a copy of twin-tunnels in a folder of its own, with the
// Box shape, as the track command opens it.
struct Opening {
    testing::TempFolder folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    QWidget owner;
    std::unique_ptr<TunnelSettingsDialog> dialog;

    explicit Opening(QSettings* store = nullptr) {
        fs::copy_file(kTwinTunnels, Track());
        LoadPreShape(state.tunnelShape, kPreShapeBox);
        if (!OpenTrackForBuild(state, Track().string()).ok || !state.trackTraced) Fail("not traced");
        owner.setGeometry(200, 150, 880, 720);
        owner.show();
        dialog = std::make_unique<TunnelSettingsDialog>(state, dialogs, folder.path().string(), &owner, store);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) Fail("dialog not shown");
    }
    fs::path Track() const { return folder.path() / "twin-tunnels.kvtrack"; }

    template <typename W>
    W* Control(const char* name) const {
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    QString TrackLine() const { return Control<QLabel>("trackLine")->text(); }

    // Opens the preview and waits for its first picture.
    PreviewWindow* OpenPreview() {
        Control<QPushButton>("previewButton")->click();
        PreviewWindow* window = dialog->Preview();
        if (!window) return nullptr;
        if (!QTest::qWaitForWindowExposed(window)) Fail("preview not shown");
        if (!QTest::qWaitFor([&] { return window->View()->Scene() != nullptr; }, 10000))
            Fail("no scene");
        window->View()->grabFramebuffer();  // drawn once, at its size
        return window;
    }
    // Waits for the scene of the newest request.
    std::shared_ptr<const PreviewScene> Rebuilt(QSignalSpy& ready) {
        if (!QTest::qWaitFor([&] { return ready.count() > 0 && !dialog->Rebuilder().Busy(); }, 10000)) return {};
        return ready.takeLast().at(0).value<std::shared_ptr<const PreviewScene>>();
    }
    // Clicks the middle of a segment's centre line as the camera shows it.
    void ClickSegment(int segment) {
        PreviewGlWidget* view = dialog->Preview()->View();
        const std::vector<Vector3D>& line = view->Scene()->centreLines[static_cast<std::size_t>(segment)];
        const std::optional<QPointF> at = view->WidgetPosition(line[line.size() / 2]);
        QVERIFY(at && view->rect().contains(at->toPoint()));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at->toPoint());
    }
};

// The sum over the mesh's objects serves the tests as a measure of detail and of double-sided
// building.
std::int64_t FacesOf(const PreviewScene& scene) {
    std::int64_t faces = 0;
    for (const MeshObject& object : scene.mesh.objects) faces += static_cast<std::int64_t>(object.faces.size());
    return faces;
}

}  // namespace

class TestSettingsPreview : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row; a skip here keeps the test body from
    // running. The tests depend on real window positions, exposure and mouse clicks.
    void init() {
        if (QGuiApplication::platformName() != "xcb") QSKIP("needs the virtual X server");
    }

    void previewOpensBesideTheDialogWithTheControlsMesh() {
        Opening opening;
        auto* button = opening.Control<QPushButton>("previewButton");
        QVERIFY(button && button->isEnabled());
        QCOMPARE(button->text(), QString("Preview..."));
        // In "Track Modifications", under the note.
        QCOMPARE(button->parentWidget()->objectName(), QString("modificationsGroup"));

        PreviewWindow* window = opening.OpenPreview();
        QVERIFY(window);
        // The dialog's own window, kept above it (and so above the main
        // window, which owns the dialog).
        QVERIFY(window->windowHandle() && opening.dialog->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), opening.dialog->windowHandle());
        // Beside the dialog, a small gap between them, at least half the
        // screen high.
        const QRect dialog = opening.dialog->frameGeometry(), beside = window->frameGeometry();
        QVERIFY2(!beside.intersects(dialog), qPrintable(QString("%1,%2 %3x%4").arg(beside.x()).arg(beside.y())
                                                            .arg(beside.width()).arg(beside.height())));
        const int gaps[] = {beside.left() - dialog.right() - 1, dialog.left() - beside.right() - 1,
                            beside.top() - dialog.bottom() - 1, dialog.top() - beside.bottom() - 1};
        QVERIFY(std::count(std::begin(gaps), std::end(gaps), 8) == 1);
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        QVERIFY(window->width() >= 320);
        QVERIFY(window->frameGeometry().height() >= window->screen()->availableGeometry().height() / 2);
        const PreviewScene& scene = *window->View()->Scene();
        QCOMPARE(scene.tunnel, kAsRead);
        QCOMPARE(scene.mesh.materials.size(), std::size_t{2});
        QVERIFY(FacesOf(scene) > 0);
        QVERIFY(window->View()->Failure().isEmpty());
        // Nothing is written by a preview.
        QCOMPARE(opening.folder.Names(), (std::set<std::string>{"twin-tunnels.kvtrack"}));

        // Pressed again it brings the same window forward.
        opening.Control<QPushButton>("previewButton")->click();
        QCOMPARE(opening.dialog->Preview(), window);
        QCOMPARE(opening.dialog->findChildren<PreviewWindow*>().size(), 1);
    }

    void thePreviewsPlaceIsRemembered() {
        // Moved and made smaller by the user, then closed: the next opening
        // puts it there again, clear of the dialog.
        QTemporaryDir storeFolder;
        QSettings store(storeFolder.filePath("ostravel.conf"), QSettings::IniFormat);
        QRect chosen;
        {
            Opening opening(&store);
            PreviewWindow* window = opening.OpenPreview();
            QVERIFY(window);
            // The screen's top left corner, above where the dialog opens
            // over its owner.
            const QPoint at = window->screen()->availableGeometry().topLeft();
            window->resize(400, 240);
            window->move(at);
            QTRY_COMPARE(window->pos(), at);
            chosen = window->geometry();
            window->close();
        }
        Opening again(&store);
        PreviewWindow* window = again.OpenPreview();
        QVERIFY(window);
        if (window->frameGeometry().intersects(again.dialog->frameGeometry())) QFAIL("the preview covers the dialog");
        QCOMPARE(window->geometry(), chosen);
    }

    void changingTheMeshsControlsRebuildsThePreview() {
        Opening opening;
        PreviewWindow* window = opening.OpenPreview();
        QVERIFY(window);
        QSignalSpy ready(&opening.dialog->Rebuilder(), &PreviewRebuilder::sceneReady);
        const std::int64_t normalFaces = FacesOf(*window->View()->Scene());

        opening.Control<QComboBox>("detailList")->setCurrentIndex(0);  // "Extreme"
        auto scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QVERIFY(FacesOf(*scene) > normalFaces);
        QCOMPARE(window->View()->Scene(), scene);

        opening.dialogs.AnswerColour(0x00FF00);  // blue 0, green 255, red 0
        opening.dialog->ChooseColour();
        scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QCOMPARE(scene->mesh.materials[0].diffuse.green, std::uint8_t{255});
        QCOMPARE(scene->mesh.materials[0].diffuse.red, std::uint8_t{0});

        opening.Control<QScrollBar>("transparencyBar")->setValue(35);
        scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QCOMPARE(scene->mesh.materials[1].transparency, std::int16_t{35});

        const std::int64_t singleFaces = FacesOf(*scene);
        opening.Control<QCheckBox>("doubleSidedBox")->setChecked(true);
        scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QCOMPARE(FacesOf(*scene), 2 * singleFaces);

        // The modifications do not change the mesh: no rebuild.
        ready.clear();
        opening.Control<QCheckBox>("removeFlagsBox")->setChecked(false);
        opening.Control<QScrollBar>("dimBar")->setValue(80);
        QTest::qWait(100);
        QCOMPARE(ready.count(), 0);

        // A closed preview is not rebuilt; opened again, it catches up.
        window->close();
        opening.Control<QComboBox>("detailList")->setCurrentIndex(4);  // "Poor"
        QTest::qWait(100);
        QCOMPARE(ready.count(), 0);
        opening.Control<QPushButton>("previewButton")->click();
        scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QVERIFY(FacesOf(*scene) < singleFaces);
    }

    void aClickAtASegmentsMidpointTogglesThatSegmentAndNoOther() {
        Opening opening;
        QVERIFY(opening.OpenPreview());
        QSignalSpy ready(&opening.dialog->Rebuilder(), &PreviewRebuilder::sceneReady);
        QCOMPARE(opening.TrackLine(), QString("twin-tunnels.kvtrack: 7 tunnelled segments in 2 runs"));
        const struct {
            int segment;
            const char* line;
        } clicks[] = {
            {6, "twin-tunnels.kvtrack: 8 tunnelled segments in 3 runs"},
            {13, "twin-tunnels.kvtrack: 7 tunnelled segments in 4 runs"},
            {0, "twin-tunnels.kvtrack: 6 tunnelled segments in 4 runs"},
        };
        SegmentSelection expected = kAsRead;
        for (const auto& click : clicks) {
            opening.ClickSegment(click.segment);
            expected[static_cast<std::size_t>(click.segment)] = !expected[static_cast<std::size_t>(click.segment)];
            QCOMPARE(opening.dialog->TunnelFlags(), expected);
            QCOMPARE(opening.dialog->Preview()->View()->TunnelFlags(), expected);
            QCOMPARE(opening.TrackLine(), QString(click.line));
            const auto scene = opening.Rebuilt(ready);
            QVERIFY(scene);
            QCOMPARE(scene->tunnel, expected);
        }
        // The track in memory keeps the flags it was read with.
        QCOMPARE(TunnelFlagsOf(opening.state.trackModel), kAsRead);

        auto* reset = opening.dialog->Preview()->findChild<QPushButton*>("resetButton");
        QVERIFY(reset && reset->isEnabled());
        reset->click();
        QCOMPARE(opening.dialog->TunnelFlags(), kAsRead);
        QCOMPARE(opening.TrackLine(), QString("twin-tunnels.kvtrack: 7 tunnelled segments in 2 runs"));
        const auto scene = opening.Rebuilt(ready);
        QVERIFY(scene);
        QCOMPARE(scene->tunnel, kAsRead);
        QVERIFY(!reset->isEnabled());
    }

    // Qt Test finds this function by its _data ending and runs the test below once for each row.
    // The column's name has to match the one given to QFETCH.
    void makeWritesWhatTheCommandLineBuildsWithTheSameTunnels_data() {
        QTest::addColumn<bool>("removeFlags");
        QTest::newRow("flags removed") << true;
        QTest::newRow("flags kept") << false;
    }

    void makeWritesWhatTheCommandLineBuildsWithTheSameTunnels() {
        QFETCH(bool, removeFlags);
        Opening opening;
        QVERIFY(opening.OpenPreview());
        opening.Control<QCheckBox>("removeFlagsBox")->setChecked(removeFlags);
        opening.ClickSegment(6);
        opening.ClickSegment(13);
        QCOMPARE(QString::fromStdString(SegmentListText(opening.dialog->TunnelFlags())), QString("0-2,6,12,14-15"));

        const fs::path mesh = opening.folder.path() / "tunnel.3ds";
        opening.dialogs.AnswerSave(mesh.string());
        opening.Control<QPushButton>("makeButton")->click();
        QVERIFY(opening.dialog->LastBuildReport());
        QCOMPARE(opening.dialog->LastBuildReport()->outcome, BuildOutcome::Built);
        QVERIFY(!opening.dialog->isVisible());
        QVERIFY(!opening.dialog->Preview()->isVisible());

        testing::TempFolder cli;
        const fs::path track = cli.path() / "twin-tunnels.kvtrack", cliMesh = cli.path() / "tunnel.3ds";
        fs::copy_file(kTwinTunnels, track);
        std::vector<std::string> args = {"build", track.string(), "-o", cliMesh.string(), "--tunnels",
                                         "0-2,6,12,14-15"};
        if (!removeFlags) args.push_back("--keep-tunnel-flags");
        const testing::RunResult r = testing::RunProgram(OSTRAVEL_CLI_PATH, args, cli.path());
        QVERIFY2(r.code == 0, r.err.c_str());
        QVERIFY(Bytes(mesh) == Bytes(cliMesh));
        QVERIFY(Bytes(opening.Track()) == Bytes(track));

        TrackModel written;
        QVERIFY(ReadTrackFile(written, opening.Track().string()));
        SegmentSelection picked;
        QVERIFY(ParseSegmentList(picked, "0-2,6,12,14-15", 22));
        QCOMPARE(TunnelFlagsOf(written), removeFlags ? SegmentSelection(22, false) : picked);
    }

    void pickedFlagsDoNotLeakOnCancelOrAfterAFailedBuild() {
        {
            Opening opening;
            const std::vector<std::uint8_t> before = Bytes(opening.Track());
            QVERIFY(opening.OpenPreview());
            opening.ClickSegment(6);
            opening.Control<QPushButton>("cancelButton")->click();
            QVERIFY(!opening.dialog->isVisible());
            QCOMPARE(TunnelFlagsOf(opening.state.trackModel), kAsRead);
            QVERIFY(Bytes(opening.Track()) == before);
        }
        Opening opening;
        QVERIFY(opening.OpenPreview());
        opening.ClickSegment(6);
        opening.ClickSegment(0);
        opening.dialogs.AnswerSave((opening.folder.path() / "no-such-folder" / "tunnel.3ds").string());
        opening.Control<QPushButton>("makeButton")->click();
        QCOMPARE(opening.dialog->LastBuildReport()->outcome, BuildOutcome::MeshWriteFailed);
        QVERIFY(opening.dialog->isVisible());
        QCOMPARE(TunnelFlagsOf(opening.state.trackModel), kAsRead);
        // The picks stay for the next try.
        QCOMPARE(QString::fromStdString(SegmentListText(opening.dialog->TunnelFlags())), QString("1-2,6,12-15"));
        QCOMPARE(opening.TrackLine(), QString("twin-tunnels.kvtrack: 7 tunnelled segments in 3 runs"));

        opening.dialogs.AnswerSave((opening.folder.path() / "tunnel.3ds").string());
        opening.Control<QCheckBox>("removeFlagsBox")->setChecked(false);
        opening.Control<QPushButton>("makeButton")->click();
        QCOMPARE(opening.dialog->LastBuildReport()->outcome, BuildOutcome::Built);
        QCOMPARE(opening.dialog->LastBuildReport()->tunnelledSegments, 7);
        QCOMPARE(QString::fromStdString(SegmentListText(TunnelFlagsOf(opening.state.trackModel))),
                 QString("1-2,6,12-15"));
    }

    void aTrackWhoseFlagsAreAllClickedAwayGivesTheNotice() {
        Opening opening;
        QVERIFY(opening.OpenPreview());
        for (int segment : {0, 1, 2, 12, 13, 14, 15}) opening.ClickSegment(segment);
        QCOMPARE(opening.TrackLine(), QString("twin-tunnels.kvtrack: no tunnelled segments"));
        opening.Control<QPushButton>("makeButton")->click();
        const std::vector<ScriptedDialogLayer::Call> messages = opening.dialogs.Messages();
        QCOMPARE(messages.size(), std::size_t{1});
        QCOMPARE(messages[0].text, std::string("Track does not have any tunnels!"));
        QVERIFY(opening.dialogs.AllAnswersUsed());  // no file was asked for
        QCOMPARE(opening.folder.Names(), (std::set<std::string>{"twin-tunnels.kvtrack"}));
    }
};

// Supplies main with a QApplication, which the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsPreview)
#include "test_settings_preview.moc"
