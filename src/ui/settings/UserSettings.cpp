/*
 * Keeps the user's dialog folders, recent files, window places, tunnel dialog choices and a
 * first-start mark in a QSettings store under fixed text keys. Each getter has a setter that
 * writes the same keys, so a key renamed in one must be renamed in the other. Paths pass through
 * as UTF-8 std::string on the outside and QString inside. When store_ is null, setters do nothing
 * and getters answer with the fallback, an empty list, no value or a first start. What is read
 * back is checked against the disk or for plausible values where a stale entry would do harm.
 */
#include "ui/settings/UserSettings.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace ostravel {

namespace {

// The switch has no default case, so a compiler can warn when a new Dialog value lacks a key here.
QString FolderKey(UserSettings::Dialog dialog) {
    switch (dialog) {
        case UserSettings::Dialog::Shape: return QStringLiteral("folders/shapes");
        case UserSettings::Dialog::Track: return QStringLiteral("folders/tracks");
        case UserSettings::Dialog::Object: return QStringLiteral("folders/objects");
        case UserSettings::Dialog::Texture: return QStringLiteral("folders/textures");
    }
    return {};
}

QString RecentKey(UserSettings::Recent list) {
    return list == UserSettings::Recent::Shapes ? QStringLiteral("recent/shapes") : QStringLiteral("recent/tracks");
}

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

std::string UserSettings::Folder(Dialog dialog, const std::string& fallback) const {
    if (!store_) return fallback;
    // A key that was never written reads as an empty string, which the next line turns into the
    // fallback.
    const QString folder = store_->value(FolderKey(dialog)).toString();
    // The folder may have been deleted or unmounted since it was stored.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return fallback;
    return ToStd(folder);
}

void UserSettings::RememberFolderOf(Dialog dialog, const std::string& chosenPath) {
    if (!store_ || chosenPath.empty()) return;
    // Stores the folder, not the file: "/a/b/c.png" is kept as "/a/b". A relative path is resolved
    // against the current directory first.
    store_->setValue(FolderKey(dialog), QFileInfo(FromStd(chosenPath)).absolutePath());
}

std::vector<std::string> UserSettings::RecentFiles(Recent list) const {
    std::vector<std::string> files;
    if (!store_) return files;
    // Files that no longer exist are left out of the answer but stay in the store, so they show up
    // again once the file is back.
    for (const QString& path : store_->value(RecentKey(list)).toStringList()) {
        if (QFileInfo(path).isFile()) files.push_back(ToStd(path));
    }
    return files;
}

void UserSettings::AddRecentFile(Recent list, const std::string& path) {
    if (!store_ || path.empty()) return;
    // One spelling per file, so that the exact text match below finds duplicates: "/a/x/../b"
    // becomes "/a/b". Symbolic links are not resolved.
    const QString added = QDir::cleanPath(QFileInfo(FromStd(path)).absoluteFilePath());
    QStringList files = store_->value(RecentKey(list)).toStringList();
    // Removing before prepending moves a known file to the front: adding C to A, B, C gives C, A,
    // B.
    files.removeAll(added);
    files.prepend(added);
    while (files.size() > kRecentLength) files.removeLast();
    store_->setValue(RecentKey(list), files);
}

std::optional<WindowPlace> UserSettings::Place(const QString& group) const {
    // The size key stands for the whole group; without it there is no saved place.
    if (!store_ || !store_->contains(group + QStringLiteral("/size"))) return std::nullopt;
    WindowPlace place;
    place.position = store_->value(group + QStringLiteral("/position")).toPoint();
    place.size = store_->value(group + QStringLiteral("/size")).toSize();
    place.maximised = store_->value(group + QStringLiteral("/maximised")).toBool();
    // A value that does not convert to a size reads as -1 by -1, and 800 by 0 is valid but empty;
    // both are refused, so no window is given an invisible size.
    if (!place.size.isValid() || place.size.isEmpty()) return std::nullopt;
    return place;
}

// Writes the three keys that Place reads; the group name alone keeps the main window and the
// preview apart.
void UserSettings::SetPlace(const QString& group, const WindowPlace& place) {
    if (!store_) return;
    store_->setValue(group + QStringLiteral("/position"), place.position);
    store_->setValue(group + QStringLiteral("/size"), place.size);
    store_->setValue(group + QStringLiteral("/maximised"), place.maximised);
}

std::optional<WindowPlace> UserSettings::MainWindowPlace() const { return Place(QStringLiteral("window")); }
void UserSettings::SetMainWindowPlace(const WindowPlace& place) { SetPlace(QStringLiteral("window"), place); }
std::optional<WindowPlace> UserSettings::PreviewWindowPlace() const { return Place(QStringLiteral("preview")); }
void UserSettings::SetPreviewWindowPlace(const WindowPlace& place) { SetPlace(QStringLiteral("preview"), place); }

std::optional<TunnelDialogChoices> UserSettings::TunnelChoices() const {
    // The colour key marks that choices were saved at all, so SetTunnelChoices must go on writing
    // it. The full key is needed here because the group is not open yet.
    if (!store_ || !store_->contains(QStringLiteral("tunnel/colour"))) return std::nullopt;
    TunnelDialogChoices choices;
    store_->beginGroup(QStringLiteral("tunnel"));
    // The mask keeps the low 24 bits: a stored -1 comes out as 0xFFFFFF.
    choices.colour = store_->value(QStringLiteral("colour")).toInt() & 0xFFFFFF;
    choices.detailListPosition = store_->value(QStringLiteral("detail")).toInt();
    choices.transparency = store_->value(QStringLiteral("transparency")).toInt();
    choices.dimPercent = store_->value(QStringLiteral("dimPercent")).toInt();
    choices.removeTunnelFlags = store_->value(QStringLiteral("removeTunnelFlags"), true).toBool();
    choices.dimColours = store_->value(QStringLiteral("dimColours"), true).toBool();
    choices.placeInTrack = store_->value(QStringLiteral("placeInTrack"), true).toBool();
    choices.doubleSided = store_->value(QStringLiteral("doubleSided"), false).toBool();
    // Stores lacking the smoothing or scale keys get the struct's own defaults, not the 0 or false
    // that a bare read would give.
    const TunnelDialogChoices defaults;
    choices.smoothWalls = store_->value(QStringLiteral("smoothWalls"), defaults.smoothWalls).toBool();
    choices.smoothAngleDegrees = store_->value(QStringLiteral("smoothAngle"), defaults.smoothAngleDegrees).toDouble();
    choices.texturePath = ToStd(store_->value(QStringLiteral("texture")).toString());
    choices.textureScaleU = store_->value(QStringLiteral("textureScaleU"), defaults.textureScaleU).toDouble();
    choices.textureScaleV = store_->value(QStringLiteral("textureScaleV"), defaults.textureScaleV).toDouble();
    // An open group would prefix every later key, so no return may come between beginGroup and
    // here.
    store_->endGroup();
    return choices;
}

void UserSettings::SetTunnelChoices(const TunnelDialogChoices& choices) {
    if (!store_) return;
    store_->beginGroup(QStringLiteral("tunnel"));
    store_->setValue(QStringLiteral("colour"), choices.colour);
    store_->setValue(QStringLiteral("detail"), choices.detailListPosition);
    store_->setValue(QStringLiteral("transparency"), choices.transparency);
    store_->setValue(QStringLiteral("dimPercent"), choices.dimPercent);
    store_->setValue(QStringLiteral("removeTunnelFlags"), choices.removeTunnelFlags);
    store_->setValue(QStringLiteral("dimColours"), choices.dimColours);
    store_->setValue(QStringLiteral("placeInTrack"), choices.placeInTrack);
    store_->setValue(QStringLiteral("doubleSided"), choices.doubleSided);
    store_->setValue(QStringLiteral("smoothWalls"), choices.smoothWalls);
    store_->setValue(QStringLiteral("smoothAngle"), choices.smoothAngleDegrees);
    store_->setValue(QStringLiteral("texture"), FromStd(choices.texturePath));
    store_->setValue(QStringLiteral("textureScaleU"), choices.textureScaleU);
    store_->setValue(QStringLiteral("textureScaleV"), choices.textureScaleV);
    store_->endGroup();
}

// Without a store nothing can be remembered, so every start counts as the first, even after
// MarkStarted.
bool UserSettings::FirstStart() const { return !store_ || !store_->value(QStringLiteral("started")).toBool(); }

void UserSettings::MarkStarted() {
    if (store_) store_->setValue(QStringLiteral("started"), true);
}

}  // namespace ostravel
