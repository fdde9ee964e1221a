// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

#include "fileio/Status.h"

namespace ostravel {

// What the main window says when a track or a tunnel shape cannot be opened:
// what is wrong, in words, naming the file. The reader's own reason is the
// message's detail.
class ReadErrors {
    Q_DECLARE_TR_FUNCTIONS(ReadErrors)

public:
    enum class File { Track, Shape };

    static QString Text(File file, const std::string& path, FailureKind kind);
};

}  // namespace ostravel
