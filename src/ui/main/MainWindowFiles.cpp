// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's file commands: New, Open, Save, Save As, the recent
// files and the track command that leads to the settings dialog.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "fileio/FileNames.h"
#include "fileio/FilePath.h"
#include "shape/ShapeFile.h"
#include "tunnel/BuildRequest.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/ShapeSave.h"
#include "ui/dialogs/FileWords.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ReadErrors.h"
#include "ui/settings/TunnelSettingsDialog.h"

namespace ostravel {

namespace {

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A recent file as the menu shows it: its name, then its folder, the home
// folder written "~" and a long folder shortened in its middle.
QString RecentEntry(int number, const QString& path, const QFontMetrics& metrics) {
    const QFileInfo info(path);
    QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (folder == home || folder.startsWith(home + QDir::separator()))
        folder = QLatin1Char('~') + folder.mid(home.size());
    folder = metrics.elidedText(folder, Qt::ElideMiddle, metrics.horizontalAdvance(QLatin1Char('x')) * 48);
    QString name = info.fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    folder.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2  \u2014  %3").arg(number).arg(name, folder);
}

}  // namespace

std::string MainWindow::ShapeFilter() { return tr("KVTS Tunnel Shapes (*.kvts)").toStdString() + "|*.kvts"; }
std::string MainWindow::TrackFilter() { return tr("Kavrondo Track Files (*.kvtrack)").toStdString() + "|*.kvtrack"; }
std::string MainWindow::ErrorTitle() { return tr("Error!").toStdString(); }

void MainWindow::NewShape() {
    if (!MayReplaceDrawing()) return;
    EditShape(tr("New Tunnel Shape"), [&] {
        ResetShape(state_.tunnelShape);
        StartAfresh(state_.shapeView);
    });
    StartDocument(std::string());  // a new drawing: "Untitled", nothing to save
    Done();
}

void MainWindow::LoadPreShape(int kind) {
    if (!MayReplaceDrawing()) return;
    const QString what = kind == kPreShapeRounded ? tr("Pre-Shape - Rounded") : tr("Pre-Shape - Box");
    EditShape(what, [&] {
        ostravel::LoadPreShape(state_.tunnelShape, static_cast<std::int16_t>(kind));
        StartAfresh(state_.shapeView);
    });
    StartDocument(std::string());
    Done();
}

void MainWindow::OpenShape() {
    if (!MayReplaceDrawing()) return;
    std::string path;
    if (!dialogs_.ShowOpenFileDialog(path, true, true, ShapeFilter(), 1,
                                     settings_.Folder(UserSettings::Dialog::Shape, ProgramFolderPlus("elements")),
                                     tr("Open Tunnel Shape...").toStdString(), "kvts", this))
        return;
    settings_.RememberFolderOf(UserSettings::Dialog::Shape, path);
    OpenShapeFile(path);
}

void MainWindow::OpenShapeFile(const std::string& path) {
    Status read;
    EditShape(tr("Open Tunnel Shape"), [&] {
        read = ReadShapeFile(state_.tunnelShape, path);
        if (!read) return;
        // An opened shape starts at the default zoom, nothing selected.
        StartAfresh(state_.shapeView);
    });
    if (!read) {
        dialogs_.ShowMessage(ReadErrors::Text(ReadErrors::File::Shape, path, read.kind).toStdString(), ErrorTitle(),
                             DialogLayer::MessageIcon::Exclamation, this, read.reason);
        return;
    }
    StartDocument(path);
    settings_.AddRecentFile(UserSettings::Recent::Shapes, path);
    RefreshView();
    FocusEditor();
}

bool MainWindow::SaveShape() {
    if (shapePath_.empty()) return SaveShapeAs();
    return WriteShapeTo(shapePath_, false);
}

bool MainWindow::SaveShapeAs() {
    std::string path;
    // The question before a file is replaced is the program's own, naming
    // the file behind a link (WriteShapeTo).
    if (!dialogs_.ShowSaveFileDialog(path, false, ShapeFilter(), 1,
                                     settings_.Folder(UserSettings::Dialog::Shape, ProgramFolderPlus("elements")),
                                     tr("Save Tunnel Shape As...").toStdString(), "kvts", this))
        return false;
    settings_.RememberFolderOf(UserSettings::Dialog::Shape, path);
    return WriteShapeTo(path, true);
}

bool MainWindow::WriteShapeTo(const std::string& path, bool askToReplace) {
    const auto refuse = [&](const QString& text, const std::string& detail) {
        dialogs_.ShowMessage(text.toStdString(), ErrorTitle(), DialogLayer::MessageIcon::Exclamation, this, detail);
        return false;
    };
    // What the save would replace is looked at first: a file of another
    // kind (a track, a backup, a .3ds, a picture) is refused with what it is.
    if (Status portable = CheckPortableFileName(LastPathComponent(path)); !portable)
        return refuse(FileWords::NameRefused(path), portable.reason);
    const KindCheck kind = CheckReplaceable(path, ShapeOutputKinds());
    if (!kind.ok && kind.found != FileKind::NotAFile && kind.found != FileKind::Unreadable) {
        return refuse(FileWords::IsKind(path, kind) + QStringLiteral(". ") +
                          tr("A tunnel shape is not saved over it; nothing was written. Choose another name."),
                      kind.reason);
    }
    if (askToReplace && !ReplaceFileQuestion(kind, ShapeOutputKinds()).empty() &&
        !dialogs_.AskYesNo(FileWords::ReplaceQuestion({kind}).toStdString(), FileWords::ReplaceTitle().toStdString(),
                           this))
        return false;

    // Through the guard of every write, under the file's lock, the shape it
    // replaces kept as a backup; never over the track opened last.
    std::vector<GuardedInput> others;
    if (state_.trackLoaded) others.push_back({state_.currentTrackPath, "the track", true});
    Replacement replaced;
    const Status result = SaveShapeFile(path, state_.tunnelShape, others, kDesktopLockWait, replaced);
    if (!result) {
        const QString name = QFileInfo(FromStd(path)).fileName();
        dialogs_.ShowMessage(tr("The tunnel shape could not be saved as \u201c%1\u201d.").arg(name).toStdString(),
                             ErrorTitle(), DialogLayer::MessageIcon::Exclamation, this, result.reason);
    } else {
        MarkSaved(path);
        settings_.AddRecentFile(UserSettings::Recent::Shapes, path);
    }
    Done();
    return result.ok;
}

void MainWindow::MakeObjectForTrack() {
    std::string path = state_.currentTrackPath;
    if (!dialogs_.ShowOpenFileDialog(path, true, true, TrackFilter(), 1,
                                     settings_.Folder(UserSettings::Dialog::Track, ProgramFolderPlus("tracks")),
                                     tr("Open Track File...").toStdString(), "kvtrack", this))
        return;
    settings_.RememberFolderOf(UserSettings::Dialog::Track, path);
    BuildFromTrack(path);
}

void MainWindow::BuildFromTrack(const std::string& path) {
    if (const Status read = OpenTrackForBuild(state_, path); !read) {
        state_.trackLoaded = false;
        dialogs_.ShowMessage(ReadErrors::Text(ReadErrors::File::Track, path, read.kind).toStdString(), ErrorTitle(),
                             DialogLayer::MessageIcon::Exclamation, this, read.reason);
        return;
    }
    settings_.AddRecentFile(UserSettings::Recent::Tracks, path);
    // A fresh dialog each time, so every opening starts from its initial
    // choices, or from those the user made last.
    TunnelSettingsDialog settings(state_, dialogs_, programFolder_, this, settings_.Store());
    settings.SetShapeFile(shapePath_);
    settings.exec();
    activateWindow();  // the keyboard back from the dialog, also without a window manager
    FocusEditor();
}

void MainWindow::FillRecentMenu(QMenu* menu, UserSettings::Recent list) {
    menu->clear();
    const std::vector<std::string> files = settings_.RecentFiles(list);
    if (files.empty()) {
        menu->addAction(list == UserSettings::Recent::Shapes ? tr("No recent tunnel shapes") : tr("No recent tracks"))
            ->setEnabled(false);
    }
    int number = 0;
    for (const std::string& file : files) {
        const QString path = FromStd(file);
        QAction* action = menu->addAction(RecentEntry(++number, path, menu->fontMetrics()));
        action->setToolTip(QDir::toNativeSeparators(path));
        action->setStatusTip(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, file, list] {
            if (list == UserSettings::Recent::Tracks) {
                BuildFromTrack(file);
            } else if (MayReplaceDrawing()) {
                OpenShapeFile(file);
            }
        });
    }
    menu->setToolTipsVisible(true);
}

}  // namespace ostravel
