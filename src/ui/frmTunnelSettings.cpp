/*
 * Runs the dialog that turns the loaded track's tunnelled segments into a 3DS object. The
 * constructor builds the controls at fixed positions, reads the tunnel flags from the track model
 * and puts back the choices of the last run. From then on the controls themselves hold the
 * options: SettingsFromControls reads them into one settings value, which serves both the
 * background preview and the real build. Flags toggled in the preview window come back into
 * tunnelFlags_, which the track line, the next preview and the build all use. btnStart_Click asks
 * for a file name, saves the choices, builds under the track's lock and reports the outcome in one
 * message, closing the dialog or leaving it open for another try.
 */
#include "ui/frmTunnelSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "preview/PreviewScene.h"
#include "render/PreviewTextures.h"
#include "tunnel/LockedBuild.h"
#include "tunnel/TunnelSelection.h"
#include "ui/Colours.h"
#include "ui/DialogBuildFeedback.h"
#include "ui/OtherFormats.h"
#include "ui/PreviewRebuilder.h"
#include "ui/ProgramFolder.h"
#include "ui/Twips.h"
#include "ui/frmPreview.h"

namespace ostravel {

namespace {

constexpr int Pixels(int twips) { return TwipsToPixels(twips); }

// Places a control at a position given in twips within its container.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    // Returns the widget with its own type, so that creating, naming and placing a control fit in
    // one expression and the result can go straight into a typed member. The position counts from
    // the parent the widget was created with, not from the dialog.
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
    return widget;
}

QScrollBar* PercentBar(QWidget* parent, int value) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    // The range has to be set before the value: a new scroll bar ends at 99, so a starting value
    // of 100 would be cut to 99.
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(5);
    bar->setValue(value);
    bar->setFocusPolicy(Qt::StrongFocus);  // reachable with Tab, moved with the keys
    return bar;
}

QString Percent(int value) { return QString::number(value) + QLatin1Char('%'); }

// Text in the system's dark 3-D shadow colour.
void ShadowText(QLabel* label) {
    // The colour is taken from the label's palette at this moment and written to the role that
    // QLabel draws its text with. It is a copy, so a later change of the Dark colour does not
    // reach the text by itself.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Dark));
    label->setPalette(palette);
}

// Shows the progress of a build as DialogBuildFeedback does, but holds its
// notices and errors back, so that the dialog can say them in one message
// together with what the build left written.
class HeldMessagesFeedback final : public BuildFeedback {
public:
    HeldMessagesFeedback(DialogLayer& dialogs, QWidget* owner) : progress_(dialogs, owner) {}

    void ShowNotice(const std::string& text, const std::string& title) override { Hold(text, title, false); }
    void ShowError(const std::string& text, const std::string& title) override { Hold(text, title, true); }
    // A question cannot wait for the end: it is asked at once.
    bool AskYesNo(const std::string& text, const std::string& title) override {
        // The answer goes back to the build, which is waiting for it, so this goes through the
        // progress object instead of Hold.
        return progress_.AskYesNo(text, title);
    }
    void Stage(const std::string& stage) override { progress_.Stage(stage); }
    void Progress(const std::string& stage, std::int64_t done, std::int64_t total) override {
        progress_.Progress(stage, done, total);
    }

    void Finish() { progress_.Finish(); }
    bool Held() const { return !text_.empty(); }
    const std::string& Text() const { return text_; }
    const std::string& Title() const { return title_; }
    // One held error is enough for the exclamation icon, even when notices came before or after
    // it.
    DialogLayer::MessageIcon Icon() const {
        return error_ ? DialogLayer::MessageIcon::Exclamation : DialogLayer::MessageIcon::Information;
    }

private:
    // Messages are joined with a line break, the last title wins and the error mark sticks. A
    // notice "A" titled "N" followed by an error "B" titled "E" leaves the text "A" and "B" on two
    // lines, the title "E" and the exclamation icon.
    void Hold(const std::string& text, const std::string& title, bool error) {
        if (!text_.empty()) text_ += "\n";
        text_ += text;
        title_ = title;
        error_ = error_ || error;
    }

    DialogBuildFeedback progress_;
    std::string text_;
    std::string title_;
    bool error_ = false;
};

std::string FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The English locale is fixed here so that numbers match the English text around them whatever the
// system's language is: 12345 becomes "12,345".
std::string Grouped(std::int64_t number) { return QLocale(QLocale::English).toString(number).toStdString(); }

// Only a count of exactly 1 takes the singular: 0 gives "0 runs", 1 gives "1 run" and 1250 gives
// "1,250 runs".
std::string Counted(std::int64_t count, const char* one, const char* many) {
    return Grouped(count) + " " + (count == 1 ? one : many);
}

constexpr const char* kTextureTitle = "Choose a Texture Picture...";
// Pairs of a shown name and its patterns, all separated by "|"; the patterns within a pair are
// separated by ";".
constexpr const char* kTextureFilter =
    "Pictures (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|All Files (*.*)|*.*";
constexpr const char* kTextureExtension = "png";
constexpr const char* kBadTextureText = "Error - Invalid Texture Picture!";

// The dialog's width: the original client area and, right of it, the frame
// of the walls' smoothing and texture (twips).
constexpr int kWallsFrameLeft = 6615;
constexpr int kWallsFrameWidth = 2835;
// 6615 + 2835 + 60 = 9510 twips. The 6615 is itself the left margin of 60, the 6495 of the two
// wide frames and a gap of 60, so a change to those frames' width has to be carried into
// kWallsFrameLeft as well.
constexpr int kDialogWidth = kWallsFrameLeft + kWallsFrameWidth + 60;

QDoubleSpinBox* MetresBox(QWidget* parent, double value) {
    auto* box = new QDoubleSpinBox(parent);
    // Range and decimals come before the value, because a new box ends at 99.99 and would cut a
    // larger one. The lower end of 0.05 keeps a scale above zero, so a picture cannot be asked to
    // cover no wall at all.
    box->setRange(0.05, 1000.0);
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setSuffix(QStringLiteral(" m"));
    box->setValue(value);
    box->setAccelerated(true);
    return box;
}

constexpr const char* kSaveTitle = "Save Tunnel as 3DS Object...";
constexpr const char* kSaveExtension = "3ds";

}  // namespace

frmTunnelSettings::frmTunnelSettings(AppState& state, DialogLayer& dialogs, const std::string& programFolder,
                                     QWidget* owner, QSettings* settings)
    : QDialog(owner), state_(state), dialogs_(dialogs), programFolder_(programFolder), settings_(settings) {
    setObjectName(QStringLiteral("frmTunnelSettings"));
    setWindowTitle(QStringLiteral("3DS Tunnel Settings..."));
    // A fixed tool window: a close button only, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // There are no layouts: each control has a fixed place, so a dialog that could be resized
    // would gain nothing but empty space or hidden controls.
    setFixedSize(Pixels(kDialogWidth), Pixels(4035));
    setSizeGripEnabled(false);

    tunnelSettingsFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Settings"), this), "Frame5", 60, 60, 6495, 1755);
    colourFrame_ =
        Place(new QGroupBox(QStringLiteral("Tunnel Color"), tunnelSettingsFrame_), "Frame1", 120, 240, 1695, 1035);
    // A plain label stands in for a colour button. It has no click signal and takes no focus by
    // default, which is why it gets a focus policy here and its keys, focus changes and mouse
    // releases are handled in eventFilter.
    colourSwatch_ = Place(new QLabel(colourFrame_), "lblTColor", 120, 240, 1455, 675);
    colourSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    colourSwatch_->setLineWidth(1);
    colourSwatch_->setAutoFillBackground(true);
    colourSwatch_->setFocusPolicy(Qt::StrongFocus);  // Space or Enter opens the colour dialog
    colourSwatch_->setToolTip(QStringLiteral("Choose the tunnel's colour (Space)"));
    colourSwatch_->installEventFilter(this);
    SetTunnelColour(kDefaultTunnelColour);

    detailFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Curvature Detail"), tunnelSettingsFrame_), "Frame4", 1860,
                         240, 2115, 1035);
    detailList_ = Place(new QComboBox(detailFrame_), "cmbDetail", 120, 300, 1875, 315);
    detailList_->setEditable(false);
    // The position in this list is what the dialog hands to MakeTunnelSettings and saves between
    // runs, so reordering kDetailLevels changes what a saved choice means.
    for (const DetailLevel& level : kDetailLevels) detailList_->addItem(level.listName, 0);

    transparencyFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Transparency"), tunnelSettingsFrame_), "Frame3",
                               4020, 240, 2355, 1035);
    // The bar and its label are given the same starting number by hand, because the label is
    // otherwise written when the bar's value changes, and nothing has changed yet. The same holds
    // for the dimming bar and its label below.
    transparencyBar_ = Place(PercentBar(transparencyFrame_, 0), "hsTrans", 120, 240, 2115, 255);
    transparencyLabel_ = Place(new QLabel(Percent(0), transparencyFrame_), "lblTrans", 120, 660, 2115, 195);
    transparencyLabel_->setAlignment(Qt::AlignCenter);

    doubleSidedBox_ = Place(new QCheckBox(QStringLiteral("Double-Sided Faces"), tunnelSettingsFrame_), "chkDoubleSided",
                            120, 1440, 1815, 195);
    doubleSidedWarning_ =
        Place(new QLabel(QStringLiteral("It's an option, but it's not recommended!"), tunnelSettingsFrame_), "Label2",
              2220, 1440, 4155, 195);
    ShadowText(doubleSidedWarning_);

    modificationsFrame_ =
        Place(new QGroupBox(QStringLiteral("Track Modifications"), this), "Frame2", 60, 1920, 6495, 1635);
    removeFlagsBox_ = Place(new QCheckBox(QStringLiteral("Remove Tunnel Flags"), modificationsFrame_), "chkRemTunnels",
                            120, 300, 2475, 195);
    // These ticks are defaults for a first run; ApplyChoices replaces them when saved choices
    // exist.
    removeFlagsBox_->setChecked(true);
    dimColoursBox_ = Place(new QCheckBox(QStringLiteral("Dim Tunneled Segment Colors"), modificationsFrame_),
                           "chkDimColors", 120, 600, 2475, 195);
    dimColoursBox_->setChecked(true);
    dimBar_ = Place(PercentBar(modificationsFrame_, kDefaultDimPercent), "hsDimPercent", 420, 840, 2115, 255);
    dimLabel_ =
        Place(new QLabel(Percent(kDefaultDimPercent), modificationsFrame_), "lblDimPercent", 2520, 840, 555, 255);
    dimLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    dimLabel_->setLineWidth(1);
    dimLabel_->setAlignment(Qt::AlignCenter);
    placeInTrackBox_ = Place(new QCheckBox(QStringLiteral("Place the Object in My Track for Me"), modificationsFrame_),
                             "chkPlaceIt", 120, 1320, 2955, 195);
    placeInTrackBox_->setChecked(true);
    backUpNote_ = Place(new QLabel(QStringLiteral("Note: Any track modification will require that the track be "
                                                  "re-saved.  It is highly recommended that you have a back-up copy of "
                                                  "the track file."),
                                   modificationsFrame_),
                        "Label1", 3300, 240, 3075, 915);
    backUpNote_->setWordWrap(true);
    backUpNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ShadowText(backUpNote_);

    // The track's line, left of the buttons.
    trackLine_ = Place(new QLabel(this), "lblTrack", 60, 3660, 4080, 315);
    trackLine_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // "Preview..." in the free corner under the note, above "Cancel", so
    // that every other control keeps its place.
    previewButton_ = Place(new QPushButton(QStringLiteral("Preview..."), this), "btnPreview", 5400, 3120, 1095, 315);
    // The button is a child of the dialog, though it lies over the modifications frame. It is
    // created after that frame and therefore stacks above it; created earlier it would be covered.
    previewButton_->setAutoDefault(false);
    // Decided once, from the state the dialog was opened with. A preview needs the traced path of
    // the track, so a track that is loaded but could not be traced leaves the button grey, and the
    // tooltip says why.
    previewButton_->setEnabled(state_.trackLoaded && state_.trackTraced);
    previewButton_->setToolTip(previewButton_->isEnabled()
                                   ? QStringLiteral("Look at the tunnel on its track before it is made")
                                   : QStringLiteral("There is no traced track to preview"));

    // The walls' smoothing and texture, in a frame of their own right of
    // the others, from the top of the first to the bottom of the second.
    const TunnelSettings defaults;
    wallsFrame_ = Place(new QGroupBox(QStringLiteral("Walls and Texture"), this), "Frame6", kWallsFrameLeft, 60,
                        kWallsFrameWidth, 3495);
    smoothWallsBox_ =
        Place(new QCheckBox(QStringLiteral("Smooth Walls"), wallsFrame_), "chkSmoothWalls", 120, 300, 2595, 195);
    smoothWallsBox_->setToolTip(QStringLiteral("Shade the walls round where the cross-section bends gently"));
    smoothAngleLabel_ = Place(new QLabel(QStringLiteral("Up to:"), wallsFrame_), "lblSmoothAngle", 420, 600, 1080, 285);
    smoothAngleBox_ = Place(new QSpinBox(wallsFrame_), "spnSmoothAngle", 1560, 585, 1155, 315);
    // From 1 to 180 degrees in whole steps. Saved angles are rounded to fit this box, and a value
    // outside the range is pulled to its nearer end.
    smoothAngleBox_->setRange(1, 180);
    smoothAngleBox_->setSuffix(QStringLiteral("\u00B0"));
    smoothAngleBox_->setValue(static_cast<int>(defaults.smoothAngleDegrees));
    smoothAngleBox_->setToolTip(QStringLiteral("Corners of the cross-section sharper than this stay sharp"));
    smoothAngleLabel_->setBuddy(smoothAngleBox_);

    textureSwatch_ = Place(new QLabel(wallsFrame_), "lblTexture", 120, 1080, 960, 960);
    textureSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    textureSwatch_->setLineWidth(1);
    textureSwatch_->setAlignment(Qt::AlignCenter);
    textureButton_ =
        Place(new QPushButton(QStringLiteral("Texture..."), wallsFrame_), "btnTexture", 1200, 1080, 1515, 315);
    textureButton_->setToolTip(QStringLiteral("Choose a picture (PNG, JPEG or BMP) for the walls"));
    noTextureButton_ =
        Place(new QPushButton(QStringLiteral("None"), wallsFrame_), "btnNoTexture", 1200, 1440, 1515, 315);
    noTextureButton_->setToolTip(QStringLiteral("Walls in the tunnel colour, without a picture"));
    textureName_ = Place(new QLabel(wallsFrame_), "lblTextureName", 1200, 1800, 1515, 240);
    textureName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ShadowText(textureName_);
    scaleULabel_ = Place(new QLabel(QStringLiteral("Around (U):"), wallsFrame_), "lblScaleU", 120, 2280, 1380, 285);
    scaleUBox_ = Place(MetresBox(wallsFrame_, defaults.textureScaleU), "spnScaleU", 1560, 2265, 1155, 315);
    scaleUBox_->setToolTip(QStringLiteral("Metres of wall, around the cross-section, that the picture covers once"));
    scaleULabel_->setBuddy(scaleUBox_);
    scaleVLabel_ = Place(new QLabel(QStringLiteral("Along (V):"), wallsFrame_), "lblScaleV", 120, 2700, 1380, 285);
    scaleVBox_ = Place(MetresBox(wallsFrame_, defaults.textureScaleV), "spnScaleV", 1560, 2685, 1155, 315);
    scaleVBox_->setToolTip(QStringLiteral("Metres of track that the picture covers once"));
    scaleVLabel_->setBuddy(scaleVBox_);
    for (QPushButton* button : {textureButton_, noTextureButton_}) button->setAutoDefault(false);
    // Starts without a picture. The call has to come after the swatch, the name, the "None" button
    // and both scales exist, since it sets the text or the enabled state of each of them.
    SetTexture(std::string(), QImage());

    makeButton_ = Place(new QPushButton(QStringLiteral("Make"), this), "btnStart", 4200, 3660, 1095, 315);
    cancelButton_ = Place(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel", 5400, 3660, 1095, 315);
    // Enter presses the focused button only.
    makeButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    // Keyboard order: the controls that take the focus, by their tab index.
    const std::vector<std::pair<int, QWidget*>> tabIndexes = {
        {1, removeFlagsBox_}, {2, dimColoursBox_},  {3, makeButton_},       {4, cancelButton_},
        {5, placeInTrackBox_}, {7, dimBar_},        {11, colourSwatch_},    {13, detailList_},
        {15, transparencyBar_}, {17, doubleSidedBox_}, {19, previewButton_},
        {20, smoothWallsBox_},  {21, smoothAngleBox_}, {22, textureButton_}, {23, noTextureButton_},
        {24, scaleUBox_},       {25, scaleVBox_},
    };
    // The numbers in the list are not used here: the chain follows the order of the entries, each
    // control being linked to the one before it. A new control has to be inserted at its place in
    // the list; giving it a number alone does not move it.
    for (std::size_t i = 1; i < tabIndexes.size(); ++i) setTabOrder(tabIndexes[i - 1].second, tabIndexes[i].second);

    // The two bars share the key handling in eventFilter, which sees a key before the bar does.
    transparencyBar_->installEventFilter(this);
    dimBar_->installEventFilter(this);
    // Two signals feed one label: valueChanged covers keys, clicks and values set by code, while
    // sliderMoved covers the thumb being dragged.
    connect(transparencyBar_, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsTrans_Change);
    connect(transparencyBar_, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsTrans_Scroll);
    connect(dimBar_, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsDimPercent_Change);
    connect(dimBar_, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsDimPercent_Scroll);
    connect(makeButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnStart_Click);
    connect(cancelButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnCancel_Click);
    connect(previewButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnPreview_Click);
    connect(textureButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnTexture_Click);
    connect(noTextureButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnNoTexture_Click);
    // What the mesh looks like: an open preview follows.
    connect(detailList_, &QComboBox::currentIndexChanged, this, &frmTunnelSettings::RebuildPreview);
    // The colour and the texture are missing from this group because their handlers call
    // RebuildPreview themselves. The dimming and track options are left out, as they concern the
    // track and not the mesh. The values that some of these signals carry are dropped, because the
    // slot reads the controls afresh.
    connect(transparencyBar_, &QScrollBar::valueChanged, this, &frmTunnelSettings::RebuildPreview);
    connect(doubleSidedBox_, &QCheckBox::toggled, this, &frmTunnelSettings::RebuildPreview);
    connect(smoothWallsBox_, &QCheckBox::toggled, this, &frmTunnelSettings::RebuildPreview);
    connect(smoothAngleBox_, &QSpinBox::valueChanged, this, &frmTunnelSettings::RebuildPreview);
    connect(scaleUBox_, &QDoubleSpinBox::valueChanged, this, &frmTunnelSettings::RebuildPreview);
    connect(scaleVBox_, &QDoubleSpinBox::valueChanged, this, &frmTunnelSettings::RebuildPreview);
    // The angle means nothing without smoothing.
    smoothAngleLabel_->setEnabled(false);
    smoothAngleBox_->setEnabled(false);
    connect(smoothWallsBox_, &QCheckBox::toggled, this, [this](bool smooth) {
        smoothAngleLabel_->setEnabled(smooth);
        smoothAngleBox_->setEnabled(smooth);
    });
    // Without dimming the percentage means nothing.
    connect(dimColoursBox_, &QCheckBox::toggled, this, [this](bool dim) {
        dimBar_->setEnabled(dim);
        dimLabel_->setEnabled(dim);
    });

    // flagsAsRead_ stays as the track had it, and tunnelFlags_ follows the user's changes in the
    // preview. Comparing the two tells btnStart_Click whether the user chose other segments than
    // the track marks.
    flagsAsRead_ = TunnelFlagsOf(state_.trackModel);
    tunnelFlags_ = flagsAsRead_;
    // The scene arrives later, from the background, so the window is tested when the scene is
    // there and not when it was requested.
    rebuilder_ = new PreviewRebuilder(this);
    connect(rebuilder_, &PreviewRebuilder::sceneReady, this, [this](std::shared_ptr<const PreviewScene> scene) {
        if (previewWindow_) previewWindow_->SetScene(std::move(scene));
    });

    // The order of these calls matters. FitFont comes first, since the texture name and the track
    // line are shortened to the width of the final font. Form_Load then selects the default
    // detail, and the saved choices follow so that they win over it. RebuildPreview, set off by
    // these changes, returns at once because no preview window exists yet.
    FitFont();
    Form_Load();
    if (const std::optional<TunnelDialogChoices> last = settings_.TunnelChoices()) ApplyChoices(*last);
    ShowTrackLine();
}

std::string frmTunnelSettings::TrackLine(const AppState& state) {
    return TrackLine(state, TunnelFlagsOf(state.trackModel));
}

// The flags are passed in so that the line can count the user's selection instead of the one in
// the track; the other overload takes them from the model. A traced track "loop" with 12 tunnelled
// segments in two stretches gives "loop: 12 tunnelled segments in 2 runs". An untraceable track
// gets its note only when there is something to build.
std::string frmTunnelSettings::TrackLine(const AppState& state, const SegmentSelection& tunnelFlags) {
    if (!state.trackLoaded) return "No track is loaded.";
    std::string line = FileNameOf(state.currentTrackPath) + ": ";
    const TunnelRuns counts = CountTunnelledSegments(state.trackModel, tunnelFlags);
    if (counts.segments == 0) return line + "no tunnelled segments";
    line += Counted(counts.segments, "tunnelled segment", "tunnelled segments") + " in " +
            Counted(counts.runs, "run", "runs");
    if (!state.trackTraced) line += " (the track cannot be traced)";
    return line;
}

void frmTunnelSettings::ShowTrackLine() {
    const QString line = QString::fromStdString(TrackLine(state_, tunnelFlags_));
    // Shortened in the middle, so that the start of the file name and the counts at the end both
    // stay readable; the tooltip gives the full path. Needs the label's final font and width.
    trackLine_->setText(trackLine_->fontMetrics().elidedText(line, Qt::ElideMiddle, trackLine_->width()));
    trackLine_->setToolTip(state_.trackLoaded ? QString::fromStdString(state_.currentTrackPath) : QString());
}

std::string frmTunnelSettings::BuiltMessage(const BuildReport& report) {
    std::string text = "The tunnel was built.\n\n3DS object: " + report.meshPath + "\n" +
                       Counted(report.objects, "object", "objects") + ", " +
                       Counted(report.faces, "face", "faces");
    // The size is read from the disk after the build, and it is left out when the file is not
    // found there, so the message never shows a size of 0 bytes for a missing file.
    const QFileInfo mesh(QString::fromStdString(report.meshPath));
    if (mesh.exists()) text += ", " + Counted(mesh.size(), "byte", "bytes");
    text += "\n\nTrack: " + report.trackPath;
    if (!report.backupPath.empty()) text += "\nThe track as it was: " + report.backupPath;
    return text;
}

// The reverse of Choices: an option added to one has to be added to the other, or it is lost
// between runs. Values are set through the controls, so their signals bring the labels and the
// enabled states along.
void frmTunnelSettings::ApplyChoices(const TunnelDialogChoices& choices) {
    SetTunnelColour(choices.colour);
    // The saved position may come from a list of another length, so it is kept between the first
    // and the last entry. An index out of range would leave the combo box with nothing selected.
    detailList_->setCurrentIndex(std::clamp(choices.detailListPosition, 0, kDetailLevelCount - 1));
    // The bar limits what it is given: a saved 150 becomes 100 and a saved -5 becomes 0. The spin
    // boxes below do the same with their own ranges.
    transparencyBar_->setValue(choices.transparency);
    dimBar_->setValue(choices.dimPercent);
    removeFlagsBox_->setChecked(choices.removeTunnelFlags);
    dimColoursBox_->setChecked(choices.dimColours);
    placeInTrackBox_->setChecked(choices.placeInTrack);
    doubleSidedBox_->setChecked(choices.doubleSided);
    smoothWallsBox_->setChecked(choices.smoothWalls);
    // Rounded to the nearest whole degree, not cut off: 29.6 becomes 30.
    smoothAngleBox_->setValue(static_cast<int>(std::lround(choices.smoothAngleDegrees)));
    scaleUBox_->setValue(choices.textureScaleU);
    scaleVBox_->setValue(choices.textureScaleV);
    // A picture that is gone or no longer readable is not offered again.
    const QImage picture = LoadPreviewTexture(choices.texturePath);
    // Path and picture are dropped together. If the path stayed without its picture, the dialog
    // would show "No texture" and still hand the path to the build.
    SetTexture(picture.isNull() ? std::string() : choices.texturePath, picture);
}

// Reads what the user sees, so it can be called at any time after the constructor. The output path
// and the tunnel flags are not part of the choices: they belong to one track and one build.
TunnelDialogChoices frmTunnelSettings::Choices() const {
    TunnelDialogChoices choices;
    choices.colour = TunnelColour();
    choices.detailListPosition = detailList_->currentIndex();
    choices.transparency = transparencyBar_->value();
    choices.dimPercent = dimBar_->value();
    choices.removeTunnelFlags = removeFlagsBox_->isChecked();
    choices.dimColours = dimColoursBox_->isChecked();
    choices.placeInTrack = placeInTrackBox_->isChecked();
    choices.doubleSided = doubleSidedBox_->isChecked();
    choices.smoothWalls = smoothWallsBox_->isChecked();
    choices.smoothAngleDegrees = smoothAngleBox_->value();
    choices.texturePath = texturePath_;
    choices.textureScaleU = scaleUBox_->value();
    choices.textureScaleV = scaleVBox_->value();
    return choices;
}

// The controls' boxes were laid out for a small dialog font. When the system
// font's text does not fit them, the font is made smaller (the boxes stay).
void frmTunnelSettings::FitFont() {
    const std::vector<QWidget*> singleLines = {doubleSidedBox_,  doubleSidedWarning_, removeFlagsBox_,
                                               dimColoursBox_,   placeInTrackBox_,    transparencyLabel_,
                                               dimLabel_,        smoothWallsBox_,     smoothAngleLabel_,
                                               scaleULabel_,     scaleVLabel_};
    const std::vector<QGroupBox*> frames = {tunnelSettingsFrame_, colourFrame_,        detailFrame_,
                                            transparencyFrame_,   modificationsFrame_, wallsFrame_};
    const int lowestBox = Pixels(195);
    // Tests the font the dialog has at the moment, which the child controls inherit. Single lines
    // must fit their width, buttons keep 8 pixels and frame titles 16 pixels spare for their
    // borders, and the wrapped note must fit its height at its fixed width. One control that does
    // not fit is enough to fail. A new control with text has to be added to these lists to be
    // looked at.
    const auto fits = [&] {
        if (fontMetrics().height() > lowestBox) return false;
        for (QWidget* widget : singleLines) {
            if (widget->sizeHint().width() > widget->width()) return false;
        }
        for (QPushButton* button : {makeButton_, cancelButton_, previewButton_, textureButton_, noTextureButton_}) {
            if (button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width()) return false;
        }
        for (QGroupBox* frame : frames) {
            if (frame->fontMetrics().horizontalAdvance(frame->title()) + 16 > frame->width()) return false;
        }
        return backUpNote_->heightForWidth(backUpNote_->width()) <= backUpNote_->height();
    };
    QFont fitted = font();
    // Goes down one pixel at a time and measures again after each step. A font of 12 pixels is
    // tried at 12, then 11, then 10, until the text fits. The last size it can set is 6, and that
    // one is kept even if something still does not fit, so the loop ends in any case. A font that
    // fits at the start is left untouched.
    for (int pixels = QFontInfo(fitted).pixelSize(); pixels >= 7 && !fits(); --pixels) {
        fitted.setPixelSize(pixels - 1);
        setFont(fitted);
    }
}

void frmTunnelSettings::Form_Load() { detailList_->setCurrentIndex(kDefaultDetailPosition); }

std::int32_t frmTunnelSettings::TunnelColour() const {
    // The swatch's background is where the chosen colour is kept; there is no second copy to hold
    // in step. Anything that replaces the swatch's palette has to preserve its Window colour.
    return QColorToColour(colourSwatch_->palette().color(QPalette::Window));
}

void frmTunnelSettings::SetTunnelColour(std::int32_t colour) {
    // Starts from the swatch's present palette so that its other colours, such as the focus
    // border's, are kept.
    QPalette palette = colourSwatch_->palette();
    palette.setColor(QPalette::Window, ColourToQColor(colour));
    colourSwatch_->setPalette(palette);
}

// The swatch has no focus frame of its own: with the focus its border is
// drawn in the highlight colour, twice as wide.
void frmTunnelSettings::ShowFocusOnSwatch(bool focused) {
    if (focused) {
        colourSwatch_->setFrameStyle(QFrame::Box | QFrame::Plain);
        colourSwatch_->setLineWidth(2);
        // A plain box is drawn in the WindowText colour, so that role is what carries the
        // highlight. The Window role is left alone because it holds the tunnel's colour.
        QPalette palette = colourSwatch_->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
        colourSwatch_->setPalette(palette);
    } else {
        colourSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        colourSwatch_->setLineWidth(1);
    }
}

std::string frmTunnelSettings::ObjectsFolder() const { return ProgramFolderPlus(programFolder_, "objects"); }

TunnelSettings frmTunnelSettings::SettingsFromControls(const std::string& outputPath) const {
    // The preview and the build both get their settings here, which keeps the picture and the
    // result alike. The output path is the one thing that does not come from a control; callers
    // without a file pass an empty string.
    TunnelSettings settings =
        MakeTunnelSettings(TunnelColour(), detailList_->currentIndex(), transparencyBar_->value(), dimBar_->value(),
                           dimColoursBox_->isChecked(), removeFlagsBox_->isChecked(), placeInTrackBox_->isChecked(),
                           doubleSidedBox_->isChecked(), outputPath);
    settings.smoothWalls = smoothWallsBox_->isChecked();
    settings.smoothAngleDegrees = smoothAngleBox_->value();
    settings.texturePath = texturePath_;  // on the inner wall as well
    settings.textureScaleU = scaleUBox_->value();
    settings.textureScaleV = scaleVBox_->value();
    // A different file of the same name beside the .3ds is replaced only
    // when the user says yes to the build's question.
    settings.overwriteTexture = false;
    return settings;
}

void frmTunnelSettings::btnTexture_Click() {
    // Works on a copy, so that neither a cancelled dialog nor an unreadable picture touches
    // texturePath_. The dialog opens with the current picture's path, and the fallback folder is
    // that picture's own, or "textures" in the program folder when there is none.
    std::string path = texturePath_;
    const std::string fallback =
        texturePath_.empty() ? ProgramFolderPlus(programFolder_, "textures")
                             : QFileInfo(QString::fromStdString(texturePath_)).absolutePath().toStdString();
    if (!dialogs_.ShowOpenFileDialog(path, true, true, kTextureFilter, 1,
                                     settings_.Folder(UserSettings::Dialog::Texture, fallback), kTextureTitle,
                                     kTextureExtension, this)) {
        return;  // cancelled: the texture stays as it was
    }
    // The picture is loaded before anything is stored: the folder is remembered and the texture
    // replaced only once it is known to be readable.
    const QImage picture = LoadPreviewTexture(path);
    if (picture.isNull()) {
        QImageReader reader(QString::fromStdString(path));
        const std::string why = reader.canRead() ? reader.errorString().toStdString()
                                                 : "it is no PNG, JPEG or BMP picture that can be read";
        dialogs_.ShowMessage(kBadTextureText, kErrorTitle, DialogLayer::MessageIcon::Exclamation, this,
                             FileNameOf(path) + ": " + why);
        return;  // the texture stays as it was
    }
    settings_.RememberFolderOf(UserSettings::Dialog::Texture, path);
    SetTexture(path, picture);
    RebuildPreview();
}

void frmTunnelSettings::btnNoTexture_Click() {
    // Without a texture there is nothing to take away, and a rebuild would produce the same
    // preview again.
    if (texturePath_.empty()) return;
    SetTexture(std::string(), QImage());
    RebuildPreview();
}

// Shows the picture in the swatch and its name below the buttons; the
// scales and "None" mean something only with a picture.
void frmTunnelSettings::SetTexture(const std::string& path, const QImage& picture) {
    // The path is stored even if the picture is null, so the two have to match: callers pass
    // either a path with its loaded picture or an empty path with an empty image.
    texturePath_ = path;
    const bool chosen = !path.empty() && !picture.isNull();
    if (chosen) {
        // Scaled to the space inside the sunken border, with the proportions kept. In a space of
        // 60 by 60 pixels a picture of 200 by 100 is shown as 60 by 30, centred by the label's
        // alignment.
        const QSize inside = textureSwatch_->contentsRect().size();
        textureSwatch_->setPixmap(
            QPixmap::fromImage(picture.scaled(inside, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        const QString name = QString::fromStdString(FileNameOf(path));
        textureName_->setText(textureName_->fontMetrics().elidedText(name, Qt::ElideMiddle, textureName_->width()));
        textureSwatch_->setToolTip(QString::fromStdString(path));
        textureName_->setToolTip(QString::fromStdString(path));
    } else {
        // A label shows either a picture or a text. The picture is removed first and the word put
        // in its place.
        textureSwatch_->setPixmap(QPixmap());
        textureSwatch_->setText(QStringLiteral("None"));
        textureName_->setText(QStringLiteral("No texture"));
        textureSwatch_->setToolTip(QString());
        textureName_->setToolTip(QString());
    }
    textureSwatch_->setEnabled(chosen);
    noTextureButton_->setEnabled(chosen);
    for (QWidget* scale : std::initializer_list<QWidget*>{scaleULabel_, scaleUBox_, scaleVLabel_, scaleVBox_})
        scale->setEnabled(chosen);
}

void frmTunnelSettings::btnStart_Click() {
    // Both checks save the user from choosing a file for a build that cannot succeed. They use
    // tunnelFlags_, so a track whose tunnels were all switched off in the preview counts as having
    // none. With no track loaded they are skipped, and NotLoaded is dealt with among the outcomes
    // below.
    if (state_.trackLoaded) {
        // What the track holds is known already: nothing to ask a file for.
        if (CountTunnelledSegments(state_.trackModel, tunnelFlags_).segments == 0) {
            dialogs_.ShowMessage(kNoTunnelsText, kNoticeTitle, DialogLayer::MessageIcon::Information, this);
            accept();
            return;
        }
        if (!state_.trackTraced) {
            // The build stops at once and says why; nothing is changed.
            DialogBuildFeedback feedback(dialogs_, this);
            // This uses the plain feedback, which shows messages as they come: nothing is written
            // here, so there is nothing to add to them. The output path can be empty for the same
            // reason.
            lastReport_ = BuildTunnel(state_, SettingsFromControls(std::string()), feedback);
            accept();
            return;
        }
    }

    std::string outputPath;
    if (!dialogs_.ShowSaveFileDialog(outputPath, true, kMeshSaveFilter, 1,
                                     settings_.Folder(UserSettings::Dialog::Object, ObjectsFolder()), kSaveTitle,
                                     kSaveExtension, this)) {
        return;  // cancelled: the dialog stays open as it was
    }
    // Folder and choices are saved before the build starts, so they are kept even when the build
    // fails or the track is busy.
    settings_.RememberFolderOf(UserSettings::Dialog::Object, outputPath);
    settings_.SetTunnelChoices(Choices());
    lastSettings_ = SettingsFromControls(outputPath);
    // A file type with another format beside the .3ds: that file is checked
    // with the build's own and written from the track as it was built.
    const std::optional<SceneFormat> otherFormat = OtherFormatOfFilter(dialogs_.ChosenFilterIndex());
    // Without another format the path stays empty and is not used: each later use is guarded by
    // otherFormat.
    const std::string otherPath = otherFormat ? OtherFormatPath(outputPath, *otherFormat) : std::string();
    if (otherFormat) {
        const TexturePaths textures = {lastSettings_->texturePath, lastSettings_->innerTexturePath};
        // Has to be set before the build starts, because the build checks these files together
        // with its own. The list covers what the other format writes, its textures included, and
        // not just the scene file.
        lastSettings_->otherOutputPaths = FilesOfSceneFile(otherPath, *otherFormat, textures);
    }
    // Filled inside the build's callback and used after it, when the other format is written. It
    // stays empty when the .3ds is the only file wanted.
    TrackModel built;

    // The build runs under the track's lock, from the track as it is now on
    // disk with the flags of this build; a build that fails leaves the track
    // as it was read, for the next try.
    const bool chosen = tunnelFlags_ != flagsAsRead_;
    HeldMessagesFeedback feedback(dialogs_, this);
    // The callback is given the model the build works on. The user's flags are applied first and
    // the copy is taken afterwards, so the other format gets the same tunnels as the .3ds. When
    // the flags are unchanged they are not applied, and the flags that the model itself carries
    // decide.
    lastReport_ = BuildTunnelLocked(state_, *lastSettings_, feedback, kDesktopLockWait,
                                    [this, chosen, &otherFormat, &built](TrackModel& model) {
                                        if (chosen) ApplyTunnelSelection(model, tunnelFlags_);
                                        if (otherFormat) built = model;
                                    });
    // The progress display is finished before any result box is shown, whatever the outcome was.
    feedback.Finish();
    const BuildReport& report = *lastReport_;

    // The outcomes fall into three groups: built, failed in a way that another try may cure, and
    // nothing to build. The first and the last close the dialog, the middle one keeps it open.
    // There is no default case, so a compiler can warn when a new outcome is not sorted into a
    // group.
    switch (report.outcome) {
        case BuildOutcome::Built: {
            std::string text = BuiltMessage(report);
            // The other format is written after the build has succeeded. If this fails, the tunnel
            // still counts as built: the message keeps the good news, takes the error title and
            // icon, and the dialog closes as it does after a full success.
            if (otherFormat) {
                const std::string title = OtherFormatTitle(*otherFormat);
                if (Status written = WriteOtherFormat(otherPath, *otherFormat, state_, built, *lastSettings_); !written) {
                    // The .3ds and the track are written; one box says so and why the other file is not.
                    text += "\n\nThe " + title + " file could not be written: " + otherPath;
                    dialogs_.ShowMessage(text, kErrorTitle, DialogLayer::MessageIcon::Exclamation, this, written.reason);
                    accept();
                    return;
                }
                text += "\n\n" + title + ": " + otherPath;
            }
            dialogs_.ShowMessage(text, kNoticeTitle, DialogLayer::MessageIcon::Information, this);
            accept();
            return;
        }
        case BuildOutcome::MeshWriteFailed:
        case BuildOutcome::TrackWriteFailed:
        case BuildOutcome::Refused:
        case BuildOutcome::TrackBusy: {
            std::string text = feedback.Text();
            // A mesh path in the report means that the object did reach the disk before the build
            // stopped, for example when writing the track failed afterwards. The user is told,
            // since that file stays behind.
            if (!report.meshPath.empty()) text += "\n\nThe 3DS object was written: " + report.meshPath;
            dialogs_.ShowMessage(text, feedback.Title(), feedback.Icon(), this);
            return;  // open again with the user's choices
        }
        case BuildOutcome::NotLoaded:
        case BuildOutcome::NoTunnels:
        case BuildOutcome::NothingToSweep:
        case BuildOutcome::Untraceable:
            // Nothing held means there is nothing to say, and an empty box is avoided.
            if (feedback.Held()) dialogs_.ShowMessage(feedback.Text(), feedback.Title(), feedback.Icon(), this);
            accept();
            return;
    }
}

void frmTunnelSettings::btnCancel_Click() { reject(); }

void frmTunnelSettings::lblTColor_Click() {
    // The variable goes in as the colour to start from and comes back as the one chosen. The
    // swatch and the preview change only after the user confirms.
    std::int32_t colour = TunnelColour();
    if (dialogs_.ShowColorDialog(colour, true, true, false, this)) {
        SetTunnelColour(colour);
        RebuildPreview();
    }
}

void frmTunnelSettings::btnPreview_Click() {
    // The same condition that enables the button, checked again because the slot can also be
    // called directly.
    if (!state_.trackLoaded || !state_.trackTraced) return;
    if (previewWindow_) {
        previewWindow_->show();
        previewWindow_->raise();
        previewWindow_->activateWindow();
        RebuildPreview();  // what changed while it was closed
        return;
    }
    // A window of the dialog's own: usable while the modal dialog is open,
    // and gone with it.
    previewWindow_ = new frmPreview(this);
    previewWindow_->setWindowTitle(QStringLiteral("Tunnel Preview - ") +
                                   QString::fromStdString(FileNameOf(state_.currentTrackPath)));
    // The window gets the original flags as well as the present ones, since its reset has to know
    // what to go back to. Both are set before the signals are connected, so filling the window
    // does not count as a change by the user.
    previewWindow_->SetTunnelFlagsAsRead(flagsAsRead_);
    previewWindow_->SetTunnelFlags(tunnelFlags_);
    connect(previewWindow_, &frmPreview::segmentToggled, this, &frmTunnelSettings::PreviewFlagsChanged);
    connect(previewWindow_, &frmPreview::tunnelFlagsReset, this, &frmTunnelSettings::PreviewFlagsChanged);
    // Shape and paths are copied once and then shared by each preview request, which is enough
    // because the dialog does not change them. The flags do change, so the model is copied anew
    // for each request instead.
    previewShape_ = std::make_shared<const TunnelShape>(state_.tunnelShape);
    previewPaths_ = std::make_shared<const std::vector<SegmentPath>>(state_.segmentPaths);
    // Place, show, then rebuild: placing first avoids a visible jump, and RebuildPreview does
    // nothing for a window that is not yet visible.
    PlacePreviewBeside();
    previewWindow_->show();
    RebuildPreview();
}

void frmTunnelSettings::PreviewFlagsChanged() {
    tunnelFlags_ = previewWindow_->TunnelFlags();
    // Kept at the length of the flags as read, so that the comparison in btnStart_Click finds real
    // changes and not a mere difference in length.
    tunnelFlags_.resize(flagsAsRead_.size());
    ShowTrackLine();
    RebuildPreview();
}

// The preview of the controls and flags as they stand, built in the
// background; the window keeps its picture until the new one is ready.
void frmTunnelSettings::RebuildPreview() {
    // A hidden preview is not kept up to date, which saves work while the user changes the
    // controls; btnPreview_Click asks for a rebuild when it shows the window again.
    if (!previewWindow_ || !previewWindow_->isVisible()) return;
    // The flags are applied to a copy, so trying out tunnels in the preview leaves the track in
    // state_ as it is. The copy is handed over to the background work, which can use it while the
    // dialog goes on.
    auto model = std::make_shared<TrackModel>(state_.trackModel);
    ApplyTunnelSelection(*model, tunnelFlags_);
    rebuilder_->Request({previewShape_, previewPaths_, std::move(model), SettingsFromControls(std::string())});
}

// The preview goes beside the dialog, on the side of the screen with the
// most room, as large as that room allows up to its own size.
void frmTunnelSettings::PlacePreviewBeside() {
    const QRect dialog = frameGeometry();
    const QScreen* shown = screen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    // The preview has not been shown yet, so the size of its own border is not known; the dialog's
    // is used in its place.
    const QSize frame = frameGeometry().size() - geometry().size();  // the window manager's border, as the dialog's
    const QSize wanted = previewWindow_->size() + frame;
    constexpr int kGap = 8;
    const QRect sides[] = {
        QRect(QPoint(dialog.right() + 1 + kGap, available.top()), available.bottomRight()),  // right
        QRect(available.topLeft(), QPoint(dialog.left() - 1 - kGap, available.bottom())),   // left
        QRect(QPoint(available.left(), dialog.bottom() + 1 + kGap), available.bottomRight()),  // below
        QRect(available.topLeft(), QPoint(available.right(), dialog.top() - 1 - kGap)),     // above
    };
    int bestSide = -1;
    // A default QSize is -1 by -1, whose product is 1, so a side needs an area of more than 1
    // pixel to be taken at all. With 900 by 700 wanted, a strip of 300 by 1000 on the right gives
    // 300 by 700 = 210000, and one of 1900 by 200 below gives 900 by 200 = 180000, so the right
    // wins. A tie goes to the side listed first.
    QSize best;
    for (int side = 0; side < 4; ++side) {
        // A side without room has a negative width or height. The smaller value is taken for each
        // direction, so the result is negative too and isValid turns it down.
        const QSize fits = wanted.boundedTo(sides[side].size());
        if (fits.isValid() && fits.width() * fits.height() > best.width() * best.height()) {
            bestSide = side;
            best = fits;
        }
    }
    if (bestSide < 0) return;  // no room beside it: where the system puts it
    // Level with the dialog beside it, centred on it above or below; kept
    // on the screen.
    const int level = std::clamp(dialog.top(), available.top(), available.bottom() + 1 - best.height());
    const int centred = std::clamp(dialog.center().x() - best.width() / 2, available.left(),
                                   available.right() + 1 - best.width());
    // In the same order as sides, because bestSide indexes both. The right edge of a QRect is its
    // last pixel, hence the + 1: a dialog ending at 799 puts the preview at 808, with pixels 800
    // to 807 left free.
    const QPoint at[] = {
        {dialog.right() + 1 + kGap, level},
        {dialog.left() - kGap - best.width(), level},
        {centred, dialog.bottom() + 1 + kGap},
        {centred, dialog.top() - kGap - best.height()},
    };
    // The size set here is without the border while the position is that of the border's corner,
    // so the border is taken off the one and not the other.
    previewWindow_->resize(best - frame);
    previewWindow_->move(at[bestSide]);
}

void frmTunnelSettings::done(int result) {
    // Accepting, rejecting and closing a QDialog all pass through here, so the preview goes away
    // with the dialog whichever way it ends.
    if (previewWindow_) previewWindow_->close();
    QDialog::done(result);
}

void frmTunnelSettings::hsTrans_Change(int value) { transparencyLabel_->setText(Percent(value)); }

// While the thumb is dragged the label follows its position.
void frmTunnelSettings::hsTrans_Scroll(int position) { hsTrans_Change(position); }

void frmTunnelSettings::hsDimPercent_Change(int value) { dimLabel_->setText(Percent(value)); }

void frmTunnelSettings::hsDimPercent_Scroll(int position) { hsDimPercent_Change(position); }

void frmTunnelSettings::showEvent(QShowEvent* event) {
    // The base class may place the dialog itself, so the centring has to follow it to have the
    // last word.
    QDialog::showEvent(event);
    CentreOnOwner();
}

// Centres the dialog on its owner's window, kept on the owner's screen.
void frmTunnelSettings::CentreOnOwner() {
    // Without an owner there is nothing to centre on, and the system's placement stands.
    if (!parentWidget()) return;
    const QRect owner = parentWidget()->window()->frameGeometry();
    const QRect frame = frameGeometry();
    QPoint topLeft(owner.center().x() - frame.width() / 2, owner.center().y() - frame.height() / 2);
    if (const QScreen* screen = parentWidget()->window()->screen()) {
        const QRect available = screen->availableGeometry();
        // The largest left edge that still shows the whole dialog: on a screen from 0 to 1919 a
        // dialog 630 wide may start at 1290. If the dialog is larger than the screen, the limit
        // would fall below the lower one, which std::clamp does not allow; max raises it, and the
        // dialog then starts at the left edge. The next line does the same for the height.
        const int right = std::max(available.left(), available.right() + 1 - frame.width());
        const int bottom = std::max(available.top(), available.bottom() + 1 - frame.height());
        topLeft.setX(std::clamp(topLeft.x(), available.left(), right));
        topLeft.setY(std::clamp(topLeft.y(), available.top(), bottom));
    }
    move(topLeft);
}

bool frmTunnelSettings::eventFilter(QObject* watched, QEvent* event) {
    // Qt's horizontal scroll bars take some keys the other way round; these
    // move the thumb the way the keys point: left, up and page up towards 0.
    if ((watched == transparencyBar_ || watched == dimBar_) && event->type() == QEvent::KeyPress) {
        // Each handled key returns true, so the bar does not act on it a second time. The action
        // changes the value, and the usual signals update the label and the preview. From 50,
        // Right gives 51 and Page Down 55; from 98, Page Down stops at 100. Other keys, Tab among
        // them, go on their normal way.
        auto* bar = static_cast<QScrollBar*>(watched);
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
            case Qt::Key_Right:
            case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
            case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
            case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
            case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
            case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
            default: break;
        }
    }
    if (watched == colourSwatch_ && event->type() == QEvent::KeyPress) {
        // The key is used up here, so Enter on the swatch opens the colour dialog and is not
        // passed on to the dialog window.
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter: lblTColor_Click(); return true;
            default: break;
        }
    }
    if (watched == colourSwatch_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ShowFocusOnSwatch(event->type() == QEvent::FocusIn);
    if (watched == colourSwatch_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // As with a button, the click counts on release and only if the pointer is still over the
        // swatch, so the user can change their mind by dragging away before letting go.
        if (mouse->button() == Qt::LeftButton && colourSwatch_->rect().contains(mouse->position().toPoint())) {
            lblTColor_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ostravel
