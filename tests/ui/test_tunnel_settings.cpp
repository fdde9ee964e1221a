// The tunnel settings dialog: its controls and their initial states, what
// "Make" asks and builds, and how the labels follow the scroll bars.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QtTest>

#include <memory>

#include "support/ScriptedDialogLayer.h"
#include "tunnel/OpenTrack.h"
#include "ui/dialogs/DialogFilters.h"
#include "ui/settings/TunnelSettingsDialog.h"

using namespace ostravel;

namespace {

// Packs a colour with red in the lowest byte: Rgb(1, 2, 3) is 1 + 512 + 196608 = 197121. The parts
// must lie in 0 to 255, or they would run into each other's bits.
constexpr std::int32_t Rgb(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

// One opening of the dialog over an owner window, as the track command does.
struct Opening {
    AppState state;
    ScriptedDialogLayer dialogs;
    QWidget owner;
    // Declared last, so it is destroyed before the owner, the dialogs and the state that it was
    // given.
    std::unique_ptr<TunnelSettingsDialog> dialog;

    explicit Opening(const std::string& programFolder = "/opt/ostravel") {
        dialog = std::make_unique<TunnelSettingsDialog>(state, dialogs, programFolder, &owner);
    }
    template <typename W>
    W* Control(const char* name) const {
        // Searches the whole tree below the dialog, so nested frames do not matter. It returns
        // null when no child has both the name and the type W. Many tests use the result without a
        // check, so renaming a control means changing its name here too; windowAndControls lists
        // the names.
        return dialog->findChild<W*>(QString::fromLatin1(name));
    }
    // The click goes to the middle of the swatch. When the click opens the colour picker, an
    // answer must have been queued beforehand.
    void ClickSwatch() { QTest::mouseClick(Control<QAbstractButton>("colourSwatch"), Qt::LeftButton); }
    void ClickMake() { Control<QPushButton>("makeButton")->click(); }
    // "Make" with a scripted file name; returns what the build was given.
    TunnelSettings Make(const std::string& path = "/opt/ostravel/objects/t.3ds") {
        // The click below runs the whole of "Make" before it returns, so the file name has to be
        // waiting already.
        dialogs.AnswerSave(path);
        ClickMake();
        // Without a build there is nothing to dereference. Default settings are returned with a
        // warning in the log, so the caller's comparisons report the failure instead of a crash.
        if (!dialog->LastBuildSettings()) {
            qWarning("no build ran");
            return {};
        }
        return *dialog->LastBuildSettings();
    }
};

// Compares the three channels as int, so that plain numbers can be passed without casts.
bool SameColour(const Color24& a, int red, int green, int blue) {
    return a.red == red && a.green == green && a.blue == blue;
}

}  // namespace

// QtTest keeps table values in QVariant, and this makes Color24 usable there for addColumn and
// QFETCH. It has to stand at global scope, outside the unnamed namespace, and before the first
// table that uses the type.
Q_DECLARE_METATYPE(Color24)

class TestTunnelSettings : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls a slot ending in _data to fill a table, then runs the slot of the same name
    // without the ending once for each row. The names must therefore be changed together.
    void windowAndControls_data();
    void windowAndControls();
    void everyOpeningStartsFromTheInitialStates();
    void colourDerivation_data();
    void colourDerivation();
    void cancelledColourPickerKeepsTheSwatch();
    void detailListSelectsDetailStep_data();
    void detailListSelectsDetailStep();
    void checkBoxesAndBarsReachTheSettings();
    void keysMoveTheBars_data();
    void keysMoveTheBars();
    void labelsFollowTheThumbWhileDragging();
    void saveDialogArguments_data();
    void saveDialogArguments();
    void cancelledSaveKeepsTheDialogOpenAndUnchanged();
    void buildNoticeIsShownAndTheDialogCloses();
    void tabOrderFollowsTheTabIndexes();
    void notesAreShadowed();
    void centredOnItsOwner();
    void dimBarFollowsItsCheckBox();
    void swatchIsReachedByKeyboard_data();
    void swatchIsReachedByKeyboard();
    void previewNeedsATracedTrack();
    void newControlsLeaveTheOriginalLayoutAlone();
    void angleFollowsItsCheckBox();
    void wallsAndTextureReachTheSettings();
    void textureDialogArgumentsAndAnswers();
    void makeAsksBeforeReplacingADifferentTexture_data();
    void makeAsksBeforeReplacingADifferentTexture();
};

// One row for each control: its object name, exact class, the object name of its direct parent,
// and the text it shows at the start. A control with no text of the kinds read in
// windowAndControls has an empty string.
void TestTunnelSettings::windowAndControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("text");
    // The object name also serves as the name of the row, so a failure says which control it
    // concerns.
    const auto row = [](const char* name, const char* cls, const char* container, const char* text) {
        QTest::newRow(name) << QString(name) << QString(cls) << QString(container) << QString(text);
    };
    // The controls of the original dialog in their frames, then the walls'
    // frame right of them.
    row("tunnelSettingsGroup", "QGroupBox", "TunnelSettingsDialog", "Tunnel Settings");
    row("colourGroup", "QGroupBox", "tunnelSettingsGroup", "Tunnel Color");
    // metaObject gives the class name with its namespace, so the program's own widgets are listed
    // with ostravel:: and Qt's without a prefix.
    row("colourSwatch", "ostravel::ColourSwatch", "colourGroup", "");
    row("detailGroup", "QGroupBox", "tunnelSettingsGroup", "Tunnel Curvature Detail");
    row("detailList", "QComboBox", "detailGroup", "Normal");
    row("transparencyGroup", "QGroupBox", "tunnelSettingsGroup", "Tunnel Transparency");
    row("transparencyBar", "ostravel::PercentScrollBar", "transparencyGroup", "");
    row("transparencyLabel", "QLabel", "transparencyGroup", "0%");
    row("doubleSidedBox", "QCheckBox", "tunnelSettingsGroup", "Double-Sided Faces");
    row("doubleSidedWarning", "QLabel", "tunnelSettingsGroup", "It's an option, but it's not recommended!");
    row("modificationsGroup", "QGroupBox", "TunnelSettingsDialog", "Track Modifications");
    row("removeFlagsBox", "QCheckBox", "modificationsGroup", "Remove Tunnel Flags");
    row("dimColoursBox", "QCheckBox", "modificationsGroup", "Dim Tunneled Segment Colors");
    row("dimBar", "ostravel::PercentScrollBar", "modificationsGroup", "");
    row("dimLabel", "QLabel", "modificationsGroup", "50%");
    row("placeInTrackBox", "QCheckBox", "modificationsGroup", "Place the Object in My Track for Me");
    row("backUpNote", "QLabel", "modificationsGroup",
        "Note: Any track modification will require that the track be re-saved.  It is highly recommended that "
        "you have a back-up copy of the track file.");
    row("previewButton", "QPushButton", "modificationsGroup", "Preview...");
    row("makeButton", "QPushButton", "TunnelSettingsDialog", "Make");
    row("cancelButton", "QPushButton", "TunnelSettingsDialog", "Cancel");
    // The walls' frame sits in a panel of its own rather than directly in the dialog;
    // newControlsLeaveTheOriginalLayoutAlone uses that panel for its place.
    row("wallsGroup", "QGroupBox", "wallsPanel", "Walls and Texture");
    row("smoothWallsBox", "QCheckBox", "wallsGroup", "Smooth Walls");
    row("smoothAngleLabel", "QLabel", "wallsGroup", "Up to:");
    row("smoothAngleBox", "QSpinBox", "wallsGroup", "");
    row("textureSwatch", "QLabel", "wallsGroup", "None");
    row("textureButton", "QPushButton", "wallsGroup", "Texture...");
    row("noTextureButton", "QPushButton", "wallsGroup", "None");
    row("textureName", "QLabel", "wallsGroup", "No texture");
    row("scaleULabel", "QLabel", "wallsGroup", "Around (U):");
    row("scaleUBox", "QDoubleSpinBox", "wallsGroup", "");
    row("scaleVLabel", "QLabel", "wallsGroup", "Along (V):");
    row("scaleVBox", "QDoubleSpinBox", "wallsGroup", "");
}

void TestTunnelSettings::windowAndControls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, container);
    QFETCH(QString, text);

    // A new dialog for each row, so the texts are those of a first opening.
    Opening opening;
    TunnelSettingsDialog& dialog = *opening.dialog;
    QCOMPARE(dialog.windowTitle(), QString("3DS Tunnel Settings..."));
    // A fixed size, the one its layout asks for at the user's font.
    QCOMPARE(dialog.size(), dialog.sizeHint());
    // Equal limits are what make the size fixed; the check against sizeHint alone would also pass
    // for a window that can be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The window type is a value of several bits within the flags, shared in part with other
    // types. It has to be cut out with the mask and compared whole; testing with & would also
    // accept some of the others.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    // The temporary byte array lives until the end of this statement, which is long enough for the
    // call that reads its pointer.
    QWidget* control = opening.Control<QWidget>(name.toLatin1().constData());
    QVERIFY(control);
    QCOMPARE(QString(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QString shown;
    // The four classes are unrelated by inheritance, so at most one cast succeeds. For scroll bars
    // and spin boxes none does, and shown stays empty, as their rows expect.
    if (auto* box = qobject_cast<QGroupBox*>(control)) shown = box->title();
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) shown = combo->currentText();
    QCOMPARE(shown, text);
}

void TestTunnelSettings::everyOpeningStartsFromTheInitialStates() {
    AppState state;
    ScriptedDialogLayer dialogs;
    QWidget owner;
    // The same check runs on the first dialog and on the reopened one. A failing QCOMPARE in here
    // leaves just the lambda; the test is still marked as failed, but the lines after the call go
    // on running.
    const auto check = [&](TunnelSettingsDialog& dialog) {
        QCOMPARE(dialog.findChild<QComboBox*>("detailList")->currentIndex(), 2);
        QCOMPARE(dialog.findChild<QComboBox*>("detailList")->count(), 5);
        QCOMPARE(dialog.findChild<QScrollBar*>("transparencyBar")->value(), 0);
        QCOMPARE(dialog.findChild<QLabel*>("transparencyLabel")->text(), QString("0%"));
        QCOMPARE(dialog.findChild<QScrollBar*>("dimBar")->value(), 50);
        QCOMPARE(dialog.findChild<QLabel*>("dimLabel")->text(), QString("50%"));
        QVERIFY(dialog.findChild<QCheckBox*>("removeFlagsBox")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox*>("dimColoursBox")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox*>("placeInTrackBox")->isChecked());
        QVERIFY(!dialog.findChild<QCheckBox*>("doubleSidedBox")->isChecked());
        QCOMPARE(dialog.TunnelColour(), Rgb(192, 192, 192));
        const TunnelSettings settings = dialog.SettingsFromControls("x.3ds");
        // Position 2, "Normal", stands for step 4; see detailListSelectsDetailStep for the others.
        QCOMPARE(settings.detailStep, 4);
        QCOMPARE(settings.transparency, std::int16_t(0));
        // The bar holds the percentage taken away and the factor is what remains: 50 gives 1 -
        // 0.50 = 0.5.
        QCOMPARE(settings.dimFactor, 0.5f);
        QVERIFY(settings.dimColours && settings.removeTunnelFlags && settings.placeInTrack);
        QVERIFY(!settings.doubleSided);
    };
    {
        // The first dialog lives in this block alone, so it is gone before the second is made.
        // What could carry over is what the shared state and dialogs hold.
        TunnelSettingsDialog dialog(state, dialogs, "/opt/ostravel", &owner);
        check(dialog);
        dialogs.AnswerColour(Rgb(1, 2, 3));
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("colourSwatch"), Qt::LeftButton);
        dialog.findChild<QComboBox*>("detailList")->setCurrentIndex(4);
        dialog.findChild<QScrollBar*>("transparencyBar")->setValue(70);
        dialog.findChild<QScrollBar*>("dimBar")->setValue(10);
        // Flips the boxes from whatever they were, including the one for smooth walls, so that
        // each differs from its initial state when the dialog is cancelled.
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) box->toggle();
        QCOMPARE(dialog.TunnelColour(), Rgb(1, 2, 3));
        dialog.findChild<QPushButton*>("cancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    TunnelSettingsDialog reopened(state, dialogs, "/opt/ostravel", &owner);
    // The state is the same object as before. A choice that had been stored in it and read back
    // would appear here, for example as a transparency of 70 instead of 0.
    check(reopened);
    QCOMPARE(dialogs.CallsOf(ScriptedDialogLayer::Kind::Save).size(), std::size_t(0));
}

// The dark colour is half the base, with ties going to the even number: 255 gives 127.5 and so
// 128, while 213 gives 106.5 and so 106. The bright colour is 1.2 times the base, held at 255: 100
// gives 120, 192 gives 230.4 and so 230, and 255 would give 306 and stays 255.
void TestTunnelSettings::colourDerivation_data() {
    QTest::addColumn<std::int32_t>("picked");
    QTest::addColumn<Color24>("base");
    QTest::addColumn<Color24>("dark");
    QTest::addColumn<Color24>("bright");
    QTest::newRow("warm yellow") << Rgb(255, 213, 100) << Color24{255, 213, 100} << Color24{128, 106, 50}
                                 << Color24{255, 255, 120};
    QTest::newRow("light grey") << Rgb(192, 192, 192) << Color24{192, 192, 192} << Color24{96, 96, 96}
                                << Color24{230, 230, 230};
    // Small odd values show the ties clearly: 1, 3 and 5 halve to 0.5, 1.5 and 2.5, which become
    // 0, 2 and 2. Rounding halves upwards would give 1, 2 and 3.
    QTest::newRow("halves to even") << Rgb(1, 3, 5) << Color24{1, 3, 5} << Color24{0, 2, 2} << Color24{1, 4, 6};
}

// Follows one colour along its whole way: into the picker, back to the swatch, and through "Make"
// into the three colours of the settings.
void TestTunnelSettings::colourDerivation() {
    QFETCH(std::int32_t, picked);
    QFETCH(Color24, base);
    QFETCH(Color24, dark);
    QFETCH(Color24, bright);

    Opening opening;
    opening.dialogs.AnswerColour(picked);
    opening.ClickSwatch();
    const auto colourCalls = opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Colour);
    QCOMPARE(colourCalls.size(), std::size_t(1));
    QCOMPARE(colourCalls[0].colour, Rgb(192, 192, 192));  // the swatch's colour goes in
    QVERIFY(colourCalls[0].anyColour && colourCalls[0].fullOpen && !colourCalls[0].preventFullOpen);
    QCOMPARE(colourCalls[0].owner, static_cast<QWidget*>(opening.dialog.get()));
    // The swatch shows the colour picked.
    const QImage swatch = opening.Control<QWidget>("colourSwatch")->grab().toImage();
    // Takes the packed colour apart in the order in which Rgb put it together, red from the lowest
    // byte. The pixel in the middle keeps clear of a border.
    QCOMPARE(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)),
             QColor(picked & 0xFF, (picked >> 8) & 0xFF, (picked >> 16) & 0xFF));

    const TunnelSettings settings = opening.Make();
    QVERIFY(SameColour(settings.baseColour, base.red, base.green, base.blue));
    QVERIFY(SameColour(settings.darkColour, dark.red, dark.green, dark.blue));
    QVERIFY(SameColour(settings.brightColour, bright.red, bright.green, bright.blue));
}

void TestTunnelSettings::cancelledColourPickerKeepsTheSwatch() {
    Opening opening;
    opening.dialogs.AnswerColour(Rgb(10, 20, 30));
    opening.ClickSwatch();
    opening.dialogs.CancelColour();
    opening.ClickSwatch();
    // The second call, at index 1, was opened with the colour picked in the first. This shows that
    // the picker starts from the current colour and not from the initial grey.
    QCOMPARE(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Colour)[1].colour, Rgb(10, 20, 30));
    QCOMPARE(opening.dialog->TunnelColour(), Rgb(10, 20, 30));
    QVERIFY(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Save).empty());
}

// The steps are not one simple formula: from position 1 on they are twice the position (2, 4, 6,
// 8), but position 0 gives 1, since a step of 0 would not advance.
void TestTunnelSettings::detailListSelectsDetailStep_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("detailStep");
    QTest::newRow("Extreme") << 0 << "Extreme" << 1;
    QTest::newRow("High") << 1 << "High" << 2;
    QTest::newRow("Normal") << 2 << "Normal" << 4;
    QTest::newRow("Low") << 3 << "Low" << 6;
    QTest::newRow("Poor") << 4 << "Poor" << 8;
}

void TestTunnelSettings::detailListSelectsDetailStep() {
    QFETCH(int, position);
    QFETCH(QString, item);
    QFETCH(int, detailStep);
    Opening opening;
    auto* list = opening.Control<QComboBox>("detailList");
    QCOMPARE(list->itemText(position), item);
    // The items carry no step of their own: the data reads as 0 in each row. The step therefore
    // follows from the position, and reordering the list would change what the names mean.
    QCOMPARE(list->itemData(position).toInt(), 0);
    list->setCurrentIndex(position);
    QCOMPARE(opening.Make().detailStep, detailStep);
}

void TestTunnelSettings::checkBoxesAndBarsReachTheSettings() {
    Opening opening;
    auto* trans = opening.Control<QScrollBar>("transparencyBar");
    auto* dim = opening.Control<QScrollBar>("dimBar");
    // Both bars run to a full 100, and End reaches it below. A page is 5, which is what the page
    // keys in keysMoveTheBars rely on.
    QCOMPARE(trans->maximum(), 100);
    QCOMPARE(dim->maximum(), 100);
    QCOMPARE(trans->pageStep(), 5);
    QCOMPARE(dim->pageStep(), 5);

    // The right end of the transparency bar, reached from the keyboard.
    QTest::keyClick(trans, Qt::Key_End);
    QCOMPARE(trans->value(), 100);
    QCOMPARE(opening.Control<QLabel>("transparencyLabel")->text(), QString("100%"));
    // Dimming by 54 percent leaves a factor of 0.46, checked below. The value is set directly here
    // because the keys have a test of their own.
    dim->setValue(54);

    opening.Control<QCheckBox>("removeFlagsBox")->setChecked(false);
    opening.Control<QCheckBox>("doubleSidedBox")->setChecked(true);
    // No track is loaded, so nothing is written and the folder /out need not exist. The path must
    // come through exactly as the dialog returned it.
    const TunnelSettings settings = opening.Make("/out/tunnel.3ds");
    QCOMPARE(settings.outputPath, std::string("/out/tunnel.3ds"));
    QCOMPARE(settings.transparency, std::int16_t(100));
    // The expected factor is worked out in double and then narrowed, so that both sides of the
    // comparison are float.
    QCOMPARE(settings.dimFactor, static_cast<float>(1.0 - 54 / 100.0));
    QVERIFY(!settings.removeTunnelFlags);
    QVERIFY(settings.dimColours && settings.placeInTrack && settings.doubleSided);
}

// The results start from 50: an arrow moves by 1, a page key by 5, and Home and End go to the
// limits. Up and Page Up lower the value, as Left does.
void TestTunnelSettings::keysMoveTheBars_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");  // from 50
    QTest::newRow("left") << int(Qt::Key_Left) << 49;
    QTest::newRow("up") << int(Qt::Key_Up) << 49;
    QTest::newRow("right") << int(Qt::Key_Right) << 51;
    QTest::newRow("down") << int(Qt::Key_Down) << 51;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 45;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 55;
    QTest::newRow("home") << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 100;
}

void TestTunnelSettings::keysMoveTheBars() {
    QFETCH(int, key);
    QFETCH(int, value);
    Opening opening;
    for (const char* name : {"transparencyBar", "dimBar"}) {
        auto* bar = opening.Control<QScrollBar>(name);
        // Set again for each bar, because they open at different values, 0 and 50, and the table
        // counts from 50.
        bar->setValue(50);
        QTest::keyClick(bar, static_cast<Qt::Key>(key));
        QCOMPARE(bar->value(), value);
    }
    // The loop has sent the same key to both bars, so both labels must show the same number.
    QCOMPARE(opening.Control<QLabel>("transparencyLabel")->text(), QString::number(value) + "%");
    QCOMPARE(opening.Control<QLabel>("dimLabel")->text(), QString::number(value) + "%");
}

// The label has to listen to the movement of the thumb as well as to the change of the value. With
// tracking off, Qt announces the movement alone until the thumb is released.
void TestTunnelSettings::labelsFollowTheThumbWhileDragging() {
    Opening opening;
    struct Bar {
        const char* bar;
        const char* label;
    };
    for (Bar pair : {Bar{"transparencyBar", "transparencyLabel"}, Bar{"dimBar", "dimLabel"}}) {
        auto* bar = opening.Control<QScrollBar>(pair.bar);
        auto* label = opening.Control<QLabel>(pair.label);
        // 0 for one bar and 50 for the other; neither is 35 or 36, so a value that changed too
        // early would be noticed.
        const int before = bar->value();
        // The thumb is held and moved, as a mouse drag does; with tracking off
        // the value itself changes only on release.
        bar->setTracking(false);
        // Must come before the position is set: the bar reports a moved thumb only while it is
        // held down.
        bar->setSliderDown(true);
        bar->setSliderPosition(35);
        QCOMPARE(label->text(), QString("35%"));
        QCOMPARE(bar->value(), before);
        bar->setSliderPosition(36);
        QCOMPARE(label->text(), QString("36%"));
        // Letting go takes the last position over as the value, so 36 arrives and not the 35
        // passed on the way.
        bar->setSliderDown(false);
        QCOMPARE(bar->value(), 36);
        QCOMPARE(label->text(), QString("36%"));
    }
}

// A program folder with or without a slash at its end must lead to the same objects folder, with
// no doubled slash.
void TestTunnelSettings::saveDialogArguments_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("objects");
    QTest::newRow("folder") << "/opt/ostravel" << "/opt/ostravel/objects";
    QTest::newRow("folder with slash") << "/opt/ostravel/" << "/opt/ostravel/objects";
}

void TestTunnelSettings::saveDialogArguments() {
    QFETCH(QString, programFolder);
    QFETCH(QString, objects);
    Opening opening(programFolder.toStdString());
    opening.Make();
    const auto saves = opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Save);
    // The save dialog is the one dialog of any kind: with no track loaded, the build that follows
    // raises neither a question nor a message.
    QCOMPARE(opening.dialogs.calls.size(), std::size_t(1));
    QCOMPARE(saves.size(), std::size_t(1));
    const ScriptedDialogLayer::Call& save = saves[0];
    QCOMPARE(save.fileName, std::string());
    // The question before a file is replaced is the program's own.
    QVERIFY(!save.overwritePrompt);
    // The .3ds file type first and chosen; after it the .3ds with another
    // format beside it, every entry still naming *.3ds files.
    const std::vector<FilterPair> types = ParseFilterText(save.filter);
    // The filter is one string of descriptions and patterns; it is taken apart here so that each
    // pair can be checked alone.
    QCOMPARE(types.size(), std::size_t(4));
    QCOMPARE(types[0].description, std::string("3DStudioMax Files (*.3ds)"));
    for (const FilterPair& type : types) QCOMPARE(type.pattern, std::string("*.3ds"));
    QVERIFY(types[1].description.find("glTF binary") != std::string::npos);
    QVERIFY(types[2].description.find("glTF file") != std::string::npos);
    QVERIFY(types[3].description.find("OBJ") != std::string::npos);
    // The index counts from 1, so this is types[0], the plain .3ds entry.
    QCOMPARE(save.filterIndex, 1);
    QCOMPARE(QString::fromStdString(save.initialDir), objects);
    QCOMPARE(save.title, std::string("Save Tunnel as 3DS Object..."));
    QCOMPARE(save.defaultExt, std::string("3ds"));
    QCOMPARE(save.owner, static_cast<QWidget*>(opening.dialog.get()));
}

void TestTunnelSettings::cancelledSaveKeepsTheDialogOpenAndUnchanged() {
    Opening opening;
    TunnelSettingsDialog& dialog = *opening.dialog;
    dialog.show();
    opening.Control<QComboBox>("detailList")->setCurrentIndex(0);
    opening.Control<QScrollBar>("transparencyBar")->setValue(20);
    opening.Control<QCheckBox>("placeInTrackBox")->setChecked(false);
    // The path is left empty because it is not compared; the settings serve as a picture of the
    // controls.
    const TunnelSettings before = dialog.SettingsFromControls("");

    // Pressed and cancelled twice, since the first cancellation could leave something behind that
    // changes the second. The number of save calls grows with each press, so it equals attempt.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        opening.dialogs.CancelSave();
        opening.ClickMake();
        QCOMPARE(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Save).size(), std::size_t(attempt));
        QVERIFY(dialog.isVisible());
        // Cancelling comes before the build, so no build settings have been recorded.
        QVERIFY(!dialog.LastBuildSettings());
        const TunnelSettings now = dialog.SettingsFromControls("");
        QCOMPARE(now.detailStep, before.detailStep);
        QCOMPARE(now.transparency, before.transparency);
        QCOMPARE(now.placeInTrack, before.placeInTrack);
        QCOMPARE(opening.Control<QLabel>("transparencyLabel")->text(), QString("20%"));
    }
    QVERIFY(opening.dialogs.Messages().empty());

    // Confirmed at the third press: the build runs (no track is loaded, so it
    // does nothing) and the dialog closes.
    const TunnelSettings built = opening.Make("/o/t.3ds");
    // The dialog counts as accepted even though the build reports that no track is loaded; it is
    // the cancelled file name that keeps it open. Detail step 1 shows that the choice of "Extreme"
    // survived both cancellations.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(built.detailStep, 1);
    QVERIFY(dialog.LastBuildReport() && dialog.LastBuildReport()->outcome == BuildOutcome::NotLoaded);
}

void TestTunnelSettings::buildNoticeIsShownAndTheDialogCloses() {
    Opening opening;
    // The flag is set by hand, without opening a file, to get past the check for a loaded track
    // and reach the one for tunnels.
    opening.state.trackLoaded = true;  // a track without segments has no tunnels
    opening.dialog->show();
    // Nothing to build: the notice comes before any file is asked for.
    opening.ClickMake();
    // No file name was queued for this test, as the dialog must not come that far.
    QVERIFY(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Save).empty());
    const auto messages = opening.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t(1));
    QCOMPARE(messages[0].text, std::string("Track does not have any tunnels!"));
    QCOMPARE(messages[0].title, std::string("Notice!"));
    QVERIFY(messages[0].icon == DialogLayer::MessageIcon::Information);
    QCOMPARE(messages[0].owner, static_cast<QWidget*>(opening.dialog.get()));
    QVERIFY(!opening.dialog->isVisible());
    QVERIFY(opening.dialogs.AllAnswersUsed());
}

// Walks the focus chain from the first control expected and notes the expected names in the order
// met. Widgets between them, such as labels and frames, are passed over.
void TestTunnelSettings::tabOrderFollowsTheTabIndexes() {
    Opening opening;
    const QStringList expected = {"removeFlagsBox", "dimColoursBox", "makeButton",       "cancelButton",  "placeInTrackBox",
                                  "dimBar",  "colourSwatch",    "detailList",      "transparencyBar",    "doubleSidedBox",
                                  "previewButton",    "smoothWallsBox", "smoothAngleBox", "textureButton", "noTextureButton",
                                  "scaleUBox",     "scaleVBox"};
    // Every control of the walls' frame takes the focus only when enabled.
    opening.Control<QCheckBox>("smoothWallsBox")->setChecked(true);
    QTemporaryDir folder;
    const QString picture = folder.filePath("wall.png");
    // It must be a real picture, since a file that cannot be read as one is refused and the
    // controls would stay disabled. What it shows does not matter.
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    opening.dialogs.AnswerOpen(picture.toStdString());
    opening.Control<QPushButton>("textureButton")->click();
    QStringList order;
    QWidget* widget = opening.Control<QWidget>("removeFlagsBox");
    // The chain is a ring without an end. The limit of 200 steps stops the walk if an expected
    // control is missing from it, and the comparison below then shows which.
    for (int guard = 0; guard < 200 && order.size() < expected.size(); ++guard) {
        if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, expected);
    // The chain also holds widgets that Tab skips, so a right order alone does not prove that a
    // control can be reached.
    for (const QString& name : expected) {
        QVERIFY2(opening.Control<QWidget>(name.toLatin1().constData())->focusPolicy() & Qt::TabFocus,
                 qPrintable(name));
    }
}

// The notes are set apart by drawing their text in the palette's Dark colour instead of the usual
// text colour. Comparing two entries of the same palette keeps the check independent of the theme.
void TestTunnelSettings::notesAreShadowed() {
    Opening opening;
    for (const char* name : {"backUpNote", "doubleSidedWarning", "textureName"}) {
        const QPalette palette = opening.Control<QLabel>(name)->palette();
        QCOMPARE(palette.color(QPalette::WindowText), palette.color(QPalette::Dark));
    }
    QVERIFY(opening.Control<QLabel>("backUpNote")->wordWrap());
}

void TestTunnelSettings::centredOnItsOwner() {
    // An owner whose centre leaves room for the whole dialog on the test's
    // 800 x 600 screen (the dialog is kept on the screen).
    Opening opening;
    // 20 + 760 / 2 and 40 + 520 / 2 put the centre at about (400, 300), the middle of that screen.
    opening.owner.setGeometry(20, 40, 760, 520);
    // The owner is shown before the dialog, so that it has its place on the screen when the dialog
    // looks for its own.
    opening.owner.show();
    opening.dialog->show();
    const QPoint offset = opening.dialog->geometry().center() - opening.owner.geometry().center();
    // The centres are whole pixels, so an odd or even size can move each by one. The distance is
    // the sum of both axes: (1, 1) passes and (2, 1) does not.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

void TestTunnelSettings::dimBarFollowsItsCheckBox() {
    Opening opening;
    auto* dim = opening.Control<QCheckBox>("dimColoursBox");
    auto* bar = opening.Control<QScrollBar>("dimBar");
    auto* label = opening.Control<QLabel>("dimLabel");
    QVERIFY(bar->isEnabled() && label->isEnabled());
    // A click rather than setChecked, so that the box changes as it does for the user.
    dim->click();
    QVERIFY(!bar->isEnabled() && !label->isEnabled());
    // The percentage is kept for when dimming is on again.
    bar->setValue(70);
    dim->click();
    QVERIFY(bar->isEnabled() && label->isEnabled());
    QCOMPARE(label->text(), QString("70%"));
}

void TestTunnelSettings::swatchIsReachedByKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opens");
    QTest::newRow("space") << int(Qt::Key_Space) << true;
    QTest::newRow("enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true;
    // The counter-example: a key with no meaning for the swatch must leave the picker closed and
    // the colour grey.
    QTest::newRow("a letter") << int(Qt::Key_A) << false;
}

void TestTunnelSettings::swatchIsReachedByKeyboard() {
    QFETCH(int, key);
    QFETCH(bool, opens);
    Opening opening;
    opening.dialog->show();
    // Moving the focus with Tab needs a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(opening.dialog.get()));
    auto* swatch = opening.Control<QAbstractButton>("colourSwatch");
    QVERIFY(swatch->focusPolicy() & Qt::TabFocus);
    // From the dim bar, Tab goes to the swatch.
    opening.Control<QScrollBar>("dimBar")->setFocus();
    // Sent to whichever widget has the focus, as the keyboard does. The bar passes Tab on and the
    // dialog moves the focus to the next control in its order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(swatch));
    // An answer is queued only where the picker is expected to open.
    if (opens) opening.dialogs.AnswerColour(Rgb(0, 128, 255));
    QTest::keyClick(swatch, Qt::Key(key));
    QCOMPARE(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Colour).size(), std::size_t(opens ? 1 : 0));
    QCOMPARE(opening.dialog->TunnelColour(), opens ? Rgb(0, 128, 255) : Rgb(192, 192, 192));
    QVERIFY(opening.dialog->isVisible());  // Enter on the swatch is not "Make"
    QVERIFY(opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Save).empty());
}

// Without a traced track there is nothing to preview; pressing the button
// anyway opens nothing.
void TestTunnelSettings::previewNeedsATracedTrack() {
    Opening opening;
    auto* button = opening.Control<QPushButton>("previewButton");
    QVERIFY(!button->isEnabled());
    // The button is disabled, so the tool tip is the place where the user can learn why.
    QVERIFY(!button->toolTip().isEmpty());
    // Called directly, because a disabled button would swallow a click and leave the check inside
    // OpenPreview untried.
    opening.dialog->OpenPreview();
    QVERIFY(opening.dialog->Preview() == nullptr);
}

void TestTunnelSettings::newControlsLeaveTheOriginalLayoutAlone() {
    // The original frames one above the other, the buttons below them, and
    // the walls' frame wholly right of them.
    Opening opening;
    opening.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(opening.dialog.get()));
    // A widget's own position is relative to its parent, and these have different parents. Mapping
    // the corners to the dialog puts all the rectangles into the same coordinates.
    const auto at = [&](const char* name) {
        QWidget* widget = opening.Control<QWidget>(name);
        return QRect(widget->mapTo(opening.dialog.get(), QPoint(0, 0)), widget->size());
    };
    const QRect settings = at("tunnelSettingsGroup"), modifications = at("modificationsGroup"), walls = at("wallsPanel");
    // bottom() and right() name the last row and column inside a rectangle, so two frames that
    // touch without overlapping still pass: one ending in row 99 and the next starting in row 100.
    QVERIFY(settings.bottom() < modifications.top());
    QVERIFY(modifications.bottom() < at("makeButton").top());
    QVERIFY(at("makeButton").right() < at("cancelButton").left());
    // The wider of the two original frames decides, so the walls' frame may not reach over either
    // of them.
    QVERIFY(std::max(settings.right(), modifications.right()) < walls.left());
    QVERIFY(at("trackLine").right() < at("makeButton").left());
}

// The angle is enabled only while smoothing is on, but it has its value from the start and keeps
// it when smoothing is switched off.
void TestTunnelSettings::angleFollowsItsCheckBox() {
    Opening opening;
    auto* smooth = opening.Control<QCheckBox>("smoothWallsBox");
    auto* angle = opening.Control<QSpinBox>("smoothAngleBox");
    QVERIFY(!smooth->isChecked());
    QVERIFY(!angle->isEnabled());
    QCOMPARE(angle->value(), 30);
    QCOMPARE(angle->minimum(), 1);
    QCOMPARE(angle->maximum(), 180);
    smooth->click();
    QVERIFY(angle->isEnabled());
    // The spin box holds values to its range, so 200 becomes 180.
    angle->setValue(200);
    QCOMPARE(angle->value(), 180);
    smooth->click();
    QVERIFY(!angle->isEnabled());
    QCOMPARE(angle->value(), 180);  // kept for when smoothing is on again
}

void TestTunnelSettings::wallsAndTextureReachTheSettings() {
    QTemporaryDir folder;
    const std::string picture = folder.filePath("bricks.png").toStdString();
    QVERIFY(QImage(16, 8, QImage::Format_RGB32).save(QString::fromStdString(picture)));

    Opening opening;
    // Off, the settings are those of a build without the options.
    const TunnelSettings plain = opening.dialog->SettingsFromControls("x.3ds");
    // Compared with a default object instead of written numbers, so the test still holds if the
    // default scales change.
    const TunnelSettings defaults;
    QVERIFY(!plain.smoothWalls);
    QCOMPARE(plain.texturePath, std::string());
    QCOMPARE(plain.innerTexturePath, std::string());
    QCOMPARE(plain.textureScaleU, defaults.textureScaleU);
    QCOMPARE(plain.textureScaleV, defaults.textureScaleV);
    QVERIFY(!plain.overwriteTexture);

    opening.Control<QCheckBox>("smoothWallsBox")->setChecked(true);
    opening.Control<QSpinBox>("smoothAngleBox")->setValue(45);
    opening.dialogs.AnswerOpen(picture);
    // The texture is chosen through its button, the way that also reads the picture and enables
    // the scales. The answer has to be queued first.
    opening.Control<QPushButton>("textureButton")->click();
    opening.Control<QDoubleSpinBox>("scaleUBox")->setValue(2.5);
    opening.Control<QDoubleSpinBox>("scaleVBox")->setValue(4.0);
    const TunnelSettings settings = opening.Make();
    QVERIFY(settings.smoothWalls);
    // 45, 2.5 and 4 are exact in binary, so the comparisons need no allowance for rounding.
    QCOMPARE(settings.smoothAngleDegrees, 45.0);
    QCOMPARE(settings.texturePath, picture);
    QCOMPARE(settings.innerTexturePath, std::string());  // the inner wall takes the same picture
    QCOMPARE(settings.textureScaleU, 2.5);
    QCOMPARE(settings.textureScaleV, 4.0);
    // A different file beside the .3ds is replaced only on the user's yes.
    QVERIFY(!settings.overwriteTexture);
}

void TestTunnelSettings::textureDialogArgumentsAndAnswers() {
    QTemporaryDir folder;
    const std::string first = folder.filePath("bricks.png").toStdString();
    const std::string second = folder.filePath("rock.bmp").toStdString();
    const std::string broken = folder.filePath("broken.png").toStdString();
    QVERIFY(QImage(16, 8, QImage::Format_RGB32).save(QString::fromStdString(first)));
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(second)));
    QFile junk(QString::fromStdString(broken));
    // The name ends in .png but the content is plain text, so the refusal below must come from
    // reading the file and not from its ending.
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("no picture") > 0);
    junk.close();

    Opening opening("/opt/ostravel");
    auto* swatch = opening.Control<QLabel>("textureSwatch");
    auto* none = opening.Control<QPushButton>("noTextureButton");
    auto* scaleU = opening.Control<QDoubleSpinBox>("scaleUBox");
    QVERIFY(!none->isEnabled() && !scaleU->isEnabled());
    // Presses the texture button with a file name, or with a cancelled dialog when the answer is
    // empty. It returns a copy of the newest call, the last in the list, because the calls of the
    // whole test add up.
    const auto pick = [&](const std::optional<std::string>& answer) {
        if (answer)
            opening.dialogs.AnswerOpen(*answer);
        else
            opening.dialogs.CancelOpen();
        opening.Control<QPushButton>("textureButton")->click();
        return opening.dialogs.CallsOf(ScriptedDialogLayer::Kind::Open).back();
    };

    const ScriptedDialogLayer::Call call = pick(first);
    QCOMPARE(call.fileName, std::string());
    QVERIFY(call.fileMustExist);
    // Two entries, each a description and a pattern divided by bars. The index 1 below counts from
    // 1 and so chooses the pictures.
    QCOMPARE(call.filter, std::string("Pictures (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|All Files (*.*)|*.*"));
    QCOMPARE(call.filterIndex, 1);
    // With no texture yet the dialog starts in the textures folder of the program; after a choice
    // it starts beside the chosen picture.
    QCOMPARE(call.initialDir, std::string("/opt/ostravel/textures"));
    QCOMPARE(call.title, std::string("Choose a Texture Picture..."));
    QCOMPARE(call.owner, static_cast<QWidget*>(opening.dialog.get()));
    QCOMPARE(opening.dialog->TexturePath(), first);
    QVERIFY(!swatch->pixmap().isNull());
    QCOMPARE(opening.Control<QLabel>("textureName")->text(), QString("bricks.png"));
    QVERIFY(none->isEnabled() && scaleU->isEnabled());

    // The next choice starts with the picture chosen, in its folder.
    const ScriptedDialogLayer::Call again = pick(std::nullopt);
    QCOMPARE(again.fileName, first);
    QCOMPARE(QString::fromStdString(again.initialDir), folder.path());
    QCOMPARE(opening.dialog->TexturePath(), first);  // cancelled: the texture stays

    // A file that is no picture is refused, saying why; the texture stays.
    pick(broken);
    // The refused file must not even clear the old choice: the path is still the first picture.
    QCOMPARE(opening.dialog->TexturePath(), first);
    const auto messages = opening.dialogs.Messages();
    QCOMPARE(messages.size(), std::size_t(1));
    QCOMPARE(messages[0].text,
             std::string("\u201cbroken.png\u201d cannot be a texture: it is no PNG, JPEG or BMP picture that can be read."));
    QCOMPARE(messages[0].title, std::string("Error!"));
    QVERIFY(messages[0].icon == DialogLayer::MessageIcon::Exclamation);
    QVERIFY(messages[0].detail.find("broken.png") != std::string::npos);

    // A good picture after a refused one replaces the texture directly, with no need to remove the
    // old one first.
    pick(second);
    QCOMPARE(opening.dialog->TexturePath(), second);
    // Removing the texture undoes all that choosing did: the path, the picture in the swatch and
    // the enabled controls. The settings then carry an empty path, the same as in a dialog where
    // none was chosen.
    none->click();
    QCOMPARE(opening.dialog->TexturePath(), std::string());
    QVERIFY(swatch->pixmap().isNull());
    QCOMPARE(swatch->text(), QString("None"));
    QVERIFY(!none->isEnabled() && !scaleU->isEnabled());
    QCOMPARE(opening.dialog->SettingsFromControls("x.3ds").texturePath, std::string());
    QVERIFY(opening.dialogs.AllAnswersUsed());
}

void TestTunnelSettings::makeAsksBeforeReplacingADifferentTexture_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: replaced") << true;
    QTest::newRow("no: left as it is") << false;
}

void TestTunnelSettings::makeAsksBeforeReplacingADifferentTexture() {
    QFETCH(bool, yes);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("pictures") && QDir(folder.path()).mkpath("objects"));
    const QString track = folder.filePath("twin-tunnels.kvtrack");
    QVERIFY(QFile::copy(QString(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack", track));
    const QString picked = folder.filePath("pictures/bricks.png");
    // The same file name as the picture chosen, but in the folder where the mesh will go. The
    // build wants to copy the texture there, and this file is in the way.
    const QString beside = folder.filePath("objects/bricks.png");
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picked));
    QImage other(4, 4, QImage::Format_RGB32);
    // White and 4 x 4 instead of 8 x 8, so the two files differ. Were they the same, nothing would
    // need replacing and the question would have no reason.
    other.fill(Qt::white);
    QVERIFY(other.save(beside));
    // A file that cannot be opened gives empty bytes, so a missing file shows up as a failed
    // comparison.
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray besideBefore = bytes(beside);

    AppState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    // This test needs a build that really runs, so a shape and a sample track with tunnels are
    // loaded. The track is a copy in the temporary folder, and the sample itself is left out of
    // it.
    QVERIFY(OpenTrackForBuild(state, track.toStdString()).ok);
    ScriptedDialogLayer dialogs;
    QWidget owner;
    TunnelSettingsDialog dialog(state, dialogs, folder.path().toStdString(), &owner);
    dialogs.AnswerOpen(picked.toStdString());
    dialog.findChild<QPushButton*>("textureButton")->click();
    // Both answers are queued before the click, because "Make" goes through the file dialog and
    // the question without returning in between.
    dialogs.AnswerYesNo(yes);
    const std::string mesh = folder.filePath("objects/tunnel.3ds").toStdString();
    dialogs.AnswerSave(mesh);
    dialog.findChild<QPushButton*>("makeButton")->click();

    const auto questions = dialogs.CallsOf(ScriptedDialogLayer::Kind::YesNo);
    QCOMPARE(questions.size(), std::size_t(1));
    QVERIFY2(questions[0].text.find("bricks.png") != std::string::npos, questions[0].text.c_str());
    QCOMPARE(questions[0].owner, static_cast<QWidget*>(&dialog));
    QVERIFY(dialog.LastBuildReport());
    if (yes) {
        QVERIFY(dialog.LastBuildReport()->outcome == BuildOutcome::Built);
        // The texture is copied byte for byte, not read and saved again as a picture.
        QCOMPARE(bytes(beside), bytes(picked));
        QVERIFY(QFileInfo::exists(QString::fromStdString(mesh)));
        // The message after the build names the texture it copied.
        const auto messages = dialogs.Messages();
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(messages[0].text).contains("Texture: " + beside + ", copied beside it from " + picked),
                 messages[0].text.c_str());
    } else {
        // Refused before the first write; the dialog stays open to try again.
        QVERIFY(dialog.LastBuildReport()->outcome == BuildOutcome::Refused);
        QCOMPARE(bytes(beside), besideBefore);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(mesh)));
        // 0 is the result a dialog has before it is closed, so it has not been accepted.
        QCOMPARE(dialog.result(), 0);
        const auto messages = dialogs.Messages();
        QCOMPARE(messages.size(), std::size_t(1));
        // The refusal is shown as a warning that names the file in the way, so the user can tell
        // why no mesh was written.
        QVERIFY(messages[0].icon == DialogLayer::MessageIcon::Exclamation);
        QVERIFY2(messages[0].text.find("bricks.png") != std::string::npos, messages[0].text.c_str());
    }
    // In both rows the texture, the file name and the question have each been asked for, with no
    // answer left over.
    QVERIFY(dialogs.AllAnswersUsed());
}

// Supplies main with a QApplication, which the widgets need. The .moc file is included at the end
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTunnelSettings)
#include "test_tunnel_settings.moc"
