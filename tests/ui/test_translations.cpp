// The program in German: its own texts and Qt's from the translations it
// installs for the system's language, as the program does at start.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramSetup.h"
#include "ui/main/ReadErrors.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;

// QtTest runs initTestCase before the other slots, so the translators are installed before a
// window or dialog is built. They belong to the application and stay in force for all the tests
// here.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // The locale is given outright, so the result does not depend on the language of the machine.
    // If this check fails, QtTest skips the tests that follow.
    void initTestCase() { QVERIFY(InstallTranslations(*QCoreApplication::instance(), QLocale(QLocale::German))); }

    void theMainWindowSpeaksGerman() {
        QTemporaryDir folder;
        AppState state;
        ScriptedDialogLayer dialogs;
        MainWindow window(state, dialogs, folder.path().toStdString());
        QStringList menus;
        for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The & marks the access key and is part of the translated text.
        QCOMPARE(menus, (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
        QCOMPARE(window.findChild<QAction*>("actionMakeObject")->text(), QString("3DS-Objekt für Strecke &erstellen..."));
        QCOMPARE(window.findChild<QAction*>("actionNew")->toolTip(), QString("Neue Tunnelform ( Strg+N )"));
        QCOMPARE(window.findChild<QLabel*>("fileStatus")->text(), QString("Unbenannt"));
        QCOMPARE(window.findChild<QWidget*>("shapeEditor")->accessibleName(), QString("Tunnelform"));
        // The title stays the program's name and version.
        QCOMPARE(window.windowTitle(), QString("Ostravel - v1.3.1.1"));
        // The file dialog's filter, in the user's words; the pattern stays.
        dialogs.CancelOpen();
        // The open dialog is cancelled, so no shape file is needed; the call is recorded with its
        // filter and title all the same.
        window.OpenShape();
        QCOMPARE(dialogs.CallsOf(ScriptedDialogLayer::Kind::Open)[0].filter,
                 std::string("KVTS-Tunnelformen (*.kvts)|*.kvts"));
        QCOMPARE(dialogs.CallsOf(ScriptedDialogLayer::Kind::Open)[0].title, std::string("Tunnelform öffnen..."));
    }

    void theSettingsDialogSpeaksGerman() {
        AppState state;
        ScriptedDialogLayer dialogs;
        QWidget owner;
        // The owner is declared first and therefore outlives the dialog.
        TunnelSettingsDialog dialog(state, dialogs, "/opt/ostravel", &owner);
        QCOMPARE(dialog.windowTitle(), QString("3DS-Tunneleinstellungen..."));
        QCOMPARE(dialog.findChild<QGroupBox*>("modificationsGroup")->title(), QString("Änderungen an der Strecke"));
        QCOMPARE(dialog.findChild<QPushButton*>("makeButton")->text(), QString("Erstellen"));
        QCOMPARE(dialog.findChild<QComboBox*>("detailList")->currentText(), QString("Normal"));
        QCOMPARE(dialog.findChild<QComboBox*>("detailList")->itemText(0), QString("Extrem"));
        // The state is fresh, so the line shows the text for no track.
        QCOMPARE(dialog.findChild<QLabel*>("trackLine")->text(), QString("Keine Strecke geladen."));
        // Percentages and the keys stay as they are.
        QCOMPARE(dialog.findChild<QLabel*>("dimLabel")->text(), QString("50%"));
    }

    void readErrorsAndQtsOwnTextsSpeakGerman() {
        // The file need not exist: the text is made from the path and the kind of failure, and
        // names the file without its folder.
        QCOMPARE(ReadErrors::Text(ReadErrors::File::Track, "/tracks/lap.kvtrack", FailureKind::EndsEarly),
                 QString("Die Strecke \u201elap.kvtrack\u201c lässt sich nicht öffnen: Die Datei endet, bevor die "
                         "Strecke vollständig ist."));
        // Qt's own: the keys' names and its dialogs' buttons.
        QCOMPARE(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText), QString("Entf"));
        // translate returns the source text when it finds no translation, so a missing Qt
        // catalogue would show here as "Cancel".
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
