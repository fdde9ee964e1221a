// ostravel-screenshots OUTPUT_FOLDER PROGRAM_FOLDER [FONT_PIXELS]
//
// Takes the documentation's pictures of the desktop program's windows: the
// main window after a node was added to the Box (so that Undo is at hand and
// the status bar tells of the unsaved change), with a node picked and the
// mouse read-out filled in (main-window.png), then the tunnel settings
// dialog over the first track in PROGRAM_FOLDER/tracks, with its line about
// the track's tunnels (settings-dialog.png), then the dialog over
// twin-tunnels.kvtrack with its preview open beside it and one segment
// clicked into a tunnel (settings-preview.png), then the preview window over
// twin-tunnels.kvtrack built with the dialog's settings, in the orbit view
// (preview-orbit.png) and riding through its second tunnel
// (preview-ride.png), and last a pair of rides through that tunnel with the
// Rounded shape, faceted (preview-flat.png) and with smooth walls of the
// sample bricks (preview-smooth-textured.png). The settings dialog is shown
// with smooth walls and the bricks chosen. It builds the windows the program
// builds, over the same state, then ends. FONT_PIXELS, when given, is the
// application font's size, to look at the windows at a larger font.
// tools/screenshots.sh runs it in a virtual X server.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "preview/PreviewScene.h"
#include "textures/PreviewTextures.h"
#include "editor/ShapeViewOps.h"
#include "ui/main/AppState.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelBuilder.h"
#include "ui/preview/PreviewRebuilder.h"
#include "ui/dialogs/ProgramFolder.h"
#include "ui/dialogs/QtDialogLayer.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/PreviewGlWidget.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"
#include "ui/settings/UserSettings.h"

namespace {

// The preview window over a built scene, riding `at`, saved as `file`.
bool SaveRide(const std::shared_ptr<const ostravel::PreviewScene>& scene, ostravel::RidePosition at, const QString& file) {
    ostravel::PreviewWindow preview;
    preview.resize(960, 640);
    preview.SetScene(scene);
    preview.SetTunnelFlagsAsRead(scene->tunnel);
    preview.show();
    QCoreApplication::processEvents();
    preview.View()->SetRiding(true);
    preview.View()->SetRideDistance(scene->ride.DistanceOf(at));
    QCoreApplication::processEvents();
    const bool written = preview.grab().save(file);
    preview.close();
    return written;
}

// The ride through twin-tunnels' second tunnel with the Rounded shape,
// faceted, and with the walls smooth up to 50 degrees (its corners turn by
// 45) and the sample bricks repeating every 2 metres both ways.
bool TakeLooksScreenshots(const std::string& track, const std::string& programFolder, const QString& folder) {
    ostravel::AppState state;
    ostravel::LoadPreShape(state.tunnelShape, ostravel::kPreShapeRounded);
    if (!ostravel::OpenTrackForBuild(state, track) || !state.trackTraced) return false;
    const ostravel::RidePosition at{13, 0.3};
    bool written = true;
    for (const bool looks : {false, true}) {
        ostravel::TunnelSettings settings = ostravel::MakeTunnelSettings(
            ostravel::kDefaultTunnelColour, ostravel::kDefaultDetailPosition, 0, 50, true, true, true, false, "");
        if (looks) {
            settings.smoothWalls = true;
            settings.smoothAngleDegrees = 50.0;
            settings.texturePath = ostravel::ProgramFolderPlus(programFolder, "textures") + "/bricks.png";
            settings.textureScaleU = settings.textureScaleV = 2.0;
        }
        ostravel::MeshScene mesh;
        ostravel::BuildTunnelMesh(mesh, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
        const auto scene = std::make_shared<const ostravel::PreviewScene>(ostravel::MakePreviewScene(
            std::move(mesh), state.segmentPaths, state.trackModel, {settings.texturePath}, ostravel::ReadPreviewPicture));
        written = SaveRide(scene, at, folder + (looks ? "/preview-smooth-textured.png" : "/preview-flat.png")) &&
                  written;
    }
    return written;
}

// The preview of a track built in memory with the given settings, in the
// orbit view and in the rider's view 40 % into segment 13; returns whether
// both pictures were written.
bool TakePreviewScreenshots(ostravel::AppState& state, const ostravel::TunnelSettings& settings,
                            const std::string& track, const QString& folder) {
    if (!ostravel::OpenTrackForBuild(state, track) || !state.trackTraced) return false;
    ostravel::MeshScene mesh;
    ostravel::BuildTunnelMesh(mesh, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    const auto scene = std::make_shared<const ostravel::PreviewScene>(
        ostravel::MakePreviewScene(std::move(mesh), state.segmentPaths, state.trackModel));
    ostravel::PreviewWindow preview;
    preview.resize(960, 640);
    preview.SetScene(scene);
    preview.SetTunnelFlagsAsRead(scene->tunnel);  // as the settings dialog opens it, with "Reset"
    preview.show();
    QCoreApplication::processEvents();
    bool written = preview.grab().save(folder + "/preview-orbit.png");
    preview.View()->SetRiding(true);
    preview.View()->SetRideDistance(scene->ride.DistanceOf({13, 0.4}));
    QCoreApplication::processEvents();
    written = preview.grab().save(folder + "/preview-ride.png") && written;
    preview.close();
    return written;
}

// The settings dialog over a track with its preview open beside it, after a
// click on segment 6's centre line tunnelled that segment too; returns
// whether the picture was written.
bool TakeDialogPreviewScreenshot(ostravel::AppState& state, ostravel::DialogLayer& dialogs, QWidget& window,
                                 const std::string& programFolder, const std::string& track, const QString& folder) {
    if (!ostravel::OpenTrackForBuild(state, track) || !state.trackTraced) return false;
    ostravel::TunnelSettingsDialog settings(state, dialogs, programFolder, &window);
    settings.show();
    QCoreApplication::processEvents();
    settings.OpenPreview();
    ostravel::PreviewWindow* preview = settings.Preview();
    if (!preview) return false;
    const auto settle = [&] {
        QElapsedTimer waited;
        waited.start();
        while ((settings.Rebuilder().Busy() || !preview->View()->Scene()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    };
    settle();
    preview->ToggleSegment(6);
    settle();
    const QRect both = settings.frameGeometry().united(preview->frameGeometry());
    const bool written =
        settings.screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()).save(
            folder + "/settings-preview.png");
    settings.close();
    return written;
}

// Returns whether all seven pictures were written.
bool TakeScreenshots(ostravel::AppState& state, ostravel::DialogLayer& dialogs, ostravel::MainWindow& window,
                     const std::string& programFolder, const QString& folder) {
    QDir().mkpath(folder);
    // A roof on the Box: a node inserted after the top-right one, then
    // dragged up.
    const ostravel::ShapePoint node = ostravel::ShapeToScreen(state.shapeView, 2.0f, 3.0f);
    window.PressOnEditor(Qt::LeftButton, Qt::NoModifier, node.x, node.y);
    window.ReleaseOnEditor(Qt::LeftButton, node.x, node.y);
    window.InsertNode();
    const ostravel::ShapePoint middle = ostravel::ShapeToScreen(state.shapeView, 0.0f, 3.0f);
    const ostravel::ShapePoint roof = ostravel::ShapeToScreen(state.shapeView, 0.0f, 4.5f);
    window.PressOnEditor(Qt::LeftButton, Qt::NoModifier, middle.x, middle.y);
    window.MoveOnEditor(Qt::LeftButton, Qt::NoModifier, roof.x, roof.y);
    window.ReleaseOnEditor(Qt::LeftButton, roof.x, roof.y);
    // and its outside point above it.
    const ostravel::ShapePoint outside = ostravel::ShapeToScreen(state.shapeView, 0.5f, 3.5f);
    const ostravel::ShapePoint ridge = ostravel::ShapeToScreen(state.shapeView, 0.0f, 5.0f);
    window.PressOnEditor(Qt::LeftButton, Qt::NoModifier, outside.x, outside.y);
    window.MoveOnEditor(Qt::LeftButton, Qt::NoModifier, ridge.x, ridge.y);
    window.ReleaseOnEditor(Qt::LeftButton, ridge.x, ridge.y);
    window.PressOnEditor(Qt::LeftButton, Qt::NoModifier, node.x, node.y);
    window.ReleaseOnEditor(Qt::LeftButton, node.x, node.y);
    window.MoveOnEditor(Qt::NoButton, Qt::NoModifier, node.x - 60, node.y + 40);
    QCoreApplication::processEvents();  // the status bar laid out for its new texts
    bool written = window.grab().save(folder + "/main-window.png");

    const QDir tracks(QString::fromStdString(window.ProgramFolderPlus("tracks")));
    const QStringList names = tracks.entryList({"*.kvtrack"}, QDir::Files, QDir::Name);
    // The dialog is shown whether or not the sample opens.
    if (!names.isEmpty()) (void)ostravel::OpenTrackForBuild(state, tracks.filePath(names.first()).toStdString());
    ostravel::TunnelSettings built;
    {
        // As the dialog opens after a Make with smooth walls and the bricks.
        QTemporaryDir storeFolder;
        QSettings store(storeFolder.filePath("ostravel.conf"), QSettings::IniFormat);
        ostravel::TunnelDialogChoices choices;
        choices.colour = ostravel::kDefaultTunnelColour;
        choices.detailListPosition = ostravel::kDefaultDetailPosition;
        choices.dimPercent = ostravel::kDefaultDimPercent;
        choices.smoothWalls = true;
        choices.texturePath = window.ProgramFolderPlus("textures") + "/bricks.png";
        choices.textureScaleU = choices.textureScaleV = 2.0;
        ostravel::UserSettings(&store).SetTunnelChoices(choices);
        ostravel::TunnelSettingsDialog settings(state, dialogs, programFolder, &window, &store);
        settings.show();
        QCoreApplication::processEvents();
        written = settings.grab().save(folder + "/settings-dialog.png") && written;
        settings.close();
    }
    {
        ostravel::TunnelSettingsDialog settings(state, dialogs, programFolder, &window);
        built = settings.SettingsFromControls("");
    }
    const std::string twinTunnels = tracks.filePath("twin-tunnels.kvtrack").toStdString();
    written = TakeDialogPreviewScreenshot(state, dialogs, window, programFolder, twinTunnels, folder) && written;
    written = TakePreviewScreenshots(state, built, twinTunnels, folder) && written;
    return TakeLooksScreenshots(twinTunnels, programFolder, folder) && written;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: ostravel-screenshots OUTPUT_FOLDER PROGRAM_FOLDER [FONT_PIXELS]\n");
        return 2;
    }
    if (args.size() == 4) {
        QFont font = QApplication::font();
        font.setPixelSize(args[3].toInt());
        QApplication::setFont(font);
    }
    const QString outputFolder = args[1];
    const std::string programFolder = args[2].toStdString();

    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::MainWindow window(state, dialogs, programFolder);
    QApplication::setWindowIcon(window.windowIcon());
    window.show();

    // Once the window is up and has drawn itself.
    int result = 1;
    QTimer::singleShot(500, &window, [&] {
        if (TakeScreenshots(state, dialogs, window, programFolder, outputFolder)) result = 0;
        window.EndSession();  // the drawing was only for the pictures: close without asking
        QCoreApplication::quit();
    });
    app.exec();
    return result;
}
