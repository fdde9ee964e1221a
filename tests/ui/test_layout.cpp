// The main window and the settings dialog laid out at the user's font: at
// 10, 16 and 24 pixels no text is cut and no control covers another, and the
// windows grow with the font. (The preview window's, which draws with OpenGL,
// are in tests/preview.)

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest/QtTest>

#include <memory>

#include "support/LayoutFaults.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "tunnel/OpenTrack.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;
using testing::Faults;
using testing::LayoutFaults;


class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void windowsAtTheUsersFont_data();
    void windowsAtTheUsersFont();
    void windowsGrowWithTheFont();

private:
    QSize SizesAt(int pixels, QSize* dialog);
};

void TestLayout::windowsAtTheUsersFont_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("10 px") << 10;
    QTest::newRow("16 px") << 16;
    QTest::newRow("24 px") << 24;
}

void TestLayout::windowsAtTheUsersFont() {
    QFETCH(int, pixels);
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(pixels);
    QApplication::setFont(font);

    QTemporaryDir folder;
    AppState state;
    ScriptedDialogLayer dialogs;
    {
        MainWindow window(state, dialogs, folder.path().toStdString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Every button of the toolbar is there at once at the window's size.
        QVERIFY(!window.findChild<QWidget*>("qt_toolbar_ext_button") ||
                !window.findChild<QWidget*>("qt_toolbar_ext_button")->isVisible());
        QStringList faults = LayoutFaults(&window);
        QVERIFY2(faults.isEmpty(), qPrintable(Faults(faults)));
        // The status bar's texts at the font, with a changed drawing.
        window.MirrorShape();
        QCoreApplication::processEvents();
        faults = LayoutFaults(&window);
        QVERIFY2(faults.isEmpty(), qPrintable(Faults(faults)));
    }
    {
        // The dialog over a track, with its longest line, and the walls'
        // controls enabled.
        QVERIFY(OpenTrackForBuild(state, std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack"));
        QWidget owner;
        TunnelSettingsDialog dialog(state, dialogs, folder.path().toStdString(), &owner);
        dialog.findChild<QAbstractButton*>("smoothWallsBox")->setChecked(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList faults = LayoutFaults(&dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(Faults(faults)));
    }
    QApplication::setFont(before);
}

QSize TestLayout::SizesAt(int pixels, QSize* dialog) {
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    AppState state;
    ScriptedDialogLayer dialogs;
    QTemporaryDir folder;
    MainWindow window(state, dialogs, folder.path().toStdString());
    QWidget owner;
    TunnelSettingsDialog settings(state, dialogs, folder.path().toStdString(), &owner);
    *dialog = settings.size();
    const QSize main = window.size();
    QApplication::setFont(before);
    return main;
}

void TestLayout::windowsGrowWithTheFont() {
    QSize smallDialog, largeDialog;
    const QSize smallMain = SizesAt(10, &smallDialog);
    const QSize largeMain = SizesAt(24, &largeDialog);
    // The dialog's text at the font, not squeezed into fixed boxes.
    QVERIFY2(largeDialog.width() > smallDialog.width() * 3 / 2 && largeDialog.height() > smallDialog.height() * 3 / 2,
             qPrintable(QString("%1x%2 at 10 px, %3x%4 at 24 px")
                            .arg(smallDialog.width()).arg(smallDialog.height())
                            .arg(largeDialog.width()).arg(largeDialog.height())));
    // The main window keeps its picture and takes larger bars around it.
    QVERIFY(largeMain.height() > smallMain.height());
    QVERIFY(largeMain.width() >= smallMain.width());
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
