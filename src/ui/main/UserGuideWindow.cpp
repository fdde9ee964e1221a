// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/UserGuideWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace ostravel {

UserGuideWindow::UserGuideWindow(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("userGuide"));
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Ostravel User Guide"));
    setOpenExternalLinks(true);
    setAccessibleName(tr("User guide"));
    // About a page wide and most of a screen high, at the user's font.
    const int line = fontMetrics().height();
    resize(60 * line, 45 * line);
}

bool UserGuideWindow::Load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (path.empty() || !file.open(QIODevice::ReadOnly)) return false;
    const QFileInfo info(file);
    // The pictures are named from the guide's own folder.
    setSearchPaths({info.absolutePath()});
    document()->setBaseUrl(QUrl::fromLocalFile(info.absolutePath() + QLatin1Char('/')));
    setMarkdown(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace ostravel
