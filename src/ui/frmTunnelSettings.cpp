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

    Frame5 = Place(new QGroupBox(QStringLiteral("Tunnel Settings"), this), "Frame5", 60, 60, 6495, 1755);
    Frame1 = Place(new QGroupBox(QStringLiteral("Tunnel Color"), Frame5), "Frame1", 120, 240, 1695, 1035);
    lblTColor = Place(new QLabel(Frame1), "lblTColor", 120, 240, 1455, 675);
    lblTColor->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblTColor->setLineWidth(1);
    lblTColor->setAutoFillBackground(true);
    lblTColor->installEventFilter(this);
    SetTunnelColour(kDefaultTunnelColour);

    Frame4 = Place(new QGroupBox(QStringLiteral("Tunnel Curvature Detail"), Frame5), "Frame4", 1860, 240, 2115,
                   1035);
    cmbDetail = Place(new QComboBox(Frame4), "cmbDetail", 120, 300, 1875, 315);
    cmbDetail->setEditable(false);
    for (const char* item : {"Extreme", "High", "Normal", "Low", "Poor"}) cmbDetail->addItem(item, 0);

    Frame3 = Place(new QGroupBox(QStringLiteral("Tunnel Transparency"), Frame5), "Frame3", 4020, 240, 2355, 1035);
    hsTrans = Place(PercentBar(Frame3, 0), "hsTrans", 120, 240, 2115, 255);
    lblTrans = Place(new QLabel(Percent(0), Frame3), "lblTrans", 120, 660, 2115, 195);
    lblTrans->setAlignment(Qt::AlignCenter);

    chkDoubleSided = Place(new QCheckBox(QStringLiteral("Double-Sided Faces"), Frame5), "chkDoubleSided", 120, 1440,
                           1815, 195);
    Label2 = Place(new QLabel(QStringLiteral("It's an option, but it's not recommended!"), Frame5), "Label2", 2220,
                   1440, 4155, 195);
    ShadowText(Label2);

    Frame2 = Place(new QGroupBox(QStringLiteral("Track Modifications"), this), "Frame2", 60, 1920, 6495, 1635);
    chkRemTunnels = Place(new QCheckBox(QStringLiteral("Remove Tunnel Flags"), Frame2), "chkRemTunnels", 120, 300,
                          2475, 195);
    chkRemTunnels->setChecked(true);
    chkDimColors = Place(new QCheckBox(QStringLiteral("Dim Tunneled Segment Colors"), Frame2), "chkDimColors", 120,
                         600, 2475, 195);
    chkDimColors->setChecked(true);
    hsDimPercent = Place(PercentBar(Frame2, kDefaultDimPercent), "hsDimPercent", 420, 840, 2115, 255);
    lblDimPercent = Place(new QLabel(Percent(kDefaultDimPercent), Frame2), "lblDimPercent", 2520, 840, 555, 255);
    lblDimPercent->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDimPercent->setLineWidth(1);
    lblDimPercent->setAlignment(Qt::AlignCenter);
    chkPlaceIt = Place(new QCheckBox(QStringLiteral("Place the Object in My Track for Me"), Frame2), "chkPlaceIt",
                       120, 1320, 2955, 195);
    chkPlaceIt->setChecked(true);
    Label1 = Place(new QLabel(QStringLiteral("Note: Any track modification will require that the track be "
                                             "re-saved.  It is highly recommended that you have a back-up copy of "
                                             "the track file."),
                              Frame2),
                   "Label1", 3300, 240, 3075, 915);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ShadowText(Label1);

    btnStart = Place(new QPushButton(QStringLiteral("Make"), this), "btnStart", 4200, 3660, 1095, 315);
    btnCancel = Place(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel", 5400, 3660, 1095, 315);
    // Enter presses the focused button only.
    btnStart->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    // Keyboard order: the controls that take the focus, by their tab index.
    const std::vector<std::pair<int, QWidget*>> tabIndexes = {
        {1, chkRemTunnels}, {2, chkDimColors}, {3, btnStart},        {4, btnCancel},     {5, chkPlaceIt},
        {7, hsDimPercent},  {13, cmbDetail},   {15, hsTrans},         {17, chkDoubleSided},
    };
    for (std::size_t i = 1; i < tabIndexes.size(); ++i) setTabOrder(tabIndexes[i - 1].second, tabIndexes[i].second);

    hsTrans->installEventFilter(this);
    hsDimPercent->installEventFilter(this);
    connect(hsTrans, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsTrans_Change);
    connect(hsTrans, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsTrans_Scroll);
    connect(hsDimPercent, &QScrollBar::valueChanged, this, &frmTunnelSettings::hsDimPercent_Change);
    connect(hsDimPercent, &QScrollBar::sliderMoved, this, &frmTunnelSettings::hsDimPercent_Scroll);
    connect(btnStart, &QPushButton::clicked, this, &frmTunnelSettings::btnStart_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmTunnelSettings::btnCancel_Click);

    FitFont();
    Form_Load();
}

// The controls' boxes were laid out for a small dialog font. When the system
// font's text does not fit them, the font is made smaller (the boxes stay).
void frmTunnelSettings::FitFont() {
    const std::vector<QWidget*> singleLines = {chkDoubleSided, Label2,    chkRemTunnels, chkDimColors,
                                               chkPlaceIt,     lblTrans,  lblDimPercent};
    const std::vector<QGroupBox*> frames = {Frame5, Frame1, Frame4, Frame3, Frame2};
    const int lowestBox = Pixels(195);
    const auto fits = [&] {
        if (fontMetrics().height() > lowestBox) return false;
        for (QWidget* widget : singleLines) {
            if (widget->sizeHint().width() > widget->width()) return false;
        }
        for (QPushButton* button : {btnStart, btnCancel}) {
            if (button->fontMetrics().horizontalAdvance(button->text()) + 8 > button->width()) return false;
        }
        for (QGroupBox* frame : frames) {
            if (frame->fontMetrics().horizontalAdvance(frame->title()) + 16 > frame->width()) return false;
        }
        return Label1->heightForWidth(Label1->width()) <= Label1->height();
    };
    QFont fitted = font();
    for (int pixels = QFontInfo(fitted).pixelSize(); pixels >= 7 && !fits(); --pixels) {
        fitted.setPixelSize(pixels - 1);
        setFont(fitted);
    }
}

void frmTunnelSettings::Form_Load() { cmbDetail->setCurrentIndex(kDefaultDetailPosition); }

std::int32_t frmTunnelSettings::TunnelColour() const {
    return QColorToColour(lblTColor->palette().color(QPalette::Window));
}

void frmTunnelSettings::SetTunnelColour(std::int32_t colour) {
    QPalette palette = lblTColor->palette();
    palette.setColor(QPalette::Window, ColourToQColor(colour));
    lblTColor->setPalette(palette);
}

std::string frmTunnelSettings::ObjectsFolder() const { return ProgramFolderPlus(programFolder_, "objects"); }

TunnelSettings frmTunnelSettings::SettingsFromControls(const std::string& outputPath) const {
    return MakeTunnelSettings(TunnelColour(), cmbDetail->currentIndex(), hsTrans->value(), hsDimPercent->value(),
                              chkDimColors->isChecked(), chkRemTunnels->isChecked(), chkPlaceIt->isChecked(),
                              chkDoubleSided->isChecked(), outputPath);
}

void frmTunnelSettings::btnStart_Click() {
    std::string outputPath;
    if (!dialogs_.ShowSaveFileDialog(outputPath, true, kSaveFilter, 1, ObjectsFolder(), kSaveTitle, kSaveExtension,
                                     this)) {
        return;  // cancelled: the dialog stays open as it was
    }
    lastSettings_ = SettingsFromControls(outputPath);
    DialogBuildFeedback feedback(dialogs_, this);
    lastReport_ = BuildTunnel(state_, *lastSettings_, feedback);
    accept();  // closes whatever the build did
}

void frmTunnelSettings::btnCancel_Click() { reject(); }

void frmTunnelSettings::lblTColor_Click() {
    std::int32_t colour = TunnelColour();
    if (dialogs_.ShowColorDialog(colour, true, true, false, this)) SetTunnelColour(colour);
}

void frmTunnelSettings::hsTrans_Change(int value) { lblTrans->setText(Percent(value)); }

// While the thumb is dragged the label follows its position.
void frmTunnelSettings::hsTrans_Scroll(int position) { hsTrans_Change(position); }

void frmTunnelSettings::hsDimPercent_Change(int value) { lblDimPercent->setText(Percent(value)); }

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
    if ((watched == hsTrans || watched == hsDimPercent) && event->type() == QEvent::KeyPress) {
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
    if (watched == lblTColor && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && lblTColor->rect().contains(mouse->position().toPoint())) {
            lblTColor_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace ostravel
