#include "ui/frmTunnelSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

#include "tunnel/LockedBuild.h"
#include "ui/Colours.h"
#include "ui/DialogBuildFeedback.h"
#include "ui/ProgramFolder.h"
#include "ui/Twips.h"

namespace ostravel {

namespace {

constexpr int Pixels(int twips) { return TwipsToPixels(twips); }

// Places a control at a position given in twips within its container.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
    return widget;
}

QScrollBar* PercentBar(QWidget* parent, int value) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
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
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Dark));
    label->setPalette(palette);
}

constexpr const char* kSaveTitle = "Save Tunnel as 3DS Object...";
constexpr const char* kSaveFilter = "3DStudioMax Files (*.3ds)|*.3ds";
constexpr const char* kSaveExtension = "3ds";

}  // namespace

frmTunnelSettings::frmTunnelSettings(AppState& state, DialogLayer& dialogs, const std::string& programFolder,
                                     QWidget* owner)
    : QDialog(owner), state_(state), dialogs_(dialogs), programFolder_(programFolder) {
    setObjectName(QStringLiteral("frmTunnelSettings"));
    setWindowTitle(QStringLiteral("3DS Tunnel Settings..."));
    // A fixed tool window: a close button only, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Pixels(6615), Pixels(4035));
    setSizeGripEnabled(false);

    tunnelSettingsFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Settings"), this), "Frame5", 60, 60, 6495, 1755);
    colourFrame_ =
        Place(new QGroupBox(QStringLiteral("Tunnel Color"), tunnelSettingsFrame_), "Frame1", 120, 240, 1695, 1035);
    colourSwatch_ = Place(new QLabel(colourFrame_), "lblTColor", 120, 240, 1455, 675);
    colourSwatch_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    colourSwatch_->setLineWidth(1);
    colourSwatch_->setAutoFillBackground(true);
    colourSwatch_->installEventFilter(this);
    SetTunnelColour(kDefaultTunnelColour);

    detailFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Curvature Detail"), tunnelSettingsFrame_), "Frame4", 1860,
                         240, 2115, 1035);
    detailList_ = Place(new QComboBox(detailFrame_), "cmbDetail", 120, 300, 1875, 315);
    detailList_->setEditable(false);
    for (const DetailLevel& level : kDetailLevels) detailList_->addItem(level.listName, 0);

    transparencyFrame_ = Place(new QGroupBox(QStringLiteral("Tunnel Transparency"), tunnelSettingsFrame_), "Frame3",
                               4020, 240, 2355, 1035);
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

    makeButton_ = Place(new QPushButton(QStringLiteral("Make"), this), "btnStart", 4200, 3660, 1095, 315);
    cancelButton_ = Place(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel", 5400, 3660, 1095, 315);
    // Enter presses the focused button only.
    makeButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    // Keyboard order: the controls that take the focus, by their tab index.
    const std::vector<std::pair<int, QWidget*>> tabIndexes = {
        {1, removeFlagsBox_}, {2, dimColoursBox_}, {3, makeButton_},       {4, cancelButton_},    {5, placeInTrackBox_},
        {7, dimBar_},         {13, detailList_},   {15, transparencyBar_}, {17, doubleSidedBox_},
    };
    for (std::size_t i = 1; i < tabIndexes.size(); ++i) setTabOrder(tabIndexes[i - 1].second, tabIndexes[i].second);

    transparencyBar_->installEventFilter(this);
    dimBar_->installEventFilter(this);
    connect(transparencyBar_, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsTrans_Change);
    connect(transparencyBar_, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsTrans_Scroll);
    connect(dimBar_, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsDimPercent_Change);
    connect(dimBar_, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsDimPercent_Scroll);
    connect(makeButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnStart_Click);
    connect(cancelButton_, &QPushButton::clicked, this, &frmTunnelSettings::btnCancel_Click);

    FitFont();
    Form_Load();
}

// The controls' boxes were laid out for a small dialog font. When the system
// font's text does not fit them, the font is made smaller (the boxes stay).
void frmTunnelSettings::FitFont() {
    const std::vector<QWidget*> singleLines = {doubleSidedBox_,  doubleSidedWarning_, removeFlagsBox_, dimColoursBox_,
                                               placeInTrackBox_, transparencyLabel_,  dimLabel_};
    const std::vector<QGroupBox*> frames = {tunnelSettingsFrame_, colourFrame_, detailFrame_, transparencyFrame_,
                                            modificationsFrame_};
    const int lowestBox = Pixels(195);
    const auto fits = [&] {
        if (fontMetrics().height() > lowestBox) return false;
        for (QWidget* widget : singleLines) {
            if (widget->sizeHint().width() > widget->width()) return false;
        }
        for (QPushButton* button : {makeButton_, cancelButton_}) {
            if (button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width()) return false;
        }
        for (QGroupBox* frame : frames) {
            if (frame->fontMetrics().horizontalAdvance(frame->title()) + 16 > frame->width()) return false;
        }
        return backUpNote_->heightForWidth(backUpNote_->width()) <= backUpNote_->height();
    };
    QFont fitted = font();
    for (int pixels = QFontInfo(fitted).pixelSize(); pixels >= 7 && !fits(); --pixels) {
        fitted.setPixelSize(pixels - 1);
        setFont(fitted);
    }
}

void frmTunnelSettings::Form_Load() { detailList_->setCurrentIndex(kDefaultDetailPosition); }

std::int32_t frmTunnelSettings::TunnelColour() const {
    return QColorToColour(colourSwatch_->palette().color(QPalette::Window));
}

void frmTunnelSettings::SetTunnelColour(std::int32_t colour) {
    QPalette palette = colourSwatch_->palette();
    palette.setColor(QPalette::Window, ColourToQColor(colour));
    colourSwatch_->setPalette(palette);
}

std::string frmTunnelSettings::ObjectsFolder() const { return ProgramFolderPlus(programFolder_, "objects"); }

TunnelSettings frmTunnelSettings::SettingsFromControls(const std::string& outputPath) const {
    return MakeTunnelSettings(TunnelColour(), detailList_->currentIndex(), transparencyBar_->value(), dimBar_->value(),
                              dimColoursBox_->isChecked(), removeFlagsBox_->isChecked(), placeInTrackBox_->isChecked(),
                              doubleSidedBox_->isChecked(), outputPath);
}

void frmTunnelSettings::btnStart_Click() {
    std::string outputPath;
    if (!dialogs_.ShowSaveFileDialog(outputPath, true, kSaveFilter, 1, ObjectsFolder(), kSaveTitle, kSaveExtension,
                                     this)) {
        return;  // cancelled: the dialog stays open as it was
    }
    lastSettings_ = SettingsFromControls(outputPath);
    DialogBuildFeedback feedback(dialogs_, this);
    // Under the track's lock, from the track as it is now on disk.
    lastReport_ = BuildTunnelLocked(state_, *lastSettings_, feedback, kDesktopLockWait);
    accept();  // closes whatever the build did
}

void frmTunnelSettings::btnCancel_Click() { reject(); }

void frmTunnelSettings::lblTColor_Click() {
    std::int32_t colour = TunnelColour();
    if (dialogs_.ShowColorDialog(colour, true, true, false, this)) SetTunnelColour(colour);
}

void frmTunnelSettings::hsTrans_Change(int value) { transparencyLabel_->setText(Percent(value)); }

// While the thumb is dragged the label follows its position.
void frmTunnelSettings::hsTrans_Scroll(int position) { hsTrans_Change(position); }

void frmTunnelSettings::hsDimPercent_Change(int value) { dimLabel_->setText(Percent(value)); }

void frmTunnelSettings::hsDimPercent_Scroll(int position) { hsDimPercent_Change(position); }

void frmTunnelSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnOwner();
}

// Centres the dialog on its owner's window, kept on the owner's screen.
void frmTunnelSettings::CentreOnOwner() {
    if (!parentWidget()) return;
    const QRect owner = parentWidget()->window()->frameGeometry();
    const QRect frame = frameGeometry();
    QPoint topLeft(owner.center().x() - frame.width() / 2, owner.center().y() - frame.height() / 2);
    if (const QScreen* screen = parentWidget()->window()->screen()) {
        const QRect available = screen->availableGeometry();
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
    if (watched == colourSwatch_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && colourSwatch_->rect().contains(mouse->position().toPoint())) {
            lblTColor_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ostravel
