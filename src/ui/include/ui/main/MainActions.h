// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QUndoStack;
class QWidget;

namespace ostravel {

// The main window's commands, each one QAction with its text, tooltip,
// picture and shortcut, from which the menu bar, the toolbar and the
// shortcuts are all made. Every action belongs to the window (a child of
// it), with the window as the shortcut's reach. A tooltip names the
// command and its key, as "Mirror Tunnel ( M )".
class MainActions {
    Q_DECLARE_TR_FUNCTIONS(MainActions)

public:
    // Creates the actions as children of window; undo and redo follow the
    // history (their text names the step, they are enabled only when there
    // is one).
    MainActions(QMainWindow& window, QUndoStack& history);

    // File
    QAction* newShape = nullptr;
    QAction* open = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* makeObject = nullptr;
    QAction* quit = nullptr;
    // Edit
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* insertNode = nullptr;
    QAction* deleteNode = nullptr;
    QAction* mirror = nullptr;
    QAction* flip = nullptr;
    QAction* preShapeBox = nullptr;
    QAction* preShapeRounded = nullptr;
    QAction* showInside = nullptr;
    QAction* showOutside = nullptr;
    QAction* snap = nullptr;
    QAction* deselect = nullptr;
    // View
    QAction* zoomIn = nullptr;
    QAction* zoomOut = nullptr;
    QAction* showAll = nullptr;
    QAction* resetView = nullptr;
    // Help
    QAction* userGuide = nullptr;
    QAction* about = nullptr;

    // The recent shapes and tracks, filled each time they are shown.
    QMenu* recentShapes = nullptr;
    QMenu* recentTracks = nullptr;

    // Every action, in menu order.
    QList<QAction*> All() const;

    // The menu bar of File, Edit, View and Help.
    void FillMenuBar(QMainWindow& window) const;
    // The toolbar: the buttons of the original window in their order and
    // groups, the snap interval box and the mouse read-out at its end. The
    // Open and Make buttons hold the recent shapes and tracks (held down or
    // right-clicked).
    QToolBar* MakeToolBar(QMainWindow& window, QWidget* snapBox, QWidget* readOut) const;

    // The program's window icon: a simplified drawing at 16 pixels, the full
    // one above.
    static QIcon WindowIcon();
};

}  // namespace ostravel
