// What the desktop program keeps between runs, in a settings file of the
// test's own: the folders of the file dialogs, the recent shapes and tracks,
// the window's place, the settings dialog's choices and the first start.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QtTest>

#include <memory>

#include "shape/ShapeFile.h"
#include "support/ScriptedDialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/settings/UserSettings.h"
#include "ui/main/MainWindow.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;

namespace {

using Kind = ScriptedDialogLayer::Kind;

// A program folder and a settings file in a temporary folder; windows are
// made over them as often as a test needs, like runs of the program.
struct Runs {
    // Must stay the first member: the store's path is built from it in the constructor, and since
    // members are destroyed in reverse order, the store writes out its settings before the folder
    // is deleted.
    QTemporaryDir folder;
    // One QSettings object serves all the windows and dialogs of a test, so what one writes the
    // next can read without waiting for the file to be synced.
    QSettings store;
    // Not made anew for each window: only the settings pass through the store, while the loaded
    // shape and track live here.
    AppState state;
    // Records calls across all the windows of a test, so call indices run on from one window to
    // the next and do not start again at zero.
    ScriptedDialogLayer dialogs;

    Runs() : store(folder.filePath("settings.ini"), QSettings::IniFormat) {}

    // The caller owns the window and must let it go before the Runs object, whose state, dialogs
    // and store it was given by reference or pointer. Ending the window's scope is what ends a
    // "run".
    std::unique_ptr<MainWindow> Start() {
        auto window = std::make_unique<MainWindow>(state, dialogs, folder.path().toStdString(), &store);
        window->show();
        return window;
    }
    // Only composes the path; nothing is created, so it also serves for expected folders that need
    // not exist.
    std::string Path(const QString& name) const { return folder.filePath(name).toStdString(); }
    // Makes the folder too, with any missing parents, because a remembered folder that does not
    // exist is passed over for the program's own.
    std::string Folder(const QString& name) const {
        QDir(folder.path()).mkpath(name);
        return Path(name);
    }
    // Writes the Box as a real shape file that a window can open. The result is empty when writing
    // fails, which a test can check; the folder in the name has to exist already.
    std::string Shape(const QString& name) const {
        TunnelShape box;
        ShapeView view;
        LoadPreShape(box, kPreShapeBox);
        return WriteShapeFile(Path(name), box) ? Path(name) : std::string();
    }
};

}  // namespace

// Every test that needs a store makes its own Runs, so nothing remembered by one test reaches
// another and their order does not matter.
class TestRememberedSettings : public QObject {
    Q_OBJECT

private slots:
    void foldersOfTheFileDialogs();
    void recentFiles();
    void recentShapesMenuOpensThem();
    void windowPlace();
    void tunnelDialogChoices();
    void wallsAndTextureChoices();
    void hintOnTheFirstStartOnly();
    void nothingKeptWithoutAStore();
};

// Follows the shape folder through three stages: the program's default, the folder of the last
// opened file, and the default again once that folder is deleted. Open calls are numbered over
// both windows: 0 in the first run, 1 to 3 in the second.
void TestRememberedSettings::foldersOfTheFileDialogs() {
    Runs runs;
    const std::string mine = runs.Folder("my-shapes");
    const std::string shape = runs.Shape("my-shapes/box.kvts");
    QVERIFY(!shape.empty());
    {
        auto window = runs.Start();
        // Answers are queued before the action that asks for them, since the action calls the
        // dialog and uses its answer straight away.
        runs.dialogs.AnswerOpen(shape);
        window->OpenShape();
        QCOMPARE(runs.dialogs.CallsOf(Kind::Open).at(0).initialDir, runs.Path("elements"));
    }
    // The next run starts in the folder chosen last; the track dialog does
    // not share it.
    auto window = runs.Start();
    // A cancelled dialog still records the folder it was to start in, which is all this part
    // needs.
    runs.dialogs.CancelOpen();
    window->OpenShape();
    runs.dialogs.CancelSave();
    window->SaveShape();
    runs.dialogs.CancelOpen();
    window->MakeObjectForTrack();
    const auto opens = runs.dialogs.CallsOf(Kind::Open);
    // Call 1 is the second run's shape dialog and call 2 the track dialog. Saving a shape shares
    // the folder with opening one, though the first run never saved.
    QCOMPARE(opens.at(1).initialDir, mine);
    QCOMPARE(runs.dialogs.CallsOf(Kind::Save).at(0).initialDir, mine);
    QCOMPARE(opens.at(2).initialDir, runs.Path("tracks"));

    // A folder that is gone gives way to the program's own.
    QVERIFY(QDir(QString::fromStdString(mine)).removeRecursively());
    runs.dialogs.CancelOpen();
    window->OpenShape();
    QCOMPARE(runs.dialogs.CallsOf(Kind::Open).at(3).initialDir, runs.Path("elements"));
    // Catches any dialog that came up without an answer queued for it.
    QVERIFY(runs.dialogs.unscripted.empty());
}

// Works on UserSettings directly, without a window, and uses more files than the list holds to
// test its order, its length and the handling of repeats.
void TestRememberedSettings::recentFiles() {
    Runs runs;
    UserSettings settings(&runs.store);
    std::vector<std::string> files;
    // The files must really exist, because RecentFiles leaves out those that do not.
    for (int i = 0; i < 10; ++i) files.push_back(runs.Shape(QString("s%1.kvts").arg(i)));
    for (const std::string& file : files) settings.AddRecentFile(UserSettings::Recent::Shapes, file);
    settings.AddRecentFile(UserSettings::Recent::Shapes, files[5]);  // again: to the top, once
    // Added as s0 to s9, the newest comes first; adding s5 again moves it up, so the list begins
    // s5, s9, s8, s7, s6, s4, s3, s2. Had the older s5 stayed as well, index 7 would hold s3
    // instead of s2.
    const auto recent = settings.RecentFiles(UserSettings::Recent::Shapes);
    QCOMPARE(int(recent.size()), UserSettings::kRecentLength);
    QCOMPARE(recent[0], files[5]);
    QCOMPARE(recent[1], files[9]);
    QCOMPARE(recent[7], files[2]);  // the oldest fell off the end
    QVERIFY(settings.RecentFiles(UserSettings::Recent::Tracks).empty());

    // Files that are gone are not offered.
    QVERIFY(QFile::remove(QString::fromStdString(files[9])));
    // Nothing was added since the last reading, so the check for existing files happens on
    // reading. The list is one shorter: an entry that fell off the end earlier does not come back
    // to fill the gap, and s8 moves up to index 1.
    const auto left = settings.RecentFiles(UserSettings::Recent::Shapes);
    QCOMPARE(int(left.size()), UserSettings::kRecentLength - 1);
    QCOMPARE(left[1], files[8]);
}

// The first run opens a shape through the file dialog; the second must offer it in the Open
// button's menu and load it from there without a file dialog.
void TestRememberedSettings::recentShapesMenuOpensThem() {
    Runs runs;
    const std::string shape = runs.Shape("kept.kvts");
    {
        auto window = runs.Start();
        runs.dialogs.AnswerOpen(shape);
        window->OpenShape();
    }
    auto window = runs.Start();
    auto* open = window->findChild<QToolButton*>("openButton");
    QVERIFY(open->menu());
    QCOMPARE(open->popupMode(), QToolButton::DelayedPopup);  // a click is still Open
    // The menu's entries are made when it is about to show. Sending the signal by hand fills it
    // without a popup, which would wait for a user.
    QMetaObject::invokeMethod(open->menu(), "aboutToShow");
    const QList<QAction*> actions = open->menu()->actions();
    QCOMPARE(actions.size(), 1);
    QVERIFY2(actions[0]->text().startsWith("&1 kept.kvts"), qPrintable(actions[0]->text()));

    // Chosen with a changed drawing: the question first, then the file.
    window->FlipShape();
    // The flip left unsaved changes, so triggering the entry asks about them; the answer has to be
    // ready by then. Discard lets the file load go ahead.
    runs.dialogs.AnswerSaveChanges(DialogLayer::SaveChangesAnswer::Discard);
    actions[0]->trigger();
    QCOMPARE(runs.dialogs.Questions().size(), std::size_t{1});
    QCOMPARE(runs.state.tunnelShape.nodeRing[0].insidePoint.y, -1.f);  // the Box again, unflipped
    QVERIFY(!window->HasUnsavedChanges());
    QCOMPARE(runs.dialogs.CallsOf(Kind::Open).size(), std::size_t{1});  // only the first run's

    auto* make = window->findChild<QToolButton*>("makeObjectButton");
    QMetaObject::invokeMethod(make->menu(), "aboutToShow");
    // With no track opened the menu is not left empty: it holds a single entry that cannot be
    // chosen.
    QCOMPARE(make->menu()->actions().size(), 1);
    QVERIFY(!make->menu()->actions()[0]->isEnabled());  // "No recent tracks"
    QVERIFY(runs.dialogs.unscripted.empty());
}

void TestRememberedSettings::windowPlace() {
    Runs runs;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(780, 500);
    // The window is placed 10 to the right and 20 down from the corner, so the free area must be
    // at least 790 by 520 for it to fit without being moved.
    if (available.width() < size.width() + 10 || available.height() < size.height() + 20)
        QSKIP("the screen is too small for the test's window");
    {
        auto window = runs.Start();
        window->resize(size);
        // The offset from the corner keeps the place distinct from a plain top-left default, and
        // the free area's own origin allows for panels at the top or left.
        window->move(available.topLeft() + QPoint(10, 20));
        QVERIFY(window->close());
    }
    {
        // Made without Start(), which would show the window: here PlaceOnScreen alone has to set
        // the size and position from the store.
        auto window = std::make_unique<MainWindow>(runs.state, runs.dialogs, runs.folder.path().toStdString(),
                                                &runs.store);
        window->PlaceOnScreen();
        QCOMPARE(window->size(), size);
        QCOMPARE(window->pos(), available.topLeft() + QPoint(10, 20));
    }
    // A place off the screen (another monitor, gone now) comes back onto it.
    runs.store.setValue("window/position", available.bottomRight() + QPoint(500, 500));
    // On a free area of 1920 by 1080 at the origin, the stored position is (2419, 1579), wholly
    // outside. Both opposite corners are checked below, so the whole frame must be back inside,
    // not just a part of it.
    auto window = std::make_unique<MainWindow>(runs.state, runs.dialogs, runs.folder.path().toStdString(), &runs.store);
    window->PlaceOnScreen();
    QVERIFY(available.contains(window->frameGeometry().topLeft()));
    QVERIFY(available.contains(window->frameGeometry().bottomRight()));
}

// Three dialogs over one store: the first is cancelled, the second confirmed with Make, and the
// third must show what the second was given.
void TestRememberedSettings::tunnelDialogChoices() {
    Runs runs;
    // Declared before the dialogs so that it outlives each one that was given its address.
    QWidget owner;
    // Gathers the state of the controls into one tuple, so that two dialogs can be compared in a
    // single step.
    const auto controls = [](TunnelSettingsDialog& dialog) {
        return std::make_tuple(dialog.TunnelColour(), dialog.findChild<QComboBox*>("detailList")->currentIndex(),
                               dialog.findChild<QScrollBar*>("transparencyBar")->value(),
                               dialog.findChild<QScrollBar*>("dimBar")->value(),
                               dialog.findChild<QCheckBox*>("removeFlagsBox")->isChecked(),
                               dialog.findChild<QCheckBox*>("dimColoursBox")->isChecked(),
                               dialog.findChild<QCheckBox*>("placeInTrackBox")->isChecked(),
                               dialog.findChild<QCheckBox*>("doubleSidedBox")->isChecked());
    };
    // Every control away from its initial state.
    const auto choose = [&](TunnelSettingsDialog& dialog) {
        // The click on the swatch asks for a colour at once, so the answer is queued first.
        runs.dialogs.AnswerColour(0x3366CC);
        QTest::mouseClick(dialog.findChild<QWidget*>("colourSwatch"), Qt::LeftButton);
        dialog.findChild<QComboBox*>("detailList")->setCurrentIndex(0);
        dialog.findChild<QScrollBar*>("transparencyBar")->setValue(35);
        dialog.findChild<QScrollBar*>("dimBar")->setValue(20);
        dialog.findChild<QCheckBox*>("removeFlagsBox")->setChecked(false);
        dialog.findChild<QCheckBox*>("dimColoursBox")->setChecked(false);
        dialog.findChild<QCheckBox*>("placeInTrackBox")->setChecked(false);
        dialog.findChild<QCheckBox*>("doubleSidedBox")->setChecked(true);
    };
    // The call inside decltype is never run; it only names the tuple's type, so the variable can
    // be declared outside the block that fills it.
    decltype(controls(std::declval<TunnelSettingsDialog&>())) chosen;
    {
        TunnelSettingsDialog dialog(runs.state, runs.dialogs, runs.folder.path().toStdString(), &owner, &runs.store);
        choose(dialog);
        chosen = controls(dialog);
        // Cancelled choices are not kept.
        dialog.findChild<QAbstractButton*>("cancelButton")->click();
    }
    {
        TunnelSettingsDialog dialog(runs.state, runs.dialogs, runs.folder.path().toStdString(), &owner, &runs.store);
        // The colour was changed in the cancelled dialog, so finding the default here shows that
        // cancelling kept nothing of it.
        QCOMPARE(dialog.TunnelColour(), kDefaultTunnelColour);
        choose(dialog);
        const std::string objects = runs.Folder("my-objects");
        // Make asks where to save. Accepting a name in my-objects stores the choices and that
        // folder, even though no object comes of it.
        runs.dialogs.AnswerSave(objects + "/t.3ds");
        dialog.findChild<QAbstractButton*>("makeButton")->click();  // no track loaded: nothing is built
    }
    TunnelSettingsDialog dialog(runs.state, runs.dialogs, runs.folder.path().toStdString(), &owner, &runs.store);
    QVERIFY(controls(dialog) == chosen);
    // The bar's value of 20 is restored along with the rest, but the bar stays disabled because
    // the box for dimming was restored unchecked.
    QVERIFY(!dialog.findChild<QScrollBar*>("dimBar")->isEnabled());  // dimming stays off
    runs.dialogs.CancelSave();
    dialog.findChild<QAbstractButton*>("makeButton")->click();
    QCOMPARE(runs.dialogs.CallsOf(Kind::Save).back().initialDir, runs.Path("my-objects"));
    QVERIFY(runs.dialogs.unscripted.empty());
}

void TestRememberedSettings::wallsAndTextureChoices() {
    Runs runs;
    QWidget owner;
    const std::string texture = runs.Folder("my-textures") + "/rock.png";
    // It has to be a picture that can be read, since the swatch is checked for an image later; its
    // size and content do not matter.
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(texture)));
    // Each call makes a new dialog over the same store, so its controls start from what was last
    // kept.
    const auto open = [&] {
        return std::make_unique<TunnelSettingsDialog>(runs.state, runs.dialogs, runs.folder.path().toStdString(), &owner,
                                                   &runs.store);
    };
    {
        auto dialog = open();
        dialog->findChild<QCheckBox*>("smoothWallsBox")->setChecked(true);
        dialog->findChild<QSpinBox*>("smoothAngleBox")->setValue(45);
        runs.dialogs.AnswerOpen(texture);
        dialog->findChild<QAbstractButton*>("textureButton")->click();
        // The two scales differ, so a mix-up of U and V between the controls, the store and the
        // settings would show.
        dialog->findChild<QDoubleSpinBox*>("scaleUBox")->setValue(2.5);
        dialog->findChild<QDoubleSpinBox*>("scaleVBox")->setValue(4.0);
        runs.dialogs.AnswerSave(runs.Folder("objects") + "/t.3ds");
        dialog->findChild<QAbstractButton*>("makeButton")->click();  // no track loaded: nothing is built
    }
    {
        auto dialog = open();
        QVERIFY(dialog->findChild<QCheckBox*>("smoothWallsBox")->isChecked());
        QVERIFY(dialog->findChild<QSpinBox*>("smoothAngleBox")->isEnabled());
        QCOMPARE(dialog->findChild<QSpinBox*>("smoothAngleBox")->value(), 45);
        QCOMPARE(dialog->TexturePath(), texture);
        QVERIFY(!dialog->findChild<QLabel*>("textureSwatch")->pixmap().isNull());
        const TunnelSettings settings = dialog->SettingsFromControls("x.3ds");
        QCOMPARE(settings.textureScaleU, 2.5);
        QCOMPARE(settings.textureScaleV, 4.0);
        // The texture dialog starts in the folder chosen last.
        runs.dialogs.CancelOpen();
        // The texture is cleared first, so the start folder checked below cannot come from a
        // picture still picked in the dialog.
        dialog->findChild<QAbstractButton*>("noTextureButton")->click();
        dialog->findChild<QAbstractButton*>("textureButton")->click();
        QCOMPARE(runs.dialogs.CallsOf(Kind::Open).back().initialDir, runs.Path("my-textures"));
    }
    // A picture that is gone is not offered again; the rest is kept.
    QVERIFY(QFile::remove(QString::fromStdString(texture)));
    auto dialog = open();
    QCOMPARE(dialog->TexturePath(), std::string());
    QVERIFY(dialog->findChild<QCheckBox*>("smoothWallsBox")->isChecked());
    // Without a texture there is nothing to scale, so losing the picture also disables the scale
    // boxes, while the smoothing choice is unaffected.
    QVERIFY(!dialog->findChild<QDoubleSpinBox*>("scaleUBox")->isEnabled());
    QVERIFY(runs.dialogs.unscripted.empty());
}

// The messages are copied while each window lives, as the first window is gone by the time they
// are compared.
void TestRememberedSettings::hintOnTheFirstStartOnly() {
    Runs runs;
    QString first, second;
    {
        auto window = runs.Start();
        first = window->findChild<QStatusBar*>("statusBar")->currentMessage();
    }
    auto window = runs.Start();
    second = window->findChild<QStatusBar*>("statusBar")->currentMessage();
    QCOMPARE(first, MainWindow::FirstStartHint());
    QCOMPARE(second, QString());
}

// With a null store every setter must be harmless and every getter must answer as on a fresh
// start: the caller's fallback, an empty list, no value, and FirstStart still true after
// MarkStarted.
void TestRememberedSettings::nothingKeptWithoutAStore() {
    UserSettings none(nullptr);
    none.RememberFolderOf(UserSettings::Dialog::Shape, "/tmp/x.kvts");
    none.AddRecentFile(UserSettings::Recent::Tracks, "/tmp/x.kvtrack");
    none.SetMainWindowPlace({QPoint(1, 2), QSize(800, 600), false});
    none.MarkStarted();
    QCOMPARE(none.Folder(UserSettings::Dialog::Shape, "fallback"), std::string("fallback"));
    QVERIFY(none.RecentFiles(UserSettings::Recent::Tracks).empty());
    QVERIFY(!none.MainWindowPlace());
    QVERIFY(!none.TunnelChoices());
    QVERIFY(none.FirstStart());
}

// Widgets need a QApplication, which this macro sets up before running the tests; the guiless form
// would not do.
QTEST_MAIN(TestRememberedSettings)
#include "test_remembered_settings.moc"
