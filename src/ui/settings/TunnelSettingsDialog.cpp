// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/TunnelSettingsDialog.h"

#include <QFileInfo>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <utility>

#include "preview/PreviewScene.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/TunnelSelection.h"
#include "ui/dialogs/ProgramFolder.h"
#include "ui/preview/PreviewRebuilder.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/settings/BuildMessages.h"
#include "ui/settings/DesktopBuild.h"
#include "ui/settings/MakeQuestions.h"
#include "ui/settings/OtherFormats.h"
#include "ui/settings/ShadowText.h"
#include "ui/settings/WallsAndTexturePanel.h"
#include "ui_TunnelSettingsDialog.h"

namespace ostravel {

namespace {

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Percent(int value) { return QString::number(value) + QLatin1Char('%'); }

// The detail list's items as the user reads them.
QString DetailName(int position) {
    static const char* const kNames[] = {QT_TRANSLATE_NOOP("TunnelSettingsDialog", "Extreme"),
                                         QT_TRANSLATE_NOOP("TunnelSettingsDialog", "High"),
                                         QT_TRANSLATE_NOOP("TunnelSettingsDialog", "Normal"),
                                         QT_TRANSLATE_NOOP("TunnelSettingsDialog", "Low"),
                                         QT_TRANSLATE_NOOP("TunnelSettingsDialog", "Poor")};
    static_assert(std::size(kNames) == kDetailLevelCount);
    return QCoreApplication::translate("TunnelSettingsDialog", kNames[position]);
}

}  // namespace

TunnelSettingsDialog::TunnelSettingsDialog(AppState& state, DialogLayer& dialogs, const std::string& programFolder,
                                           QWidget* owner, QSettings* settings)
    : QDialog(owner),
      state_(state),
      dialogs_(dialogs),
      programFolder_(programFolder),
      builds_(dialogs, this),
      settings_(settings),
      ui_(std::make_unique<Ui::TunnelSettingsDialog>()) {
    ui_->setupUi(this);
    // A tool window of a fixed size: a close button only, not in the task
    // bar; its size follows the user's font.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    walls_ = new WallsAndTexturePanel(dialogs_, settings_, ProgramFolderPlus(programFolder_, "textures"), this);
    walls_->setObjectName(QStringLiteral("wallsPanel"));
    ui_->wallsPanelLayout->addWidget(walls_);

    for (int position = 0; position < kDetailLevelCount; ++position) ui_->detailList->addItem(DetailName(position), 0);
    ui_->detailList->setCurrentIndex(kDefaultDetailPosition);
    ui_->transparencyBar->setValue(0);
    ui_->dimBar->setValue(kDefaultDimPercent);
    ui_->dimLabel->setText(Percent(kDefaultDimPercent));
    // Room for "100%" in the dim label, as in the transparency frame.
    ui_->dimLabel->setMinimumWidth(ui_->dimLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    ShadowText(ui_->doubleSidedWarning);
    ShadowText(ui_->backUpNote);
    SetTunnelColour(kDefaultTunnelColour);

    const bool previewable = state_.trackLoaded && state_.trackTraced;
    ui_->previewButton->setEnabled(previewable);
    ui_->previewButton->setToolTip(previewable ? tr("Look at the tunnel on its track before it is made")
                                               : tr("There is no traced track to preview"));

    // Keyboard order: the original tab indexes, then the added controls.
    QList<QWidget*> order = {ui_->removeFlagsBox, ui_->dimColoursBox,   ui_->makeButton,      ui_->cancelButton,
                             ui_->placeInTrackBox, ui_->dimBar,         ui_->colourSwatch,    ui_->detailList,
                             ui_->transparencyBar, ui_->doubleSidedBox, ui_->previewButton};
    order += walls_->TabOrder();
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // While the thumb is dragged the label follows its position.
    for (const auto& [bar, label] : {std::pair{ui_->transparencyBar, ui_->transparencyLabel},
                                     std::pair{ui_->dimBar, ui_->dimLabel}}) {
        connect(bar, &QScrollBar::valueChanged, label, [label](int value) { label->setText(Percent(value)); });
        connect(bar, &QScrollBar::sliderMoved, label, [label](int value) { label->setText(Percent(value)); });
    }
    connect(ui_->makeButton, &QPushButton::clicked, this, &TunnelSettingsDialog::Make);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->previewButton, &QPushButton::clicked, this, &TunnelSettingsDialog::OpenPreview);
    connect(ui_->colourSwatch, &ColourSwatch::clicked, this, &TunnelSettingsDialog::ChooseColour);
    // What the mesh looks like: an open preview follows.
    connect(ui_->detailList, &QComboBox::currentIndexChanged, this, &TunnelSettingsDialog::RebuildPreview);
    connect(ui_->transparencyBar, &QScrollBar::valueChanged, this, &TunnelSettingsDialog::RebuildPreview);
    connect(ui_->doubleSidedBox, &QCheckBox::toggled, this, &TunnelSettingsDialog::RebuildPreview);
    connect(walls_, &WallsAndTexturePanel::looksChanged, this, &TunnelSettingsDialog::RebuildPreview);
    // Without dimming the percentage means nothing.
    connect(ui_->dimColoursBox, &QCheckBox::toggled, this, [this](bool dim) {
        ui_->dimBar->setEnabled(dim);
        ui_->dimLabel->setEnabled(dim);
    });

    flagsAsRead_ = TunnelFlagsOf(state_.trackModel);
    tunnelFlags_ = flagsAsRead_;
    rebuilder_ = new PreviewRebuilder(this);
    connect(rebuilder_, &PreviewRebuilder::sceneReady, this, [this](std::shared_ptr<const PreviewScene> scene) {
        if (previewWindow_) previewWindow_->SetScene(std::move(scene));
    });

    if (const std::optional<TunnelDialogChoices> last = settings_.TunnelChoices()) ApplyChoices(*last);
    ShowTrackLine();
    adjustSize();  // its size at once, before it is shown
}

TunnelSettingsDialog::~TunnelSettingsDialog() = default;

void TunnelSettingsDialog::ShowTrackLine() {
    const QString line = BuildMessages::TrackLine(state_, tunnelFlags_);
    // A long track name is shortened in its middle; the whole path is the tooltip.
    ui_->trackLine->setText(ui_->trackLine->fontMetrics().elidedText(
        line, Qt::ElideMiddle, ui_->trackLine->fontMetrics().averageCharWidth() * 60));
    ui_->trackLine->setToolTip(state_.trackLoaded ? FromStd(state_.currentTrackPath) : QString());
}

void TunnelSettingsDialog::ApplyChoices(const TunnelDialogChoices& choices) {
    SetTunnelColour(choices.colour);
    ui_->detailList->setCurrentIndex(std::clamp(choices.detailListPosition, 0, kDetailLevelCount - 1));
    ui_->transparencyBar->setValue(choices.transparency);
    ui_->dimBar->setValue(choices.dimPercent);
    ui_->removeFlagsBox->setChecked(choices.removeTunnelFlags);
    ui_->dimColoursBox->setChecked(choices.dimColours);
    ui_->placeInTrackBox->setChecked(choices.placeInTrack);
    ui_->doubleSidedBox->setChecked(choices.doubleSided);
    walls_->Restore(choices);
}

TunnelDialogChoices TunnelSettingsDialog::Choices() const {
    TunnelDialogChoices choices;
    choices.colour = TunnelColour();
    choices.detailListPosition = ui_->detailList->currentIndex();
    choices.transparency = ui_->transparencyBar->value();
    choices.dimPercent = ui_->dimBar->value();
    choices.removeTunnelFlags = ui_->removeFlagsBox->isChecked();
    choices.dimColours = ui_->dimColoursBox->isChecked();
    choices.placeInTrack = ui_->placeInTrackBox->isChecked();
    choices.doubleSided = ui_->doubleSidedBox->isChecked();
    walls_->ApplyTo(choices);
    return choices;
}

std::int32_t TunnelSettingsDialog::TunnelColour() const { return ui_->colourSwatch->Colour(); }

void TunnelSettingsDialog::SetTunnelColour(std::int32_t colour) { ui_->colourSwatch->SetColour(colour); }

const std::string& TunnelSettingsDialog::TexturePath() const { return walls_->TexturePath(); }

std::string TunnelSettingsDialog::ObjectsFolder() const { return ProgramFolderPlus(programFolder_, "objects"); }

TunnelSettings TunnelSettingsDialog::SettingsFromControls(const std::string& outputPath) const {
    TunnelSettings settings = MakeTunnelSettings(
        TunnelColour(), ui_->detailList->currentIndex(), ui_->transparencyBar->value(), ui_->dimBar->value(),
        ui_->dimColoursBox->isChecked(), ui_->removeFlagsBox->isChecked(), ui_->placeInTrackBox->isChecked(),
        ui_->doubleSidedBox->isChecked(), outputPath);
    walls_->ApplyTo(settings);
    // A different file of the same name beside the .3ds is replaced only
    // when the user says yes to the build's question.
    settings.overwriteTexture = false;
    return settings;
}

void TunnelSettingsDialog::ChooseColour() {
    std::int32_t colour = TunnelColour();
    if (dialogs_.ShowColorDialog(colour, true, true, false, this)) {
        SetTunnelColour(colour);
        RebuildPreview();
    }
}

void TunnelSettingsDialog::SetBuildSeams(FileFaults* faults, std::chrono::milliseconds progressDelay) {
    faults_ = faults;
    builds_.SetProgressDelay(progressDelay);
}

MakeRequest TunnelSettingsDialog::RequestFor(const std::string& outputPath, int filterIndex) const {
    MakeRequest request;
    BuildRequest& build = request.build;
    build.trackPath = state_.currentTrackPath;
    build.shape = state_.tunnelShape;
    build.shapePath = shapeFile_;
    build.settings = SettingsFromControls(outputPath);
    if (const std::optional<SceneFormat> other = OtherFormatOfFilter(filterIndex))
        build.otherFormats.push_back({OtherFormatPath(outputPath, *other), *other});
    build.lockWait = kDesktopLockWait;
    request.flagsChosen = tunnelFlags_ != flagsAsRead_;
    request.tunnelFlags = tunnelFlags_;
    return request;
}

void TunnelSettingsDialog::Make() {
    if (builds_.Running()) return;
    if (state_.trackLoaded) {
        // What the track holds is known already: nothing to ask a file for.
        if (CountTunnelledSegments(state_.trackModel, tunnelFlags_).segments == 0) {
            dialogs_.ShowMessage(BuildMessages::NoTunnels().toStdString(), BuildMessages::NoticeTitle().toStdString(),
                                 DialogLayer::MessageIcon::Information, this);
            accept();
            return;
        }
        if (!state_.trackTraced) {
            const MakeResult result = RunUntracedMake(state_, SettingsFromControls(std::string()));
            lastReport_ = result.report;
            const BuildMessages::Message message = BuildMessages::AfterMake(result, std::nullopt, std::string());
            dialogs_.ShowMessage(message.text.toStdString(), message.title.toStdString(), message.icon, this,
                                 message.detail);
            accept();
            return;
        }
    }
    // A texture that cannot be used is said before a file is asked for.
    if (!TexturesUsable(SettingsFromControls(std::string()), dialogs_, this)) return;

    // The question before a file is replaced is the program's own, below,
    // naming the file behind a link and every other file the build writes.
    std::string outputPath;
    if (!dialogs_.ShowSaveFileDialog(outputPath, false, MeshSaveFilter(), 1,
                                     settings_.Folder(UserSettings::Dialog::Object, ObjectsFolder()),
                                     tr("Save Tunnel as 3DS Object...").toStdString(), "3ds", this)) {
        return;  // cancelled: the dialog stays open as it was
    }
    settings_.RememberFolderOf(UserSettings::Dialog::Object, outputPath);
    settings_.SetTunnelChoices(Choices());

    MakeRequest request = RequestFor(outputPath, dialogs_.ChosenFilterIndex());
    lastSettings_ = request.build.settings;
    if (!AskBeforeMake(request, dialogs_, this)) return;  // the dialog stays open as it was

    MakeResult result;
    if (state_.trackLoaded) result = builds_.Run(request, faults_);
    lastReport_ = result.report;
    // The track in memory becomes the one the build wrote; after a build
    // that did not end so it stays as it was read.
    if (result.report.outcome == BuildOutcome::Built) (void)OpenTrackForBuild(state_, state_.currentTrackPath);
    std::optional<SceneFormat> otherFormat;
    std::string otherPath;
    if (!request.build.otherFormats.empty()) {
        otherFormat = request.build.otherFormats.front().format;
        otherPath = request.build.otherFormats.front().path;
    }
    const BuildMessages::Message message = BuildMessages::AfterMake(result, otherFormat, otherPath);
    if (message.shown)
        dialogs_.ShowMessage(message.text.toStdString(), message.title.toStdString(), message.icon, this,
                             message.detail);
    // Closed while the build ran: it goes now, as it was asked to.
    if (closeWhenBuilt_ >= 0) {
        done(std::exchange(closeWhenBuilt_, -1));
        return;
    }
    switch (result.report.outcome) {
        case BuildOutcome::MeshWriteFailed:
        case BuildOutcome::TrackWriteFailed:
        case BuildOutcome::Refused:
        case BuildOutcome::TrackBusy:
        case BuildOutcome::Cancelled:
            return;  // open again with the user's choices
        default:
            accept();
    }
}

void TunnelSettingsDialog::OpenPreview() {
    if (!state_.trackLoaded || !state_.trackTraced) return;
    if (previewWindow_) {
        previewWindow_->show();
        previewWindow_->raise();
        previewWindow_->activateWindow();
        RebuildPreview();  // what changed while it was closed
        return;
    }
    // A window of the dialog's own: usable while the modal dialog is open,
    // kept above it, and gone with it.
    previewWindow_ = new PreviewWindow(this);
    previewWindow_->setWindowTitle(tr("Tunnel Preview - %1").arg(QFileInfo(FromStd(state_.currentTrackPath)).fileName()));
    previewWindow_->SetTunnelFlagsAsRead(flagsAsRead_);
    previewWindow_->SetTunnelFlags(tunnelFlags_);
    connect(previewWindow_, &PreviewWindow::segmentToggled, this, &TunnelSettingsDialog::PreviewFlagsChanged);
    connect(previewWindow_, &PreviewWindow::tunnelFlagsReset, this, &TunnelSettingsDialog::PreviewFlagsChanged);
    connect(previewWindow_, &PreviewWindow::closed, this,
            [this] { settings_.SetPreviewWindowPlace(previewWindow_->Place()); });
    previewShape_ = std::make_shared<const TunnelShape>(state_.tunnelShape);
    previewPaths_ = std::make_shared<const std::vector<SegmentPath>>(state_.segmentPaths);
    previewWindow_->PlaceBeside(*this, settings_.PreviewWindowPlace());
    previewWindow_->show();
    RebuildPreview();
}

void TunnelSettingsDialog::PreviewFlagsChanged() {
    tunnelFlags_ = previewWindow_->TunnelFlags();
    tunnelFlags_.resize(flagsAsRead_.size());
    ShowTrackLine();
    RebuildPreview();
}

// The preview of the controls and flags as they stand, built in the
// background; the window keeps its picture until the new one is ready.
void TunnelSettingsDialog::RebuildPreview() {
    if (!previewWindow_ || !previewWindow_->isVisible()) return;
    auto model = std::make_shared<TrackModel>(state_.trackModel);
    ApplyTunnelSelection(*model, tunnelFlags_);
    rebuilder_->Request({previewShape_, previewPaths_, std::move(model), SettingsFromControls(std::string())});
}

void TunnelSettingsDialog::done(int result) {
    if (builds_.Running()) {
        // The build stops first; Make closes the dialog once it has.
        closeWhenBuilt_ = result;
        builds_.Cancel();
        return;
    }
    if (previewWindow_ && previewWindow_->isVisible()) previewWindow_->close();
    QDialog::done(result);
}

void TunnelSettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnOwner();
}

// Centres the dialog on its owner's window, kept on the owner's screen.
void TunnelSettingsDialog::CentreOnOwner() {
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

}  // namespace ostravel
