#include "ui/dialogs/QtDialogLayer.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractButton>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "ui/dialogs/Colours.h"
#include "ui/dialogs/DialogFilters.h"

namespace ostravel {

namespace {

// Runs a dialog modally and then hands the keyboard back to its owner's
// window. A window manager does that when a dialog closes; without one the
// keyboard would be left with no window.
int RunModal(QDialog& dialog) {
    const int result = dialog.exec();
    if (QWidget* owner = dialog.parentWidget()) owner->window()->activateWindow();
    return result;
}

// Widens the columns of the detail view of Qt's own file dialog to their
// contents and their headings, and the dialog so that every column shows
// whole (as far as the screen allows); Qt's first size leaves the dates and
// types out of sight. Does nothing to native dialogs.
void FitColumns(QFileDialog& dialog) {
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        const QAbstractItemView* items = view;  // where the column size hint is public
        for (int column = 0; column < header->count(); ++column) {
            const int wanted = std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
            if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
        }
        if (!view->isVisible()) continue;
        const int missing = header->length() - view->viewport()->width();
        if (missing <= 0) continue;
        int width = dialog.width() + missing;
        if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
        if (width > dialog.width()) dialog.resize(width, dialog.height());
    }
}

void FitColumnsWhenLoaded(QFileDialog& dialog) {
    // The dialog's widgets exist once its event loop runs.
    QTimer::singleShot(0, &dialog, [&dialog] {
        FitColumns(dialog);
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] { FitColumns(dialog); });
    });
}

// Runs a file dialog set up from the arguments both kinds share. The name
// passed in is selected: a full path opens its folder with the file
// selected, a bare name is selected in the initial folder.
bool RunFileDialog(QFileDialog& dialog, QtDialogLayer::Style style, std::string& fileName, const std::string& filter,
                   int filterIndex, const std::string& initialDir, const std::string& title,
                   const std::string& defaultExt, int& chosenFilter) {
    chosenFilter = 0;
    if (style == QtDialogLayer::Style::QtWidgets) dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setWindowModality(Qt::ApplicationModal);

    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int selected = QtFilterIndex(filterIndex, static_cast<int>(filters.size()));
        if (selected >= 0) dialog.selectNameFilter(filters[selected]);
    }
    if (!defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExt));

    const QString initialName = QString::fromStdString(fileName);
    if (!initialDir.empty()) dialog.setDirectory(QString::fromStdString(initialDir));
    if (!initialName.isEmpty()) {
        const QFileInfo info(initialName);
        if (initialName.contains(QLatin1Char('/')) || initialName.contains(QDir::separator())) {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.absoluteFilePath());
        } else {
            dialog.selectFile(initialName);
        }
    }

    FitColumnsWhenLoaded(dialog);
    if (RunModal(dialog) == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty() && !chosen.front().isEmpty()) {
            // Qt's dialogs give "/" on every system; the program keeps and
            // shows paths as the system writes them.
            fileName = QDir::toNativeSeparators(QDir::cleanPath(chosen.front())).toStdString();
            chosenFilter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
            return true;
        }
    }
    fileName.clear();
    return false;
}

// Every box of the layer: the text, and the detail below a button that shows it.
void SetUpBox(QMessageBox& box, const std::string& detail) {
    if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
    box.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

void KeepQtDialogStateOut() {
#ifndef Q_OS_WIN
    // Qt's dialogs keep their state as QSettings(QSettings::UserScope,
    // "QtProject"), in the native format's folder for the user. That folder
    // becomes one that cannot be made (below a device), so their file is
    // neither found nor written. The program's own settings name their file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/unkept"));
#endif
}

bool QtDialogLayer::ShowOpenFileDialog(std::string& fileName, bool fileMustExist, bool /*hideReadOnly*/,
                                       const std::string& filter, int filterIndex, const std::string& initialDir,
                                       const std::string& title, const std::string& defaultExt, QWidget* owner) {
    // Qt's dialogs have no read-only box, so there is none to hide.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return RunFileDialog(dialog, style_, fileName, filter, filterIndex, initialDir, title, defaultExt, chosenFilter_);
}

bool QtDialogLayer::ShowSaveFileDialog(std::string& fileName, bool overwritePrompt, const std::string& filter,
                                       int filterIndex, const std::string& initialDir, const std::string& title,
                                       const std::string& defaultExt, QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    return RunFileDialog(dialog, style_, fileName, filter, filterIndex, initialDir, title, defaultExt, chosenFilter_);
}

bool QtDialogLayer::ShowColorDialog(std::int32_t& colour, bool /*anyColour*/, bool /*fullOpen*/,
                                    bool /*preventFullOpen*/, QWidget* owner) {
    // Qt's custom colours belong to the whole application; this layer's own
    // set is put in before the dialog and read back after it, so that it
    // lasts exactly as long as the layer.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ColourToQColor(customColours_[i]));

    QColorDialog dialog(owner);
    if (style_ == Style::QtWidgets) dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setCurrentColor(ColourToQColor(colour));
    const bool accepted = RunModal(dialog) == QDialog::Accepted;

    for (int i = 0; i < 16; ++i) customColours_[i] = QColorToColour(QColorDialog::customColor(i));

    if (accepted) {
        const QColor chosen = dialog.selectedColor();
        if (chosen.isValid()) {
            colour = QColorToColour(chosen);
            return true;
        }
    }
    colour = -1;
    return false;
}

void QtDialogLayer::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                                QWidget* owner, const std::string& detail) {
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::Information,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, owner);
    SetUpBox(box, detail);
    RunModal(box);
}

DialogLayer::SaveChangesAnswer QtDialogLayer::AskSaveChanges(const std::string& text, const std::string& title,
                                                             QWidget* owner) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    SetUpBox(box, std::string());
    RunModal(box);
    // A box closed by the window system counts as its escape button.
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == box.button(QMessageBox::Save)) return SaveChangesAnswer::Save;
    if (clicked == box.button(QMessageBox::Discard)) return SaveChangesAnswer::Discard;
    return SaveChangesAnswer::Cancel;
}

bool QtDialogLayer::AskYesNo(const std::string& text, const std::string& title, QWidget* owner,
                             const std::string& detail) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    SetUpBox(box, detail);
    RunModal(box);
    // A box closed by the window system counts as its escape button.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

}  // namespace ostravel
