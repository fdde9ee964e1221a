// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>

#include <string>

namespace ostravel {

// Help's user guide: the program's guide (docs/user-guide.md, installed
// beside the program) shown as formatted text in a window of its own, with
// its pictures; links to other pages open in the user's browser.
class UserGuideWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit UserGuideWindow(QWidget* parent = nullptr);

    // Reads the guide; false when it cannot be read.
    bool Load(const std::string& path);
};

}  // namespace ostravel
