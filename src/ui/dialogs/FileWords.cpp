// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialogs/FileWords.h"

#include <QDir>
#include <QFileInfo>

#include "fileio/FilePath.h"

namespace ostravel {

namespace {

// Passing the size as well as the pointer keeps text after a null byte, which a bare char pointer
// would cut off. The bytes are read as UTF-8.
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// For display: the separators become the system's own and curly quotes are added, so the result is
// not a path that can be opened.
QString Quoted(const std::string& path) {
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(FromStd(path)));
}

}  // namespace

// The phrases bring their own article, so that they fit behind "is" or after a comma. The switch
// has no default, which lets a compiler point out a FileKind without a case; a value outside the
// enum falls through to "a file".
QString FileWords::Kind(FileKind kind) {
    switch (kind) {
        case FileKind::None: return tr("no file");
        case FileKind::Empty: return tr("an empty file");
        case FileKind::Track: return tr("a track file");
        case FileKind::Shape: return tr("a tunnel shape");
        case FileKind::Mesh3ds: return tr("a 3DS file");
        case FileKind::Gltf: return tr("a glTF file");
        case FileKind::Obj: return tr("an OBJ file");
        case FileKind::Mtl: return tr("a material library");
        case FileKind::Png: return tr("a PNG picture");
        case FileKind::Picture: return tr("a picture");
        case FileKind::NotAFile: return tr("not a file");
        case FileKind::Unreadable: return tr("a file that cannot be read");
        case FileKind::Other: return tr("a file of another kind");
    }
    return tr("a file");
}

// A path that resolves to itself, or has no realPath, gives "“a.png” is a track file"; a link
// names its target too. The values go into one arg() call, so a "%2" inside a file name is not
// taken for a placeholder.
QString FileWords::IsKind(const std::string& path, const KindCheck& check) {
    if (check.realPath.empty() || check.realPath == path) return tr("%1 is %2").arg(Quoted(path), Kind(check.found));
    return tr("%1 leads to %2, %3").arg(Quoted(path), Quoted(check.realPath), Kind(check.found));
}

QString FileWords::ReplacedLine(const KindCheck& check) {
    return tr("%1 (%2)").arg(Quoted(check.realPath), Kind(check.found));
}

// One file is named within the question. Otherwise the files follow one to a line, each line
// starting with its own line break.
QString FileWords::ReplaceQuestion(const std::vector<KindCheck>& replaced) {
    if (replaced.size() == 1)
        return tr("%1 is already there. Replace it?").arg(ReplacedLine(replaced.front()));
    QString lines;
    for (const KindCheck& check : replaced) lines += QLatin1Char('\n') + ReplacedLine(check);
    return tr("These files are already there:\n%1\n\nReplace them?").arg(lines);
}

QString FileWords::ReplaceTitle() { return tr("Replace Files?"); }

QString FileWords::NameRefused(const std::string& path) {
    return tr("Windows cannot hold the name %1, and the tracks and their scenery are used on Windows. Nothing was "
              "written; choose another name.")
        .arg(Quoted(LastPathComponent(path)));
}

QString FileWords::FileName(const std::string& path) { return QFileInfo(FromStd(path)).fileName(); }

}  // namespace ostravel
