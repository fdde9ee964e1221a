// Qt's file and colour dialogs keep no state of their own: with the program's
// setting, nothing is written to Qt's settings file (QtProject.conf) in the
// user's configuration folder, and what such a file holds is not read.

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cstdlib>
#include <memory>

#include "ui/dialogs/QtDialogLayer.h"
#include "ui/main/ProgramSetup.h"

using namespace ostravel;

namespace {

// The configuration folder the process uses, made before the application.
QTemporaryDir* configFolder = nullptr;

}  // namespace

class TestDialogState : public QObject {
    Q_OBJECT

private slots:
    void qtsDialogsNeitherWriteNorReadTheirState() {
        const QString qtProject = configFolder->filePath("QtProject.conf");
        const QString visited = configFolder->filePath("visited");
        QVERIFY(QDir().mkpath(visited));
        {
            // A file as an earlier Qt program left it.
            QSettings planted(qtProject, QSettings::IniFormat);
            planted.setValue("FileDialog/history", QStringList{QUrl::fromLocalFile(visited).toString()});
            planted.setValue("FileDialog/lastVisited", QUrl::fromLocalFile(visited).toString());
        }
        const QByteArray plantedBytes = [&] {
            QFile file(qtProject);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!plantedBytes.isEmpty());

        KeepQtDialogStateOut();
        {
            QFileDialog dialog(nullptr, "Open", configFolder->path());
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.show();
            QVERIFY(!dialog.history().contains(visited));
            dialog.setDirectory(QDir::tempPath());
            dialog.reject();
        }
        {
            QColorDialog colours;
            colours.setOption(QColorDialog::DontUseNativeDialog, true);
            QColorDialog::setCustomColor(0, Qt::red);
            colours.show();
            colours.reject();
        }
        // The program's own settings are written as ever.
        {
            QSettings own(ProgramSettingsFile(), QSettings::IniFormat);
            own.setValue("folders/shapes", visited);
        }
        QFile file(qtProject);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), plantedBytes);
        QStringList written = QDir(configFolder->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        written.sort();
        QCOMPARE(written, (QStringList{"QtProject.conf", "ostravel", "visited"}));
        QVERIFY(QFile::exists(configFolder->filePath("ostravel/ostravel.conf")));
    }
};

int main(int argc, char* argv[]) {
    QTemporaryDir folder;
    configFolder = &folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestDialogState test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialog_state.moc"
