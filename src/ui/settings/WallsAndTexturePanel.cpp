// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/WallsAndTexturePanel.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <cmath>

#include "textures/PreviewTextures.h"
#include "tunnel/TunnelSettings.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/settings/ShadowText.h"
#include "ui/settings/UserSettings.h"
#include "ui_WallsAndTexturePanel.h"

namespace ostravel {

namespace {

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Range and decimals go before the value, because setValue clamps and rounds to those in force:
// with Qt's initial maximum of 99.99, a value of 150 would be cut down.
void SetUpMetresBox(QDoubleSpinBox* box, double value) {
    box->setRange(0.05, 1000.0);
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setSuffix(QStringLiteral(" m"));
    box->setValue(value);
    box->setAccelerated(true);
}

}  // namespace

// Fills the boxes from the defaults of TunnelSettings and starts with no texture. The signals are
// connected last, so none of this setup emits looksChanged.
WallsAndTexturePanel::WallsAndTexturePanel(DialogLayer& dialogs, UserSettings& settings, std::string texturesFolder,
                                           QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      settings_(settings),
      texturesFolder_(std::move(texturesFolder)),
      ui_(std::make_unique<Ui::WallsAndTexturePanel>()) {
    ui_->setupUi(this);
    const TunnelSettings defaults;
    ui_->smoothAngleBox->setValue(static_cast<int>(defaults.smoothAngleDegrees));
    SetUpMetresBox(ui_->scaleUBox, defaults.textureScaleU);
    SetUpMetresBox(ui_->scaleVBox, defaults.textureScaleV);
    ShadowText(ui_->textureName);
    FitSwatch();
    // Goes through SetTexture so that the swatch, the name and the enabled state of the scale
    // boxes agree from the start.
    SetTexture(std::string(), QImage());

    connect(ui_->textureButton, &QPushButton::clicked, this, &WallsAndTexturePanel::ChooseTexture);
    connect(ui_->noTextureButton, &QPushButton::clicked, this, &WallsAndTexturePanel::RemoveTexture);
    // The angle means nothing without smoothing.
    connect(ui_->smoothWallsBox, &QCheckBox::toggled, this, [this](bool smooth) {
        ui_->smoothAngleLabel->setEnabled(smooth);
        ui_->smoothAngleBox->setEnabled(smooth);
    });
    // These connections also fire when Restore sets a box to a new value, once for each box that
    // changes.
    connect(ui_->smoothWallsBox, &QCheckBox::toggled, this, &WallsAndTexturePanel::looksChanged);
    connect(ui_->smoothAngleBox, &QSpinBox::valueChanged, this, &WallsAndTexturePanel::looksChanged);
    connect(ui_->scaleUBox, &QDoubleSpinBox::valueChanged, this, &WallsAndTexturePanel::looksChanged);
    connect(ui_->scaleVBox, &QDoubleSpinBox::valueChanged, this, &WallsAndTexturePanel::looksChanged);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and that comes
// from the ui_ header included above.
WallsAndTexturePanel::~WallsAndTexturePanel() = default;

// Listed from top to bottom of the logical order: smoothing, then texture, then its scales. The
// panel keeps ownership of the widgets.
QList<QWidget*> WallsAndTexturePanel::TabOrder() const {
    return {ui_->smoothWallsBox, ui_->smoothAngleBox, ui_->textureButton,
            ui_->noTextureButton, ui_->scaleUBox,     ui_->scaleVBox};
}

// The scales are written even when no texture is chosen; an empty texturePath is what says there
// is none.
void WallsAndTexturePanel::ApplyTo(TunnelSettings& settings) const {
    settings.smoothWalls = ui_->smoothWallsBox->isChecked();
    settings.smoothAngleDegrees = ui_->smoothAngleBox->value();
    settings.texturePath = texturePath_;  // on the inner wall as well
    settings.textureScaleU = ui_->scaleUBox->value();
    settings.textureScaleV = ui_->scaleVBox->value();
}

// Hands over the same five values as the other ApplyTo, in the form that UserSettings stores. A
// new control needs a line in both and in Restore.
void WallsAndTexturePanel::ApplyTo(TunnelDialogChoices& choices) const {
    choices.smoothWalls = ui_->smoothWallsBox->isChecked();
    choices.smoothAngleDegrees = ui_->smoothAngleBox->value();
    choices.texturePath = texturePath_;
    choices.textureScaleU = ui_->scaleUBox->value();
    choices.textureScaleV = ui_->scaleVBox->value();
}

void WallsAndTexturePanel::Restore(const TunnelDialogChoices& choices) {
    ui_->smoothWallsBox->setChecked(choices.smoothWalls);
    // The box holds whole degrees, so a stored 29.6 becomes 30.
    ui_->smoothAngleBox->setValue(static_cast<int>(std::lround(choices.smoothAngleDegrees)));
    ui_->scaleUBox->setValue(choices.textureScaleU);
    ui_->scaleVBox->setValue(choices.textureScaleV);
    // A picture that is gone or no longer readable is not offered again.
    const QImage picture = LoadPreviewTexture(choices.texturePath);
    // Dropping the path together with the picture keeps texturePath_ empty, so the next ApplyTo
    // does not pass on a file that cannot be shown.
    SetTexture(picture.isNull() ? std::string() : choices.texturePath, picture);
}

void WallsAndTexturePanel::ChooseTexture() {
    // The dialog takes the current path as its starting value and puts the chosen one in the same
    // variable; the member is untouched until the picture has loaded.
    std::string path = texturePath_;
    // Used only when the settings hold no existing texture folder: first the folder of the current
    // texture, else the textures folder given to the constructor.
    const std::string fallback =
        texturePath_.empty() ? texturesFolder_ : QFileInfo(FromStd(texturePath_)).absolutePath().toStdString();
    // Descriptions and patterns alternate between bars; only the descriptions are translated,
    // since the patterns are matched against file names.
    const std::string filter = tr("Pictures (*.png;*.jpg;*.jpeg;*.bmp)").toStdString() +
                               "|*.png;*.jpg;*.jpeg;*.bmp|" + tr("All Files (*.*)").toStdString() + "|*.*";
    if (!dialogs_.ShowOpenFileDialog(path, true, true, filter, 1,
                                     settings_.Folder(UserSettings::Dialog::Texture, fallback),
                                     tr("Choose a Texture Picture...").toStdString(), "png", window())) {
        return;  // cancelled: the texture stays as it was
    }
    const QImage picture = LoadPreviewTexture(path);
    if (picture.isNull()) {
        QImageReader reader(FromStd(path));
        const std::string why = reader.canRead() ? reader.errorString().toStdString()
                                                 : "it is no PNG, JPEG or BMP picture that can be read";
        const QString name = QFileInfo(FromStd(path)).fileName();
        // The message itself shows just the file name; the full path and the reason go along as
        // the last argument.
        dialogs_.ShowMessage(
            tr("\u201c%1\u201d cannot be a texture: it is no PNG, JPEG or BMP picture that can be read.")
                .arg(name)
                .toStdString(),
            tr("Error!").toStdString(), DialogLayer::MessageIcon::Exclamation, window(), path + ": " + why);
        return;  // the texture stays as it was
    }
    // Done only after the picture has loaded, so a cancelled or refused choice leaves the
    // remembered folder alone.
    settings_.RememberFolderOf(UserSettings::Dialog::Texture, path);
    SetTexture(path, picture);
    // Emitted after SetTexture, so a slot that calls ApplyTo already gets the new path.
    emit looksChanged();
}

void WallsAndTexturePanel::RemoveTexture() {
    // With nothing to remove, no looksChanged goes out.
    if (texturePath_.empty()) return;
    SetTexture(std::string(), QImage());
    emit looksChanged();
}

// Shows the picture in the swatch and its name below the buttons.
void WallsAndTexturePanel::SetTexture(const std::string& path, const QImage& picture) {
    // Emits nothing itself; ChooseTexture and RemoveTexture announce the change after calling it.
    // Callers pass a path and its picture, or both empty.
    texturePath_ = path;
    const bool chosen = !path.empty() && !picture.isNull();
    QLabel* swatch = ui_->textureSwatch;
    QLabel* name = ui_->textureName;
    if (chosen) {
        // The area inside the frame, so the picture does not run under it. The aspect ratio is
        // kept: 400 by 200 in an 80 by 80 area becomes 80 by 40.
        const QSize inside = swatch->contentsRect().size();
        swatch->setPixmap(QPixmap::fromImage(picture.scaled(inside, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        const QString fileName = QFileInfo(FromStd(path)).fileName();
        // Cutting in the middle keeps the start of the name and its extension visible; the tooltip
        // has the whole path.
        name->setText(name->fontMetrics().elidedText(fileName, Qt::ElideMiddle, name->width()));
        swatch->setToolTip(FromStd(path));
        name->setToolTip(FromStd(path));
        swatch->setAccessibleDescription(fileName);
    } else {
        // The text has to follow the pixmap, because a QLabel holds one content at a time and
        // setPixmap clears the text.
        swatch->setPixmap(QPixmap());
        swatch->setText(tr("None"));
        name->setText(tr("No texture"));
        swatch->setToolTip(QString());
        name->setToolTip(QString());
        swatch->setAccessibleDescription(tr("No texture"));
    }
    swatch->setEnabled(chosen);
    ui_->noTextureButton->setEnabled(chosen);
    // The scales have an effect only with a texture. The casts give labels and boxes one common
    // type, which the braced list needs.
    for (QWidget* scale : {static_cast<QWidget*>(ui_->scaleULabel), static_cast<QWidget*>(ui_->scaleUBox),
                           static_cast<QWidget*>(ui_->scaleVLabel), static_cast<QWidget*>(ui_->scaleVBox)})
        scale->setEnabled(chosen);
}

// The swatch is a square of about five lines of text.
void WallsAndTexturePanel::FitSwatch() {
    // A line height of 17 pixels gives a side of 85.
    const int side = fontMetrics().height() * 5;
    ui_->textureSwatch->setFixedSize(side, side);
}

void WallsAndTexturePanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class has handled the event by now, and the side is worked out again from the new
    // font's line height.
    if (event->type() == QEvent::FontChange) FitSwatch();
}

}  // namespace ostravel
