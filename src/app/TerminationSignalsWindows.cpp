// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QSessionManager>
#include <QWidget>

#include "TerminationSignals.h"

namespace ostravel {

namespace {

bool AnyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) return true;
    }
    return false;
}

}  // namespace

bool CloseWindowsOnTermination(QObject* owner, std::function<void()> beforeClosing) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return false;
    // Qt emits this inside the window procedure's WM_QUERYENDSESSION, and
    // answers Windows from the manager once it returns: a cancel keeps the
    // session (and the program) going. WM_ENDSESSION then ends the event
    // loop by itself.
    QObject::connect(
        app, &QGuiApplication::commitDataRequest, owner,
        [beforeClosing = std::move(beforeClosing)](QSessionManager& manager) {
            const bool mayAsk = manager.allowsInteraction();
            if (!mayAsk && beforeClosing) beforeClosing();
            QApplication::closeAllWindows();
            if (mayAsk && AnyWindowShown()) manager.cancel();
            manager.release();
        },
        Qt::DirectConnection);
    return true;
}

}  // namespace ostravel
