// show_windows TRACK: the desktop program's three windows at once, as a
// user has them while building: the main window, the settings dialog over
// TRACK and the dialog's preview, in the system's language. Prints "ready"
// once they are up, then runs until it is ended (SIGTERM). The windows'
// accessibility tree is what walk_atspi.py reads.

#include <csignal>
#include <cstdio>

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/main/AppState.h"
#include "tunnel/OpenTrack.h"
#include "ui/dialogs/QtDialogLayer.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramSetup.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ostravel");
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_windows TRACK\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    ostravel::InstallTranslations(app, QLocale::system());
    QTemporaryDir folder;
    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::MainWindow window(state, dialogs, folder.path().toStdString());
    window.show();
    if (!ostravel::OpenTrackForBuild(state, argv[1]) || !state.trackTraced) {
        std::fprintf(stderr, "show_windows: cannot open %s\n", argv[1]);
        return 1;
    }
    ostravel::TunnelSettingsDialog settings(state, dialogs, folder.path().toStdString(), &window);
    settings.show();
    settings.OpenPreview();
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
