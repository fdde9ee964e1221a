// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/ReadErrors.h"

#include <QFileInfo>

namespace ostravel {

// Only the last part of the path reaches the user: File::Track with "/home/tracks/one.trk" and
// NoFile gives: There is no track file “one.trk”. The path is taken as UTF-8.
QString ReadErrors::Text(File file, const std::string& path, FailureKind kind) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    if (file == File::Track) {
        // There is no default, so a compiler that checks enum switches can point out a FailureKind
        // not handled here. Other leaves the switch for the general sentence below.
        switch (kind) {
            // The text given to tr(), quotation marks included, is the key to its translation, so
            // a changed character loses that translation until the catalogue is updated. The name
            // goes in afterwards, which keeps the key fixed.
            case FailureKind::NoFile: return tr("There is no track file \u201c%1\u201d.").arg(name);
            case FailureKind::Unreadable: return tr("The track \u201c%1\u201d cannot be read.").arg(name);
            case FailureKind::WrongKind: return tr("\u201c%1\u201d: this is not a Kavrondo track.").arg(name);
            case FailureKind::EndsEarly:
                return tr("The track \u201c%1\u201d cannot be opened: the file ends before the track is complete.")
                    .arg(name);
            case FailureKind::Damaged:
                return tr("The track \u201c%1\u201d cannot be opened: the file is damaged.").arg(name);
            case FailureKind::TooLarge: return tr("\u201c%1\u201d is too large to be a track.").arg(name);
            case FailureKind::Other: break;
        }
        return tr("The track \u201c%1\u201d cannot be opened.").arg(name);
    }
    // Every path through the track branch returns, so any other File value gets the tunnel shape
    // wording.
    switch (kind) {
        case FailureKind::NoFile: return tr("There is no tunnel shape file \u201c%1\u201d.").arg(name);
        case FailureKind::Unreadable: return tr("The tunnel shape \u201c%1\u201d cannot be read.").arg(name);
        case FailureKind::WrongKind: return tr("\u201c%1\u201d: this is not a tunnel shape.").arg(name);
        case FailureKind::EndsEarly:
            return tr("The tunnel shape \u201c%1\u201d cannot be opened: the file ends before its last node.")
                .arg(name);
        case FailureKind::Damaged:
            return tr("The tunnel shape \u201c%1\u201d cannot be opened: the file is damaged.").arg(name);
        case FailureKind::TooLarge: return tr("\u201c%1\u201d is too large to be a tunnel shape.").arg(name);
        case FailureKind::Other: break;
    }
    return tr("The tunnel shape \u201c%1\u201d cannot be opened.").arg(name);
}

}  // namespace ostravel
