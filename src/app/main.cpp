// The desktop program: the main window over the program-wide state, with the
// system's dialogs and the user's settings file (~/.config/ostravel/
// ostravel.conf; on Windows %APPDATA%\Ostravel\ostravel.ini), in the
// user's language. It takes one optional file, as a file manager's "Open
// with" (or, on Windows, a double click on a file of a type the installer
// registered) gives it: a track starts the track command on it, a tunnel
// shape is opened in the editor.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#ifdef _WIN32
#include <windows.h>
#endif

#include "TerminationSignals.h"
#include "fileio/InputFile.h"
#include "ostravel/Version.h"
#include "ui/main/AppState.h"
#include "ui/dialogs/ProgramFolder.h"
#include "ui/dialogs/QtDialogLayer.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramSetup.h"

namespace {

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
// A path as the system writes it (on Windows with "\\"), as the program
// keeps and shows paths.
std::string NativePath(const QString& path) { return ToUtf8(QDir::toNativeSeparators(path)); }

// What --help and --version say. The Windows program has no console of its
// own: it writes where its standard output leads (a file or pipe it was
// redirected to, a console it was given), and where that leads nowhere
// (started from the Explorer, a shortcut or a console without redirection)
// it shows the text in a message box instead.
void ShowCommandLineText(const QString& text) {
#ifdef _WIN32
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) == FILE_TYPE_UNKNOWN) {
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()), L"Ostravel", MB_OK | MB_ICONINFORMATION);
        return;
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// The folder whose tracks/, elements/ and objects/ the file dialogs start in:
// the executable's own where it has them and may be written (the build tree,
// the unpacked Windows zip), else ~/.local/share/ostravel (on Windows
// %APPDATA%\Ostravel), given the samples installed in
// OSTRAVEL_SAMPLES_FROM_BINDIR (../share/ostravel, seen from bin/; on Windows
// the installer's samples folder beside the executable) on first start.
std::string ProgramFolder() {
    const QString executable = QCoreApplication::applicationDirPath();
    ostravel::ProgramFolderPlaces places;
    places.executableFolder = NativePath(executable);
#ifdef _WIN32
    // The roaming application data, named as the program is, where Windows
    // programs keep what the user makes with them.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) places.dataFolder = NativePath(data);
#else
    // The data folder is named as the settings' folder is, in lower case;
    // the application name "Ostravel" stays what windows show.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) places.dataFolder = ToUtf8(QDir(data).filePath(QStringLiteral("ostravel")));
#endif
    const QString samples = QDir(executable).filePath(QStringLiteral(OSTRAVEL_SAMPLES_FROM_BINDIR));
    places.samplesFolder = NativePath(QDir::cleanPath(samples));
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
        if (QFileInfo(path).isFile()) return NativePath(path);
    }
    return {};
}

enum class FileKind { Track, Shape };

// What a file given on the command line is: by its extension, and for any
// other name by its first tag, as the readers take it (in any letter case),
// so that the reader of its kind says what is wrong with it.
std::optional<FileKind> KindOfFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("kvtrack")) return FileKind::Track;
    if (suffix == QLatin1String("kvts")) return FileKind::Shape;
    // Opened as the readers open files: a FIFO or a device is no file, and
    // opening never waits.
    ostravel::InputFile file;
    std::vector<std::uint8_t> start;
    if (!file.Open(ToUtf8(path)) || !file.ReadStart(start, 4) || start.size() < 4) return std::nullopt;
    const QByteArray tag = QByteArray(reinterpret_cast<const char*>(start.data()), 4).toUpper();
    if (tag == "KVRD") return FileKind::Track;
    if (tag == "KVTS") return FileKind::Shape;
    return std::nullopt;
}

// The program's options. --help and --version are answered before the
// application is made, so that they work without a display too.
void DeclareOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Build tunnel scenery for Kavrondo roller-coaster tracks. FILE, when given, is\n"
                       "a track (.kvtrack) to start the track command on or a tunnel shape (.kvts)\n"
                       "to open in the editor."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A track or a tunnel shape to open."),
                                 QStringLiteral("[FILE]"));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Ostravel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ostravel::kVersion));
    {
        // Qt's own options (-platform and the like) are not known yet: they
        // are taken out of the arguments when the application is made.
        QCommandLineParser early;
        DeclareOptions(early);
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        early.parse(arguments);
        if (early.isSet(QStringLiteral("version"))) {
            ShowCommandLineText(QStringLiteral("Ostravel %1\n").arg(QCoreApplication::applicationVersion()));
            return 0;
        }
        if (early.isSet(QStringLiteral("help"))) {
            // Without an application object the parser cannot name the program.
            QString help = early.helpText();
            help.replace(QStringLiteral("<executable_name>"), QStringLiteral("ostravel"));
            ShowCommandLineText(help);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.ostravel.Ostravel");
    ostravel::InstallTranslations(app, QLocale::system());
    // Qt's file and colour dialogs keep no state of their own.
    ostravel::KeepQtDialogStateOut();
    QCommandLineParser parser;
    DeclareOptions(parser);
    parser.process(app);  // an unknown option or a second file: said on stderr, exit 1
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "ostravel: one file at a time, not %lld\n", static_cast<long long>(files.size()));
        return 1;
    }
    const std::optional<FileKind> kind = files.isEmpty() ? std::nullopt : KindOfFile(files.front());

    const std::string programFolder = ProgramFolder();

    QSettings settings(ostravel::ProgramSettingsFile(), QSettings::IniFormat);
    ostravel::AppState state;
    ostravel::QtDialogLayer dialogs;
    ostravel::MainWindow window(state, dialogs, programFolder, &settings);
    window.SetUserGuidePath(UserGuide());
    // The session ends. Where no question can be answered any more (Linux's
    // SIGTERM) the window closes without asking.
    ostravel::CloseWindowsOnTermination(&app, [&window] { window.EndSession(); });
    QApplication::setWindowIcon(window.windowIcon());
    window.PlaceOnScreen();
    window.show();
    if (!files.isEmpty()) {
        // Once the event loop runs, as for a dropped file. The track command
        // says what is wrong with a track that cannot be read; a file that is
        // neither kind leaves the editor as it starts without one.
        const std::string file = NativePath(QFileInfo(files.front()).absoluteFilePath());
        QTimer::singleShot(0, &window, [&window, &dialogs, kind, file] {
            if (kind == FileKind::Track) {
                window.BuildFromTrack(file);
            } else if (kind == FileKind::Shape) {
                window.OpenShapeFile(file);
            } else {
                std::fprintf(stderr, "ostravel: %s is neither a track nor a tunnel shape\n", file.c_str());
                dialogs.ShowMessage(
                    QCoreApplication::translate("main", "Ostravel opens tracks (.kvtrack) and tunnel shapes (.kvts) only.")
                        .toStdString(),
                    QCoreApplication::translate("main", "Error!").toStdString(),
                    ostravel::DialogLayer::MessageIcon::Exclamation, &window,
                    file + " is neither a track nor a tunnel shape.");
            }
        });
    }
    return app.exec();
}
