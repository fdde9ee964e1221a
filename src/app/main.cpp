// The desktop program: the main window over the program-wide state, with the
// system's dialogs. It takes no arguments of its own.

#include <string>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include "app/TerminationSignals.h"
#include "shape/ShapeViewOps.h"
#include "tunnel/AppState.h"
#include "ui/QtDialogLayer.h"
#include "ui/frmTunnelSettings.h"
#include "ui/frmMain.h"

namespace {

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

// For the documentation: grabs the main window with a node picked, then the
// settings dialog over the first sample track, as PNG files in folder, and
// ends the program.
void TakeScreenshots(ostravel::AppState& state, ostravel::DialogLayer& dialogs, ostravel::frmMain& window,
                     const std::string& programFolder, const QString& folder) {
    QDir().mkpath(folder);
    const ostravel::ShapePoint node = ostravel::ShapeToScreen(state.shapeView, 2.0f, 3.0f);
    window.pbShape_MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, node.x, node.y);
    window.pbShape_MouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, node.x, node.y);
    window.pbShape_MouseMove(Qt::NoButton, Qt::NoModifier, node.x - 60, node.y + 40);
    window.grab().save(folder + "/main-window.png");

    const QDir tracks(QString::fromStdString(window.ProgramFolderPlus("tracks")));
    const QStringList names = tracks.entryList({"*.kvtrack"}, QDir::Files, QDir::Name);
    if (!names.isEmpty()) ostravel::OpenTrackForBuild(state, tracks.filePath(names.first()).toStdString());
    ostravel::frmTunnelSettings settings(state, dialogs, programFolder, &window);
    settings.show();
    QCoreApplication::processEvents();
    settings.grab().save(folder + "/settings-dialog.png");
    settings.close();
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");
    ostravel::CloseWindowsOnTermination(&app);

    // The folder the program was started from: that of the executable.
    const std::string programFolder = QCoreApplication::applicationDirPath().toUtf8().toStdString();

    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::frmMain window(state, dialogs, programFolder);
    QApplication::setWindowIcon(window.windowIcon());
    CentreOnScreen(window);
    window.show();

    const QString screenshotFolder = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
    if (!screenshotFolder.isEmpty()) {
        QTimer::singleShot(500, &window, [&] { TakeScreenshots(state, dialogs, window, programFolder, screenshotFolder); });
    }

    return app.exec();
}
