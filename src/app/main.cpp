// The desktop program: the main window over the program-wide state, with the
// system's dialogs and the user's settings file (~/.config/ostravel/
// ostravel.conf). It takes no arguments of its own.

#include <string>

#include <QApplication>
#include <QSettings>

#include "app/TerminationSignals.h"
#include "tunnel/AppState.h"
#include "ui/QtDialogLayer.h"
#include "ui/frmMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");

    // The folder the program was started from: that of the executable.
    const std::string programFolder = QCoreApplication::applicationDirPath().toUtf8().toStdString();

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostravel"),
                       QStringLiteral("ostravel"));
    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::frmMain window(state, dialogs, programFolder, &settings);
    // The session ends: no question can be answered any more.
    ostravel::CloseWindowsOnTermination(&app, [&window] { window.EndSession(); });
    QApplication::setWindowIcon(window.windowIcon());
    window.PlaceOnScreen();
    window.show();
    return app.exec();
}
