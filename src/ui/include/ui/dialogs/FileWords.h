// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the windows say about a file a command would write: what kind of
// file is there (behind any link), the question before one is replaced and
// the refusal of a name Windows cannot hold, in the program's words and so
// in the user's language. The core's own account stays the detail.

#include <QCoreApplication>
#include <QString>

#include <string>
#include <vector>

#include "tunnel/FileKinds.h"

namespace ostravel {

class FileWords {
    Q_DECLARE_TR_FUNCTIONS(FileWords)

public:
    // How a kind is called: "a track file", "a tunnel shape", "a picture", ...
    static QString Kind(FileKind kind);
    // The file a check looked at and what it is: "“/p/oval.kvtrack” is a
    // track file", or, for a link, "“/p/o.3ds” leads to “/p/oval.kvtrack”,
    // a track file".
    static QString IsKind(const std::string& path, const KindCheck& check);
    // One line of a replace question: "“/p/oval.3ds” (a 3DS file)", naming
    // the file behind any link.
    static QString ReplacedLine(const KindCheck& check);
    // The question before the files checked are replaced (at least one).
    static QString ReplaceQuestion(const std::vector<KindCheck>& replaced);
    static QString ReplaceTitle();
    // The refusal of a name Windows cannot hold.
    static QString NameRefused(const std::string& path);
    // The name of a file: the part after its folder.
    static QString FileName(const std::string& path);
};

}  // namespace ostravel
