// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/MainActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#ifndef _WIN32
#include <QSvgRenderer>
#endif
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <initializer_list>

// The icons live in a static library, whose resource registration the linker
// would drop unless something refers to it.
static void InitUiResources() { Q_INIT_RESOURCE(ostravel); }

namespace ostravel {

namespace {

// An icon drawn from one of our SVG files at the given pixel sizes.
QIcon SvgIcon(const char* resource, std::initializer_list<int> sizes) {
#ifdef _WIN32
    // The pictures for Windows are ready-made PNG files, one per size, beside the SVG's name.
    // Cutting the four characters of ".svg" leaves the stem: ":/icons/new.svg" at size 16 becomes
    // ":/icons/new-16.png". The resource name must therefore end in a four-character extension.
    QString base = QString::fromLatin1(resource);
    base.chop(4);
    QIcon icon;
    // A picture that cannot be loaded is a null pixmap, which QIcon leaves out, so a missing size
    // gives an icon with fewer sizes and no error.
    for (int size : sizes) icon.addPixmap(QPixmap(QStringLiteral("%1-%2.png").arg(base).arg(size)));
    return icon;
#else
    QSvgRenderer renderer{QString::fromLatin1(resource)};
    QIcon icon;
    // A resource that is missing or no valid SVG gives an empty icon: the command then shows
    // without a picture but still works.
    if (!renderer.isValid()) return icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so it is cleared before the drawing is laid over
        // it; otherwise stray pixels would show wherever the SVG draws nothing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
#endif
}

// The icon theme's picture where a standard name fits, our own drawing
// otherwise and whenever the theme has none.
QIcon Picture(const char* resource, const char* themeName = nullptr) {
    // Our own drawing is made even when the theme's picture wins, because QIcon::fromTheme takes
    // its fallback as a finished icon.
    const QIcon own = SvgIcon(resource, {16, 32});
    return themeName ? QIcon::fromTheme(QLatin1String(themeName), own) : own;
}

// The keys of a standard command, with a fallback where the platform binds
// none.
QList<QKeySequence> Standard(QKeySequence::StandardKey key, const QKeySequence& fallback = {}) {
    // The order of the platform's list is kept, since the first key is the one a tooltip shows.
    // The fallback is used only for an empty list and is never added to keys the platform does
    // bind.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty() && !fallback.isEmpty()) keys.append(fallback);
    return keys;
}

// A command's tooltip: its name and its key, the key as the user reads it
// unless a label is given (the original window's "DEL").
QString TooltipWithKey(const QString& name, const QList<QKeySequence>& keys, const QString& keyLabel) {
    // Without keys the name stands alone, even if a label was given.
    if (keys.isEmpty()) return name;
    // Only the first key is shown, however many the command has. With the label "I", "Insert Node"
    // becomes "Insert Node ( I )".
    const QString key = keyLabel.isEmpty() ? keys.first().toString(QKeySequence::NativeText) : keyLabel;
    return name + QStringLiteral(" ( ") + key + QStringLiteral(" )");
}

// What Make needs for one action. The entries below are filled by position, so a field that is
// added or moved here shifts the meaning of their values; the last two may be left out.
struct ActionEntry {
    const char* name;     // the object name
    QString text;         // in the menu
    QString command;      // the tooltip's and the toolbar button's name of it
    QList<QKeySequence> keys;
    QIcon icon;
    bool checkable = false;
    QString keyLabel = {};
};

// Creates the action as a child of window, which deletes it. The object name is not translated,
// and MakeToolBar derives the names of its buttons from it.
QAction* Make(QMainWindow& window, const ActionEntry& entry) {
    auto* action = new QAction(entry.icon, entry.text, &window);
    action->setObjectName(QLatin1String(entry.name));
    action->setShortcuts(entry.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Set explicitly, the icon text no longer follows the menu text. It stays free of "&", and a
    // toolbar button keeps its name when undo and redo change their menu text.
    action->setIconText(entry.command);
    action->setToolTip(TooltipWithKey(entry.command, entry.keys, entry.keyLabel));
    action->setStatusTip(entry.command);
    action->setCheckable(entry.checkable);
    // Every checkable command starts switched on. Nothing is connected to the new action yet, so
    // whoever depends on its state has to read it once or start from "on" too.
    if (entry.checkable) action->setChecked(true);
    window.addAction(action);  // its keys work wherever the window has the focus
    return action;
}

// The order matters: the first key is the one the tooltip names where the entry has no label.
QList<QKeySequence> Keys(std::initializer_list<QKeySequence> keys) { return QList<QKeySequence>(keys); }

}  // namespace

// The resources are registered here as well as in the constructor, so the icon can be asked for
// before or after the actions exist; registering them again does no harm.
QIcon MainActions::WindowIcon() {
    InitUiResources();
    QIcon icon = SvgIcon(":/icons/ostravel-16.svg", {16});
    const QIcon large = SvgIcon(":/icons/ostravel.svg", {32, 48, 64});
    // Merges the larger sizes into the icon that holds the 16 pixel picture. The smallest size
    // thus has a drawing of its own, while 32, 48 and 64 come from the other file.
    for (const QSize& size : large.availableSizes()) icon.addPixmap(large.pixmap(size));
    return icon;
}

// Builds the commands, ties undo and redo to history and creates the two empty menus for recent
// files. The connections to history capture this object, so it must stay at its address for as
// long as history can still signal to the actions.
MainActions::MainActions(QMainWindow& window, QUndoStack& history) {
    InitUiResources();
    QList<QKeySequence> redoKeys = Standard(QKeySequence::Redo);
    // Ctrl+Y repeats a step on every platform. It is added at the end, so a redo key of the
    // platform's own stays first and is the one the tooltip shows.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Here our own key leads and the platform's follow, so the tooltip names Ctrl+Shift+S
    // everywhere. The check below keeps a platform that binds the same key from listing it twice.
    QList<QKeySequence> saveAsKeys = Keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::SaveAs))
        if (!saveAsKeys.contains(key)) saveAsKeys.append(key);

    newShape = Make(window, {"actionNew", tr("&New"), tr("New Tunnel Shape"), Standard(QKeySequence::New),
                             Picture(":/icons/new.svg", "document-new")});
    open = Make(window, {"actionOpen", tr("&Open..."), tr("Open Tunnel Shape..."), Standard(QKeySequence::Open),
                         Picture(":/icons/open.svg", "document-open")});
    save = Make(window, {"actionSave", tr("&Save"), tr("Save Tunnel Shape..."), Standard(QKeySequence::Save),
                         Picture(":/icons/save.svg", "document-save")});
    // There is no drawing of our own for this command: a theme without the picture leaves it
    // without an icon. The same holds for quit, showAll, userGuide and about.
    saveAs = Make(window, {"actionSaveAs", tr("Save &As..."), tr("Save Tunnel Shape As..."), saveAsKeys,
                           QIcon::fromTheme(QStringLiteral("document-save-as"))});
    makeObject = Make(window, {"actionMakeObject", tr("&Make 3DS Object for Track..."),
                               tr("Make 3DS Object for Track..."), Keys({QKeySequence(Qt::CTRL | Qt::Key_T)}),
                               Picture(":/icons/make-object.svg")});
    quit = Make(window, {"actionQuit", tr("&Quit"), tr("Quit Ostravel"),
                         Standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
                         QIcon::fromTheme(QStringLiteral("application-exit"))});

    undo = Make(window, {"actionUndo", tr("&Undo"), tr("Undo"), Standard(QKeySequence::Undo),
                         Picture(":/icons/undo.svg", "edit-undo")});
    redo = Make(window, {"actionRedo", tr("&Redo"), tr("Redo"), redoKeys, Picture(":/icons/redo.svg", "edit-redo")});
    insertNode = Make(window, {"actionInsertNode", tr("&Insert Node"), tr("Insert Node"),
                               Keys({QKeySequence(Qt::Key_I), QKeySequence(Qt::SHIFT | Qt::Key_I)}),
                               Picture(":/icons/insert-node.svg"), false, QStringLiteral("I")});
    deleteNode = Make(window, {"actionDeleteNode", tr("&Delete Node"), tr("Delete Node"),
                               Keys({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}),
                               Picture(":/icons/delete-node.svg"), false, QStringLiteral("DEL")});
    mirror = Make(window, {"actionMirror", tr("&Mirror Tunnel"), tr("Mirror Tunnel"),
                           Keys({QKeySequence(Qt::Key_M), QKeySequence(Qt::SHIFT | Qt::Key_M)}),
                           Picture(":/icons/mirror.svg", "object-flip-horizontal"), false, QStringLiteral("M")});
    flip = Make(window, {"actionFlip", tr("&Flip Tunnel"), tr("Flip Tunnel"),
                         Keys({QKeySequence(Qt::Key_F), QKeySequence(Qt::SHIFT | Qt::Key_F)}),
                         Picture(":/icons/flip.svg", "object-flip-vertical"), false, QStringLiteral("F")});
    preShapeBox = Make(window, {"actionPreShapeBox", tr("Pre-Shape - &Box"), tr("Pre-Shape - Box"),
                                Keys({QKeySequence(Qt::CTRL | Qt::Key_1)}), Picture(":/icons/box-shape.svg")});
    preShapeRounded =
        Make(window, {"actionPreShapeRounded", tr("Pre-Shape - &Rounded"), tr("Pre-Shape - Rounded"),
                      Keys({QKeySequence(Qt::CTRL | Qt::Key_2)}), Picture(":/icons/rounded-shape.svg")});
    showInside = Make(window, {"actionShowInside", tr("Show I&nside Nodes"), tr("Show Inside Nodes"),
                               Keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)}),
                               Picture(":/icons/show-inside.svg"), true});
    showOutside = Make(window, {"actionShowOutside", tr("Show O&utside Nodes"), tr("Show Outside Nodes"),
                                Keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}),
                                Picture(":/icons/show-outside.svg"), true});
    snap = Make(window, {"actionSnap", tr("S&nap to the Interval"), tr("Snap"),
                         Keys({QKeySequence(Qt::Key_S), QKeySequence(Qt::SHIFT | Qt::Key_S)}),
                         Picture(":/icons/snap.svg"), true, QStringLiteral("S")});
    // Escape works across the window as a shortcut of this action. The command has no icon and no
    // toolbar button; it is reached by the key and the Edit menu.
    deselect = Make(window, {"actionDeselect", tr("D&eselect"), tr("Deselect"), Keys({QKeySequence(Qt::Key_Escape)}),
                             QIcon()});

    // Both the main keyboard's keys and the keypad's (a shortcut without the
    // keypad matches the keypad's key too), with and without Shift.
    zoomIn = Make(window, {"actionZoomIn", tr("Zoom &In"), tr("Zoom In"),
                           Keys({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::SHIFT | Qt::Key_Plus),
                                 QKeySequence(Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                 QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
                           Picture(":/icons/zoom-in.svg", "zoom-in"), false, QStringLiteral("+")});
    // The underscore is what the minus key gives with Shift on many keyboards; it is listed with
    // and without the modifier so that either form of the key event matches.
    zoomOut = Make(window, {"actionZoomOut", tr("Zoom &Out"), tr("Zoom Out"),
                            Keys({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::Key_Underscore),
                                  QKeySequence(Qt::SHIFT | Qt::Key_Underscore), QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
                            Picture(":/icons/zoom-out.svg", "zoom-out"), false, QStringLiteral("-")});
    showAll = Make(window, {"actionShowAll", tr("Show &All"), tr("Show All"), Keys({QKeySequence(Qt::Key_Home)}),
                            QIcon::fromTheme(QStringLiteral("zoom-fit-best"))});
    resetView = Make(window, {"actionResetView", tr("&Reset View"), tr("Reset Default Zoom"),
                              Keys({QKeySequence(Qt::Key_Slash), QKeySequence(Qt::CTRL | Qt::Key_0)}),
                              Picture(":/icons/zoom-original.svg", "zoom-original"), false, QStringLiteral("/")});

    userGuide = Make(window, {"actionUserGuide", tr("Ostravel &User Guide"), tr("User Guide"),
                              Standard(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)),
                              QIcon::fromTheme(QStringLiteral("help-contents"))});
    about = Make(window, {"actionAbout", tr("&About Ostravel"), tr("About Ostravel"), {},
                          QIcon::fromTheme(QStringLiteral("help-about"))});
    // Explicit roles let macOS move these two into the application menu without guessing from
    // their text, which is translated.
    about->setMenuRole(QAction::AboutRole);
    quit->setMenuRole(QAction::QuitRole);

    // Undo and redo name the step they take back or again.
    undo->setEnabled(false);
    redo->setEnabled(false);
    // The signals tell only of changes, so the disabled start above fits a history that has
    // nothing to undo or redo when it is handed in.
    QObject::connect(&history, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    QObject::connect(&history, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    const QList<QKeySequence> undoKeys = undo->shortcuts();
    // An empty step gives the plain words. A step called "Mirror" would give the menu text "&Undo
    // Mirror" and a tooltip of "Undo Mirror" with the first undo key after it. The new tooltip
    // also reaches the toolbar button's accessible description through the connection made in
    // MakeToolBar.
    QObject::connect(&history, &QUndoStack::undoTextChanged, undo, [this, undoKeys](const QString& step) {
        const QString name = step.isEmpty() ? tr("Undo") : tr("Undo %1").arg(step);
        undo->setText(step.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(step));
        undo->setToolTip(TooltipWithKey(name, undoKeys, QString()));
    });
    QObject::connect(&history, &QUndoStack::redoTextChanged, redo, [this, redoKeys](const QString& step) {
        const QString name = step.isEmpty() ? tr("Redo") : tr("Redo %1").arg(step);
        redo->setText(step.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(step));
        redo->setToolTip(TooltipWithKey(name, redoKeys, QString()));
    });

    // Both menus are created empty and belong to the window. The menu bar and the toolbar buttons
    // show the same menu objects, so filling them once serves both places.
    recentShapes = new QMenu(tr("Open &Recent"), &window);
    recentShapes->setObjectName(QStringLiteral("recentShapesMenu"));
    recentTracks = new QMenu(tr("Recent &Tracks"), &window);
    recentTracks->setObjectName(QStringLiteral("recentTracksMenu"));
}

// The list is kept by hand: an action added to the constructor must be added here too, or callers
// that go through all commands will miss it.
QList<QAction*> MainActions::All() const {
    return {newShape,    open,           save,       saveAs,      makeObject, quit,    undo,
            redo,        insertNode,     deleteNode, mirror,      flip,       preShapeBox,
            preShapeRounded, showInside, showOutside, snap,       deselect,   zoomIn,  zoomOut,
            showAll,     resetView,      userGuide,  about};
}

// Meant to be called once for a window, since each call appends the menus again. The actions are
// shared with the toolbar, so their enabled and checked states agree in both.
void MainActions::FillMenuBar(QMainWindow& window) const {
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addActions({newShape, open});
    file->addMenu(recentShapes);
    file->addActions({save, saveAs});
    file->addSeparator();
    file->addAction(makeObject);
    file->addMenu(recentTracks);
    file->addSeparator();
    file->addAction(quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addActions({undo, redo});
    edit->addSeparator();
    edit->addActions({insertNode, deleteNode, deselect});
    edit->addSeparator();
    edit->addActions({mirror, flip});
    edit->addSeparator();
    edit->addActions({preShapeBox, preShapeRounded});
    edit->addSeparator();
    edit->addActions({showInside, showOutside, snap});

    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->addActions({zoomIn, zoomOut});
    view->addSeparator();
    view->addActions({showAll, resetView});

    QMenu* help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(userGuide);
    help->addSeparator();
    help->addAction(about);
}

// Builds the toolbar from the same actions as the menus and adds it to window, which owns it. The
// bar takes ownership of snapBox and readOut.
QToolBar* MainActions::MakeToolBar(QMainWindow& window, QWidget* snapBox, QWidget* readOut) const {
    auto* bar = new QToolBar(tr("Tools"), &window);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // One inner list for each run of buttons between separators. Commands left out here, such as
    // saveAs and showAll, are reached by menu and key.
    const QList<QList<QAction*>> groups = {
        {newShape, open, save}, {makeObject}, {showInside, showOutside}, {preShapeBox, preShapeRounded},
        {mirror, flip, insertNode, deleteNode}, {undo, redo}, {zoomIn, zoomOut, resetView}, {snap},
    };
    for (const QList<QAction*>& group : groups) {
        // The bar is empty only before the first group, so separators stand between groups and
        // none at the start.
        if (!bar->actions().isEmpty()) bar->addSeparator();
        for (QAction* action : group) {
            bar->addAction(action);
            QWidget* button = bar->widgetForAction(action);
            // Buttons take no part in the tab order: the keys reach every
            // command, the editor keeps the keyboard.
            button->setFocusPolicy(Qt::NoFocus);
            // "actionMakeObject" gives "MakeObject", then "makeObject" and finally the button name
            // "makeObjectButton". An action placed on the bar needs a name that starts with
            // "action" and goes on after it, as the next line changes the first remaining letter.
            QString role = action->objectName().mid(6);  // after "action"
            role[0] = role[0].toLower();
            button->setObjectName(role + QStringLiteral("Button"));
            button->setAccessibleName(action->iconText());
            button->setAccessibleDescription(action->toolTip());
            // Undo and redo change their tooltips with each step, and the description has to
            // follow. With the button as context, the connection ends when the button is deleted.
            QObject::connect(action, &QAction::changed, button, [button, action] {
                button->setAccessibleDescription(action->toolTip());
            });
        }
    }
    // No separator comes first: snap is the last group, so its box stands right beside the snap
    // button.
    bar->addWidget(snapBox);
    bar->addSeparator();
    bar->addWidget(readOut);
    // The recent files on the buttons that open them, shown when the button
    // is held down or clicked with the right button.
    for (const auto& [action, menu] : {std::pair{open, recentShapes}, std::pair{makeObject, recentTracks}}) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button) continue;
        button->setMenu(menu);
        // A short click still triggers the action itself; the menu opens only when the button is
        // held down.
        button->setPopupMode(QToolButton::DelayedPopup);
        // The button then signals a right click itself, and the toolbar's own context menu does
        // not open in its place.
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the button's coordinates, while popup expects a point on the
        // screen.
        QObject::connect(button, &QWidget::customContextMenuRequested, menu,
                         [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    }
    window.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

}  // namespace ostravel
