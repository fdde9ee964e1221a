// The desktop program: the main window over the program-wide state, with the
// system's dialogs. It takes no arguments of its own.

#include <string>

#include <QApplication>
#include <QScreen>

#include "app/TerminationSignals.h"
#include "tunnel/AppState.h"
#include "ui/QtDialogLayer.h"
#include "ui/frmMain.h"

namespace {

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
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
    return app.exec();
}
