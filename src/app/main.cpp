// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: the main window over the program-wide state, with the
// system's dialogs and the user's settings file (~/.config/ostravel/
// ostravel.conf), in the user's language. It takes no arguments of its own.

#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "TerminationSignals.h"
#include "tunnel/AppState.h"
#include "ui/dialogs/ProgramFolder.h"
#include "ui/dialogs/QtDialogLayer.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramSetup.h"

namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The folder whose tracks/, elements/ and objects/ the file dialogs start in:
// the executable's own where it has them and may be written (the build tree),
// else ~/.local/share/ostravel, given the samples installed in
// OSTRAVEL_SAMPLES_FROM_BINDIR (../share/ostravel, seen from bin/) on first start.
std::string ProgramFolder() {
    const QString executable = QCoreApplication::applicationDirPath();
    ostravel::ProgramFolderPlaces places;
    places.executableFolder = ToUtf8(executable);
    // The data folder is named as the settings' folder is, in lower case;
    // the application name "Ostravel" stays what windows show.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) places.dataFolder = ToUtf8(QDir(data).filePath(QStringLiteral("ostravel")));
    const QString samples = QDir(executable).filePath(QStringLiteral(OSTRAVEL_SAMPLES_FROM_BINDIR));
    places.samplesFolder = ToUtf8(QDir::cleanPath(samples));
    ostravel::ProgramFolderChoice choice = ostravel::ChooseProgramFolder(places);
    for (const std::string& problem : choice.problems) std::fprintf(stderr, "ostravel: %s\n", problem.c_str());
    return choice.folder;
}

// Help's user guide: beside the executable in the build tree (doc/), else
// installed in share/doc/ostravel.
std::string UserGuide() {
    const QDir executable(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {QStringLiteral("doc/user-guide.md"), QStringLiteral(OSTRAVEL_GUIDE_FROM_BINDIR)}) {
        const QString path = QDir::cleanPath(executable.filePath(candidate));
        if (QFileInfo(path).isFile()) return ToUtf8(path);
    }
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");
    ostravel::InstallTranslations(app, QLocale::system());
    // Qt's file and colour dialogs keep no state of their own.
    ostravel::KeepQtDialogStateOut();

    const std::string programFolder = ProgramFolder();

    QSettings settings(ostravel::ProgramSettingsFile(), QSettings::IniFormat);
    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::MainWindow window(state, dialogs, programFolder, &settings);
    window.SetUserGuidePath(UserGuide());
    // The session ends: no question can be answered any more.
    ostravel::CloseWindowsOnTermination(&app, [&window] { window.EndSession(); });
    QApplication::setWindowIcon(window.windowIcon());
    window.PlaceOnScreen();
    window.show();
    return app.exec();
}
