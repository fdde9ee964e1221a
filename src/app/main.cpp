// The desktop program: the main window over the program-wide state, with the
// system's dialogs and the user's settings (~/.config/ostravel/ostravel.conf;
// on Windows the registry, HKEY_CURRENT_USER\Software\ostravel). It takes
// no arguments of its own.

#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "TerminationSignals.h"
#include "tunnel/AppState.h"
#include "ui/ProgramFolder.h"
#include "ui/QtDialogLayer.h"
#include "ui/frmMain.h"

namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The folder whose tracks/, elements/ and objects/ the file dialogs start in:
// the executable's own where it has them and may be written (the build tree,
// the unpacked Windows zip), else ~/.local/share/ostravel (on Windows
// %APPDATA%\Ostravel), given the samples installed in
// OSTRAVEL_SAMPLES_FROM_BINDIR (../share/ostravel, seen from bin/; on Windows
// the installer's samples folder beside the executable) on first start.
std::string ProgramFolder() {
    const QString executable = QCoreApplication::applicationDirPath();
    ostravel::ProgramFolderPlaces places;
    places.executableFolder = ToUtf8(executable);
#ifdef _WIN32
    // The roaming application data, named as the program is, where Windows
    // programs keep what the user makes with them.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) places.dataFolder = ToUtf8(data);
#else
    // The data folder is named as the settings' folder is, in lower case;
    // the application name "Ostravel" stays what windows show.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) places.dataFolder = ToUtf8(QDir(data).filePath(QStringLiteral("ostravel")));
#endif
    const QString samples = QDir(executable).filePath(QStringLiteral(OSTRAVEL_SAMPLES_FROM_BINDIR));
    places.samplesFolder = ToUtf8(QDir::cleanPath(samples));
    ostravel::ProgramFolderChoice choice = ostravel::ChooseProgramFolder(places);
    for (const std::string& problem : choice.problems) std::fprintf(stderr, "ostravel: %s\n", problem.c_str());
    return choice.folder;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");

    const std::string programFolder = ProgramFolder();

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostravel"),
                       QStringLiteral("ostravel"));
    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::frmMain window(state, dialogs, programFolder, &settings);
    // The session ends. Where no question can be answered any more (Linux's
    // SIGTERM) the window closes without asking.
    ostravel::CloseWindowsOnTermination(&app, [&window] { window.EndSession(); });
    QApplication::setWindowIcon(window.windowIcon());
    window.PlaceOnScreen();
    window.show();
    return app.exec();
}
