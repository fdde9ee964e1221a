// SPDX-License-Identifier: GPL-3.0-or-later
// The main window itself: its parts, the status bar, closing, its place on
// the screen, dropped files and the Help menu.

#include "ui/main/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "ostravel/Version.h"
#include "shape/RingEdit.h"
#include "ui/dialogs/ProgramFolder.h"
#include "ui/main/MainActions.h"
#include "ui/main/MouseReadOut.h"
#include "ui/main/ShapeEditorWidget.h"
#include "ui/main/SnapIntervalBox.h"
#include "ui/main/UserGuideWindow.h"
#include "ui/main/WindowPlacement.h"

namespace ostravel {

namespace {

// Builds the main window, connects its parts and keeps the drawing's file name and saved state in
// step with the undo history. The constructor makes the actions, the editor and the status labels,
// connects the signals and then sets up the first drawing. After that, a change of the undo index
// leads to FollowHistory, which takes the path and the clean shape from documents_ and refreshes
// the status bar. Closing the window or dropping a shape file asks MayReplaceDrawing first. The
// window's place is stored on closing and read back by PlaceOnScreen.
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The files a drop brings that the window opens: the first local file, if
// it is a shape or a track.
QString DroppedFile(const QMimeData* data) {
    // Only the first local file counts: entries that are not local are passed over, but a local
    // file of another type ends the search. A drop of a.txt and b.kvts therefore gives an empty
    // string, while a web address followed by b.kvts gives b.kvts.
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("kvts") || suffix == QLatin1String("kvtrack")) return path;
        return {};
    }
    return {};
}

}  // namespace

QString MainWindow::SaveChangesText() { return tr("Save changes to the tunnel shape?"); }
QString MainWindow::SaveChangesTitle() { return tr("Unsaved Changes"); }
QString MainWindow::FirstStartHint() {
    return tr("Click to add a node; drag a point to move it; right-drag to pan");
}

MainWindow::MainWindow(AppState& state, DialogLayer& dialogs, std::string programFolder, QSettings* settings,
                       QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      settings_(settings) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Ostravel - v") + QString::fromLatin1(kVersion));
    setWindowIcon(MainActions::WindowIcon());
    setAcceptDrops(true);

    // The actions and the two toolbar widgets have to exist before FillMenuBar and MakeToolBar
    // place them and before ConnectActions follows these pointers.
    actions_ = std::make_unique<MainActions>(*this, undoStack_);
    editor_ = new ShapeEditorWidget(this);
    editor_->setObjectName(QStringLiteral("shapeEditor"));
    setCentralWidget(editor_);
    snapBox_ = new SnapIntervalBox(this);
    snapBox_->setObjectName(QStringLiteral("snapIntervalBox"));
    snapBox_->setToolTip(tr("Snap Interval"));
    snapBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    readOut_ = new MouseReadOut(this);
    actions_->FillMenuBar(*this);
    actions_->MakeToolBar(*this, snapBox_, readOut_);

    fileStatus_ = new QLabel(this);
    fileStatus_->setObjectName(QStringLiteral("fileStatus"));
    nodeCountStatus_ = new QLabel(this);
    nodeCountStatus_->setObjectName(QStringLiteral("nodeCountStatus"));
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addPermanentWidget(fileStatus_);
    statusBar()->addPermanentWidget(nodeCountStatus_);

    ConnectActions();
    setTabOrder(editor_, snapBox_);

    // The window's state at start: no track yet, the Box to draw on.
    state_.currentTrackPath.clear();
    state_.trackLoaded = false;
    // Works on the state directly and not through the member LoadPreShape, so the starting Box
    // asks no question and leaves no undo step. The ostravel:: prefix is needed because the member
    // of the same name hides the free function.
    ostravel::LoadPreShape(state_.tunnelShape, kPreShapeBox);
    StartAfresh(state_.shapeView);
    // Records the Box as the clean shape of step 0 with no path, so it has to follow the loading
    // of the shape. The status bar then starts at "Untitled" without the mark for unsaved changes.
    StartDocument(std::string());
    ShowSelection();
    if (settings_.FirstStart()) {
        statusBar()->showMessage(FirstStartHint());
        settings_.MarkStarted();
    }
    // The editor at its size, the window around it, the menu and the
    // toolbar at the user's font.
    resize(sizeHint());
    editor_->setFocus();
}

MainWindow::~MainWindow() {
    // The history empties itself as it goes, after the members that follow
    // it are gone: nothing may hear of that.
    undoStack_.disconnect();
}

void MainWindow::ConnectActions() {
    const MainActions& a = *actions_;
    connect(a.newShape, &QAction::triggered, this, &MainWindow::NewShape);
    connect(a.open, &QAction::triggered, this, &MainWindow::OpenShape);
    connect(a.save, &QAction::triggered, this, &MainWindow::SaveShape);
    connect(a.saveAs, &QAction::triggered, this, &MainWindow::SaveShapeAs);
    connect(a.makeObject, &QAction::triggered, this, &MainWindow::MakeObjectForTrack);
    connect(a.quit, &QAction::triggered, this, &QWidget::close);
    connect(a.undo, &QAction::triggered, this, &MainWindow::Undo);
    connect(a.redo, &QAction::triggered, this, &MainWindow::Redo);
    connect(a.insertNode, &QAction::triggered, this, &MainWindow::InsertNode);
    connect(a.deleteNode, &QAction::triggered, this, &MainWindow::DeleteNode);
    connect(a.mirror, &QAction::triggered, this, &MainWindow::MirrorShape);
    connect(a.flip, &QAction::triggered, this, &MainWindow::FlipShape);
    connect(a.preShapeBox, &QAction::triggered, this, [this] { LoadPreShape(kPreShapeBox); });
    connect(a.preShapeRounded, &QAction::triggered, this, [this] { LoadPreShape(kPreShapeRounded); });
    connect(a.deselect, &QAction::triggered, this, &MainWindow::Deselect);
    // The toggles only change what is drawn and picked.
    for (QAction* toggle : {a.showInside, a.showOutside}) {
        connect(toggle, &QAction::triggered, this, [this] {
            DrawShape();
            FocusEditor();
        });
    }
    connect(a.snap, &QAction::triggered, this, &MainWindow::FocusEditor);
    connect(a.zoomIn, &QAction::triggered, this, &MainWindow::ZoomIn);
    connect(a.zoomOut, &QAction::triggered, this, &MainWindow::ZoomOut);
    connect(a.showAll, &QAction::triggered, this, &MainWindow::ShowAll);
    connect(a.resetView, &QAction::triggered, this, &MainWindow::ResetView);
    connect(a.userGuide, &QAction::triggered, this, &MainWindow::ShowUserGuide);
    connect(a.about, &QAction::triggered, this, &MainWindow::ShowAbout);

    connect(a.recentShapes, &QMenu::aboutToShow, this,
            [this] { FillRecentMenu(actions_->recentShapes, UserSettings::Recent::Shapes); });
    connect(a.recentTracks, &QMenu::aboutToShow, this,
            [this] { FillRecentMenu(actions_->recentTracks, UserSettings::Recent::Tracks); });

    connect(editor_, &ShapeEditorWidget::mouseDown, this,
            [this](int button, int, Qt::KeyboardModifiers modifiers, float x, float y) {
                PressOnEditor(button, modifiers, x, y);
            });
    connect(editor_, &ShapeEditorWidget::mouseMove, this, &MainWindow::MoveOnEditor);
    connect(editor_, &ShapeEditorWidget::mouseUp, this,
            [this](int button, int, Qt::KeyboardModifiers, float x, float y) { ReleaseOnEditor(button, x, y); });
    connect(editor_, &ShapeEditorWidget::wheel, this, &MainWindow::TurnWheelOnEditor);
    connect(editor_, &ShapeEditorWidget::resized, this, &MainWindow::RefreshView);
    connect(snapBox_, &SnapIntervalBox::done, this, &MainWindow::FocusEditor);
    // Push, undo and redo all arrive here, with the index already moved. When a new drawing is
    // loaded this runs inside the push, before StartDocument gives the step its own entry.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        statusBar()->clearMessage();  // the first change ends the hint
        FollowHistory();
        ShowSelection();
    });
}

std::string MainWindow::ProgramFolderPlus(const std::string& name) const {
    return ostravel::ProgramFolderPlus(programFolder_, name);
}

void MainWindow::FocusEditor() { editor_->setFocus(Qt::OtherFocusReason); }

// Compares the shape itself with the clean one and does not ask the undo stack, so a change put
// back by hand counts as no change.
bool MainWindow::HasUnsavedChanges() const { return !SameShape(state_.tunnelShape, cleanShape_); }

// Makes the current undo step the start of a drawing with its own path and clean shape. documents_
// is keyed by undo index, and an entry holds until the next higher key. Call it after the edit
// that loads the shape: if that edit raises the index from 3 to 4, the new entry goes to 4 and an
// undo to 3 finds the earlier document again.
void MainWindow::StartDocument(const std::string& path) {
    const int step = undoStack_.index();
    // What a redo could have reached is gone from the history.
    documents_.erase(documents_.upper_bound(step), documents_.end());
    documents_[step] = {path, state_.tunnelShape};
    undoStack_.setClean();
    FollowHistory();
}

// Rewrites the entry in force and adds none. With entries at 0 and 4 and the index at 6,
// upper_bound gives the end, one back is 4, and that entry gets the new path and shape. An undo to
// 5 keeps the path but is compared with the shape saved at 6.
void MainWindow::MarkSaved(const std::string& path) {
    auto document = documents_.upper_bound(undoStack_.index());
    if (document == documents_.begin()) return;
    --document;
    document->second = {path, state_.tunnelShape};
    undoStack_.setClean();
    FollowHistory();
}

// Takes the entry with the highest step not above the index: with entries at 0 and 4, index 3 uses
// the first and index 5 the second. ShowStatus comes last because it reads both fields set here.
void MainWindow::FollowHistory() {
    auto document = documents_.upper_bound(undoStack_.index());
    if (document != documents_.begin()) {
        --document;
        shapePath_ = document->second.path;
        cleanShape_ = document->second.clean;
    }
    ShowStatus();
}

void MainWindow::ShowStatus() {
    QString file = shapePath_.empty() ? tr("Untitled") : QFileInfo(FromStd(shapePath_)).fileName();
    if (HasUnsavedChanges()) file = tr("%1 (unsaved changes)").arg(file);
    fileStatus_->setText(file);
    fileStatus_->setToolTip(FromStd(shapePath_));
    const int nodes = static_cast<int>(state_.tunnelShape.nodeRing.size());
    nodeCountStatus_->setText(nodes == 1 ? tr("1 node") : tr("%1 nodes").arg(nodes));
}

// The editor's value for assistive technology: the selected point and where
// it is.
void MainWindow::ShowSelection() {
    const ShapeView& view = state_.shapeView;
    const auto& ring = state_.tunnelShape.nodeRing;
    if (view.selectedNode < 0 || static_cast<std::size_t>(view.selectedNode) >= ring.size()) {
        editor_->SetSelectionText(tr("No node selected"));
        return;
    }
    const ShapeNode& node = ring[static_cast<std::size_t>(view.selectedNode)];
    const Vector3D& p = view.selectedIsOutside ? node.outsidePoint : node.insidePoint;
    const QString x = QString::fromStdString(FormatReadOut(p.x));
    const QString y = QString::fromStdString(FormatReadOut(p.y));
    // arg(int) fills %1, the lowest marker left, then arg(x, y) fills %2 and %3 in one pass. Node
    // numbers count from 0, as the ring does.
    editor_->SetSelectionText(view.selectedIsOutside
                                  ? tr("Node %1, outside point at x %2, y %3").arg(view.selectedNode).arg(x, y)
                                  : tr("Node %1, inside point at x %2, y %3").arg(view.selectedNode).arg(x, y));
}

// True means the caller may go on and replace the drawing. The answer Save passes on the result of
// SaveShape, so a save that fails or is cancelled in the file dialog also stops the caller.
bool MainWindow::MayReplaceDrawing() {
    if (!HasUnsavedChanges()) return true;
    switch (dialogs_.AskSaveChanges(SaveChangesText().toStdString(), SaveChangesTitle().toStdString(), this)) {
        case DialogLayer::SaveChangesAnswer::Save: return SaveShape();
        case DialogLayer::SaveChangesAnswer::Discard: return true;
        case DialogLayer::SaveChangesAnswer::Cancel: return false;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!endingSession_ && !MayReplaceDrawing()) {
        event->ignore();
        return;
    }
    WindowPlace place;
    place.maximised = isMaximized();
    // For a maximised window the rectangle it would return to is stored, so leaving the maximised
    // state next time gives back a normal size.
    const QRect normal = place.maximised ? normalGeometry() : geometry();
    place.position = place.maximised ? normal.topLeft() : pos();
    place.size = normal.size();
    settings_.SetMainWindowPlace(place);
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restoring from the minimised state refits the picture to the window.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) RefreshView();
}

void MainWindow::PlaceOnScreen() {
    const std::optional<WindowPlace> saved = settings_.MainWindowPlace();
    if (saved) resize(saved->size.expandedTo(minimumSizeHint()));
    // Looks for the screen under the centre of the stored window. A place of 3000, 200 with size
    // 800 by 600 has its centre at 3399, 499; with a single 1920 by 1080 screen at 0, 0 screenAt
    // gives null, and the window's own or the primary screen is used.
    const QScreen* screen = saved ? QGuiApplication::screenAt(QRect(saved->position, size()).center()) : nullptr;
    if (!screen) screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (saved)
        frame.moveTopLeft(saved->position);
    else
        frame.moveCenter(available.center());
    const QRect fitted = FitOnScreen(frame, available, minimumSizeHint());
    resize(fitted.size());
    move(fitted.topLeft());
    // Set last, so that the fitted rectangle stays the normal geometry that the window returns to.
    if (saved && saved->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Uses the same test as dropEvent, so a drag that would open nothing is not accepted here.
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The drop ends first; the question and the dialogs come after it.
    QTimer::singleShot(0, this, [this, path] { OpenDropped(path); });
}

void MainWindow::OpenDropped(const QString& path) {
    const std::string file = path.toUtf8().toStdString();
    // A track goes to the settings dialog without the question about unsaved changes; a shape file
    // would replace the drawing, so it asks first.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("kvtrack")) {
        BuildFromTrack(file);
    } else if (MayReplaceDrawing()) {
        OpenShapeFile(file);
    }
}

void MainWindow::ShowUserGuide() {
    // The guide window is a child of this one, so a later call can find it again and bring it
    // forward without making another.
    auto* guide = findChild<UserGuideWindow*>();
    if (!guide) {
        guide = new UserGuideWindow(this);
        if (!guide->Load(userGuidePath_)) {
            // A guide that did not load is deleted at once; if it stayed a child, the next call
            // would find it and show it without trying the file again.
            delete guide;
            dialogs_.ShowMessage(tr("The user guide cannot be found.").toStdString(), ErrorTitle(),
                                 DialogLayer::MessageIcon::Exclamation, this, userGuidePath_);
            return;
        }
    }
    guide->show();
    guide->raise();
    guide->activateWindow();
}

void MainWindow::ShowAbout() {
    const QString text =
        tr("Ostravel %1\n\nBuilds tunnel scenery for roller-coaster tracks of the Kavrondo simulator: it sweeps a "
           "tunnel cross-section along a track's tunnelled segments into a 3DS object.\n\nLicence: "
           "GNU General Public License, version 3 or later (GPL-3.0-or-later).")
            .arg(QString::fromLatin1(kVersion));
    dialogs_.ShowMessage(text.toStdString(), tr("About Ostravel").toStdString(), DialogLayer::MessageIcon::Information,
                         this);
}

}  // namespace ostravel
