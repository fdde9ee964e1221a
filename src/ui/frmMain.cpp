/*
 * Runs the window in which a tunnel shape is drawn, turning buttons, keys, mouse, recent files and
 * drops into changes of the AppState it is given. Handlers change the shape through EditShape,
 * which compares the node ring before and after and pushes an undo step, while zoom and pan touch
 * just the view. DrawShape then paints the result into the picture's image. Unsaved work is found
 * by comparing the shape with cleanShape_, and MayReplaceDrawing asks about it before the drawing
 * gives way. The controls and the status bar must be built before ShowStatus or the resize
 * handling, which use them unchecked.
 */
#include "ui/frmMain.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "ostravel/Version.h"
#include "shape/RingEdit.h"
#include "shape/ShapeEditing.h"
#include "shape/ShapeFile.h"
#include "tunnel/OpenTrack.h"
#include "ui/ProgramFolder.h"
#include "ui/ShapeEditCommand.h"
#include "ui/ShapeRaster.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"
#include "ui/frmTunnelSettings.h"

// The icons live in a static library, whose resource registration the linker
// would drop unless something refers to it.
static void InitUiResources() { Q_INIT_RESOURCE(ostravel); }

namespace ostravel {

namespace {

// The layout is written in twips and converted where it is used; a label's 195 twips come to the
// 13 pixels named below.
constexpr int Px(int twips) { return TwipsToPixels(twips); }

constexpr int kToolbarHeightTwips = 480;  // picture_'s top
// Neighbouring buttons start 420 twips apart, so each overlaps the next by 15 twips and their
// borders share a line.
constexpr int kButtonTwips = 435;
constexpr int kClientWidthTwips = 11880;
constexpr int kClientHeightTwips = 8490;
// Just the starting size: Form_Resize stretches the picture to the window's right edge and down to
// the status bar.
constexpr int kPictureWidthTwips = 11775;
constexpr int kPictureHeightTwips = 7275;
// The toolbar's text has to fit 13-pixel labels and a 19-pixel text box.
constexpr int kToolbarFontPixels = 11;
// The undo and redo buttons sit in the gap between the edit and the zoom
// buttons.
constexpr int kUndoLeftTwips = 5670;
// 420 twips after the undo button, the same step as in the other groups. The button ends at 6090 +
// 435 = 6525, short of Zoom In at 6720.
constexpr int kRedoLeftTwips = 6090;
// Narrower than the toolbar's last control, or lower than the toolbar with a
// strip of picture and the status bar, the window cannot be made.
constexpr int kMinimumWidthTwips = 11535 + 60;  // the read-out's frame and its margin
// In pixels, unlike the twips around it; the constructor adds it to the toolbar height after that
// has been converted.
constexpr int kMinimumPictureHeight = 96;

const char* const kCaptionStart = "Ostravel - v";  // followed by the version
// A description and its pattern, separated by '|'. ParseFilterText splits at ':' as well, so
// neither part may hold a colon. The filter index 1 given to the dialogs counts from one and means
// this single pair.
const char* const kShapeFilter = "KVTS Tunnel Shapes (*.kvts)|*.kvts";
const char* const kTrackFilter = "Kavrondo Track Files (*.kvtrack)|*.kvtrack";
const char* const kErrorCaption = "Error!";

// Indexes of shapeToolButtons_.
enum ShapeTool {
    // The values are array slots, arguments of btnShapeTools_Click and the endings of object names
    // such as "btnShapeTools_5", so renumbering changes all three together.
    kNew = 0,
    kInsert = 1,
    kDelete = 2,
    kOpenShape = 3,
    kSaveShape = 4,
    kZoomIn = 5,
    kZoomOut = 6,
    kResetZoom = 7,
    kMirror = 8,
    kFlip = 9,
};

// The shortcut keys and the btnShapeTools command each runs. Shift and the
// other modifiers make no difference; only the keypad does, for the keys
// where the keypad and the main keyboard share a Qt key.
enum class KeyPlace { Anywhere, Keypad, MainKeyboard };

// One way to reach a command. A command may have several rows, as zooming in has, and
// ShortcutCommand takes the first row that fits both the key and its place.
struct ShortcutKey {
    int key;
    KeyPlace where;
    int command;
};

// Key_Equal and Key_Underscore stand for main-keyboard keys, so a keypad that has an = key of its
// own does not zoom with it.
constexpr ShortcutKey kShortcutKeys[] = {
    {Qt::Key_I, KeyPlace::Anywhere, kInsert},
    {Qt::Key_Delete, KeyPlace::Anywhere, kDelete},
    {Qt::Key_Plus, KeyPlace::Anywhere, kZoomIn},             // the keypad's + and Shift with the =/+ key
    {Qt::Key_Equal, KeyPlace::MainKeyboard, kZoomIn},        // the =/+ key
    {Qt::Key_Minus, KeyPlace::Anywhere, kZoomOut},           // the keypad's - and the -/_ key
    {Qt::Key_Underscore, KeyPlace::MainKeyboard, kZoomOut},  // Shift with the -/_ key
    {Qt::Key_Slash, KeyPlace::Anywhere, kResetZoom},  // the keypad's and the main keyboard's
    {Qt::Key_M, KeyPlace::Anywhere, kMirror},
    {Qt::Key_F, KeyPlace::Anywhere, kFlip},
};

// Text leaves Qt as UTF-8, the encoding FromStd reads, so a path survives the way there and back.
std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

// The largest pixel size up to the toolbar's at which every sample text fits
// the box, so that no caption is clipped whatever the system font.
QFont FittingFont(QFont font, QSize box, std::initializer_list<const char*> samples) {
    // Tries 11 pixels, then 10, down to 7. If even 7 does not fit, the loop ends anyway and the
    // font is returned at 7, so a caption can still be clipped in a very narrow box.
    for (int pixels = kToolbarFontPixels; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        // The line height may exceed the box by 2 pixels: a 13-pixel label accepts a font whose
        // height() is 15. The width gets no such allowance.
        bool fits = metrics.height() <= box.height() + 2;
        for (const char* sample : samples) fits = fits && metrics.horizontalAdvance(sample) <= box.width();
        if (fits) break;
    }
    return font;
}

// The toolbar's pictures: the icon theme's where a standard name fits, our
// own drawings otherwise and whenever the theme has none.
enum class ToolbarPicture {
    // A new value needs a row in kPictures as well; without one ToolbarIcon returns an empty icon
    // and the button shows no picture.
    New, Open, Save, MakeObject, ShowInside, ShowOutside, BoxShape, RoundedShape,
    Mirror, Flip, InsertNode, DeleteNode, Undo, Redo, ZoomIn, ZoomOut, ZoomReset, Snap,
};

struct PictureSource {
    ToolbarPicture picture;
    const char* themeName;  // nullptr: no standard name fits
    // Needed in rows with a theme name too, because it is the fallback when the icon theme lacks
    // that name.
    const char* resource;
};

constexpr PictureSource kPictures[] = {
    {ToolbarPicture::New, "document-new", ":/icons/new.svg"},
    {ToolbarPicture::Open, "document-open", ":/icons/open.svg"},
    {ToolbarPicture::Save, "document-save", ":/icons/save.svg"},
    {ToolbarPicture::MakeObject, nullptr, ":/icons/make-object.svg"},
    {ToolbarPicture::ShowInside, nullptr, ":/icons/show-inside.svg"},
    {ToolbarPicture::ShowOutside, nullptr, ":/icons/show-outside.svg"},
    {ToolbarPicture::BoxShape, nullptr, ":/icons/box-shape.svg"},
    {ToolbarPicture::RoundedShape, nullptr, ":/icons/rounded-shape.svg"},
    {ToolbarPicture::Mirror, "object-flip-horizontal", ":/icons/mirror.svg"},
    {ToolbarPicture::Flip, "object-flip-vertical", ":/icons/flip.svg"},
    {ToolbarPicture::InsertNode, nullptr, ":/icons/insert-node.svg"},
    {ToolbarPicture::DeleteNode, nullptr, ":/icons/delete-node.svg"},
    {ToolbarPicture::Undo, "edit-undo", ":/icons/undo.svg"},
    {ToolbarPicture::Redo, "edit-redo", ":/icons/redo.svg"},
    {ToolbarPicture::ZoomIn, "zoom-in", ":/icons/zoom-in.svg"},
    {ToolbarPicture::ZoomOut, "zoom-out", ":/icons/zoom-out.svg"},
    {ToolbarPicture::ZoomReset, "zoom-original", ":/icons/zoom-original.svg"},
    {ToolbarPicture::Snap, nullptr, ":/icons/snap.svg"},
};

// An icon drawn from one of our SVG files at the given pixel sizes.
QIcon SvgIcon(const char* resource, std::initializer_list<int> sizes) {
    // A resource that is missing or cannot be parsed gives an empty icon rather than an error.
    QSvgRenderer renderer{QString(resource)};
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents, so without this fill the areas the drawing leaves
        // open could show stray pixels.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Painting has to end before the pixmap is copied into the icon, as a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Our own drawing is rendered even when the theme has the icon, because fromTheme wants its
// fallback up front. The buttons show icons at 16 pixels; the 32-pixel drawing gives QIcon a
// sharper source on scaled screens.
QIcon ToolbarIcon(ToolbarPicture picture) {
    for (const PictureSource& source : kPictures) {
        if (source.picture != picture) continue;
        QIcon own = SvgIcon(source.resource, {16, 32});
        return source.themeName ? QIcon::fromTheme(source.themeName, own) : own;
    }
    return QIcon();
}

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The files a drop brings that the window opens: the first local file, if
// it is a shape or a track.
QString DroppedFile(const QMimeData* data) {
    // The first local file decides alone. A drop of notes.txt and then a.kvts gives an empty
    // result, while web links ahead of a local file are passed over. The suffix is lowered first,
    // so A.KVTS counts as a shape. An empty string means there is nothing to open.
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("kvts") || suffix == QLatin1String("kvtrack")) return path;
        return {};
    }
    return {};
}

}  // namespace

frmMain::frmMain(AppState& state, DialogLayer& dialogs, std::string programFolder, QSettings* settings,
                 QWidget* parent)
    : QWidget(parent),
      state_(state),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      settings_(settings) {
    // Must come before the first SvgIcon, which reads its drawing from these resources.
    InitUiResources();
    setObjectName("frmMain");
    setWindowTitle(QString::fromLatin1(kCaptionStart) + QString::fromLatin1(kVersion));
    // The window icon: a simplified drawing for 16 pixels, the full one above.
    QIcon icon = SvgIcon(":/icons/ostravel-16.svg", {16});
    // The three larger drawings are copied into the same icon, which then holds 16, 32, 48 and 64
    // pixels for the window system to choose from.
    const QIcon large = SvgIcon(":/icons/ostravel.svg", {32, 48, 64});
    for (const QSize& size : large.availableSizes()) icon.addPixmap(large.pixmap(size));
    setWindowIcon(icon);
    setAcceptDrops(true);
    BuildControls();
    BuildStatusBar();
    BuildShortcuts();
    setMinimumSize(Px(kMinimumWidthTwips), Px(kToolbarHeightTwips) + kMinimumPictureHeight + kStatusBarHeight);
    // The picture's specified size, and the status bar below it.
    resize(Px(kClientWidthTwips), Px(kClientHeightTwips) + kStatusBarHeight);
    Form_Load();
    // The starting box counts as saved, so closing the window or opening a file straight after the
    // start asks no question.
    cleanShape_ = state_.tunnelShape;
    ShowStatus();
    // The message has no timeout. It stays until something clears it, as the indexChanged handler
    // does at the first edit.
    if (settings_.FirstStart()) {
        statusBar_->showMessage(QString::fromLatin1(kFirstStartHint));
        settings_.MarkStarted();
    }
}

frmMain::~frmMain() = default;

// The window is the button's parent and deletes it. The name may come from a temporary string,
// since setObjectName makes its own QString of it.
QToolButton* frmMain::MakeToolButton(const char* name, int leftTwips, const char* tooltip, const QIcon& icon,
                                     bool checkable) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setGeometry(Px(leftTwips), 0, Px(kButtonTwips), Px(kButtonTwips));
    button->setToolTip(tooltip);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    // A click leaves the keyboard where it is, normally with the picture, whose keys run the
    // shortcuts. The click handlers still call FocusEditor for the case where the snap box had it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(checkable);
    return button;
}

void frmMain::BuildControls() {
    QFont toolbarFont = font();
    toolbarFont.setPixelSize(kToolbarFontPixels);
    QFont boldFont = toolbarFont;
    boldFont.setBold(true);

    // The read-out's frame first, so that its labels lie on top of it.
    readOutFrame_ = new QLabel(this);
    readOutFrame_->setObjectName("Label3");
    readOutFrame_->setGeometry(Px(9660), Px(60), Px(1875), Px(315));
    readOutFrame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    readOutFrame_->setLineWidth(1);

    picture_ = new ShapePicture(this);
    picture_->setObjectName("pbShape");
    picture_->setGeometry(0, Px(kToolbarHeightTwips), Px(kPictureWidthTwips), Px(kPictureHeightTwips));
    connect(picture_, &ShapePicture::mouseDown, this, &frmMain::pbShape_MouseDown);
    connect(picture_, &ShapePicture::mouseMove, this, &frmMain::pbShape_MouseMove);
    connect(picture_, &ShapePicture::mouseUp, this, &frmMain::pbShape_MouseUp);
    connect(picture_, &ShapePicture::wheel, this, &frmMain::pbShape_Wheel);

    // One row serves three groups of buttons. The index is the array slot, the ending of the
    // object name and the argument of the click handler; left is in twips.
    struct ToolButtonRow {
        int index;
        int left;
        const char* tooltip;
        ToolbarPicture picture;
    };
    const ToolButtonRow shapeTools[] = {
        {kNew, 0, "New Tunnel Shape", ToolbarPicture::New},
        {kOpenShape, 420, "Open Tunnel Shape...", ToolbarPicture::Open},
        {kSaveShape, 840, "Save Tunnel Shape...", ToolbarPicture::Save},
        {kMirror, 3780, "Mirror Tunnel ( M )", ToolbarPicture::Mirror},
        {kFlip, 4200, "Flip Tunnel ( F )", ToolbarPicture::Flip},
        {kInsert, 4620, "Insert Node ( I )", ToolbarPicture::InsertNode},
        {kDelete, 5040, "Delete Node ( DEL )", ToolbarPicture::DeleteNode},
        {kZoomIn, 6720, "Zoom In ( + )", ToolbarPicture::ZoomIn},
        {kZoomOut, 7140, "Zoom Out ( - )", ToolbarPicture::ZoomOut},
        {kResetZoom, 7560, "Reset Default Zoom ( / )", ToolbarPicture::ZoomReset},
    };
    for (const ToolButtonRow& row : shapeTools) {
        const std::string name = "btnShapeTools_" + std::to_string(row.index);
        QToolButton* button = MakeToolButton(name.c_str(), row.left, row.tooltip, ToolbarIcon(row.picture), false);
        shapeToolButtons_[static_cast<std::size_t>(row.index)] = button;
        // The index is copied into the lambda, because the table and its rows are gone by the time
        // a click arrives.
        connect(button, &QToolButton::clicked, this, [this, index = row.index] { btnShapeTools_Click(index); });
    }

    toolBarButtons_[0] = MakeToolButton("btnToolBar_0", 1320, "Make 3DS Object for Track...",
                                        ToolbarIcon(ToolbarPicture::MakeObject), false);
    connect(toolBarButtons_[0], &QToolButton::clicked, this, [this] { btnToolBar_Click(0); });
    // Both buttons have to exist by now, as each menu is attached to its button and owned by it.
    RecentMenu(shapeToolButtons_[kOpenShape], UserSettings::Recent::Shapes);
    RecentMenu(toolBarButtons_[0], UserSettings::Recent::Tracks);

    undoButton_ = MakeToolButton("btnUndo", kUndoLeftTwips, "Undo ( Ctrl+Z )", ToolbarIcon(ToolbarPicture::Undo),
                                 false);
    redoButton_ = MakeToolButton("btnRedo", kRedoLeftTwips, "Redo ( Ctrl+Shift+Z )",
                                 ToolbarIcon(ToolbarPicture::Redo), false);
    // The stack signals changes of canUndo and canRedo and not their first value, so the state
    // that fits an empty stack is set by hand.
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(false);
    connect(undoButton_, &QToolButton::clicked, this, &frmMain::Undo);
    connect(redoButton_, &QToolButton::clicked, this, &frmMain::Redo);
    connect(&undoStack_, &QUndoStack::canUndoChanged, undoButton_, &QToolButton::setEnabled);
    connect(&undoStack_, &QUndoStack::canRedoChanged, redoButton_, &QToolButton::setEnabled);
    // Pushing, undoing and redoing all move through this signal, so the edit handlers need not
    // refresh the file name and node count themselves.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        statusBar_->clearMessage();  // the first change ends the hint
        ShowStatus();
    });

    const ToolButtonRow showNodes[] = {
        {0, 1860, "Show Inside Nodes", ToolbarPicture::ShowInside},
        {1, 2280, "Show Outside Nodes", ToolbarPicture::ShowOutside},
    };
    for (const ToolButtonRow& row : showNodes) {
        const std::string name = "chkShowNodes_" + std::to_string(row.index);
        QToolButton* toggle = MakeToolButton(name.c_str(), row.left, row.tooltip, ToolbarIcon(row.picture), true);
        toggle->setChecked(true);
        showNodesToggles_[static_cast<std::size_t>(row.index)] = toggle;
        // clicked, unlike toggled, is not sent by setChecked, so setting a toggle from code
        // redraws nothing.
        connect(toggle, &QToolButton::clicked, this, [this, index = row.index] { chkShowNodes_Click(index); });
    }

    // The index is handed on to LoadPreShape as the number of the pre-shape, so the rows must
    // agree with kPreShapeBox and kPreShapeRounded.
    const ToolButtonRow preShapes[] = {
        {0, 2820, "Pre-Shape - Box", ToolbarPicture::BoxShape},
        {1, 3240, "Pre-Shape - Rounded", ToolbarPicture::RoundedShape},
    };
    for (const ToolButtonRow& row : preShapes) {
        const std::string name = "btnPreShapes_" + std::to_string(row.index);
        QToolButton* button = MakeToolButton(name.c_str(), row.left, row.tooltip, ToolbarIcon(row.picture), false);
        preShapeButtons_[static_cast<std::size_t>(row.index)] = button;
        connect(button, &QToolButton::clicked, this, [this, index = row.index] { btnPreShapes_Click(index); });
    }

    snapToggle_ = MakeToolButton("chkSnapTo", 8100, "Snap", ToolbarIcon(ToolbarPicture::Snap), true);
    snapToggle_->setChecked(true);
    // The snap toggle is only read by the editor; a click just hands the
    // keyboard back to it.
    connect(snapToggle_, &QToolButton::clicked, this, [this] { FocusEditor(); });

    snapIntervalBox_ = new QLineEdit(this);
    snapIntervalBox_->setObjectName("txtSnap");
    snapIntervalBox_->setGeometry(Px(8640), Px(150), Px(615), Px(285));
    snapIntervalBox_->setToolTip("Snap Interval");
    // The box is measured less 6 pixels of width and 4 of height, which are left to its frame and
    // inner margins. Both samples are four characters long, the most that SnapBoxAccepts lets the
    // user type.
    snapIntervalBox_->setFont(FittingFont(toolbarFont, QSize(Px(615) - 6, Px(285) - 4), {"0.25", "8888"}));
    snapIntervalBox_->setTextMargins(0, 0, 0, 0);
    // Typing already stops at four characters in SnapBoxAccepts. This limit holds for text that
    // comes in without a key press, such as a paste from the box's own menu.
    snapIntervalBox_->setMaxLength(5);
    snapIntervalBox_->setText("0.5");
    snapIntervalBox_->setAcceptDrops(false);  // files dropped on it go to the window
    // Without the filter eventFilter would not see this box, and neither the character check nor
    // the select-all on focus would run.
    snapIntervalBox_->installEventFilter(this);

    readOutCaptions_[0] = new QLabel("X=", this);
    readOutCaptions_[0]->setObjectName("Label1");
    readOutCaptions_[0]->setGeometry(Px(9720), Px(120), Px(195), Px(195));
    readOutCaptions_[0]->setFont(FittingFont(boldFont, readOutCaptions_[0]->size(), {"X=", "Y="}));

    mouseReadOut_[0] = new QLabel("00.00", this);
    mouseReadOut_[0]->setObjectName("lblMousePos_0");
    mouseReadOut_[0]->setGeometry(Px(9960), Px(120), Px(615), Px(195));
    // Room for the widest usual read-out.
    mouseReadOut_[0]->setFont(FittingFont(toolbarFont, mouseReadOut_[0]->size(), {"-100.25", "00.00"}));

    readOutCaptions_[1] = new QLabel("Y=", this);
    readOutCaptions_[1]->setObjectName("Label2");
    readOutCaptions_[1]->setGeometry(Px(10620), Px(120), Px(195), Px(195));
    // The second caption has the same size, and "Y=" was among the samples of the first, so the
    // font found there fits here too.
    readOutCaptions_[1]->setFont(readOutCaptions_[0]->font());

    mouseReadOut_[1] = new QLabel("00.00", this);
    mouseReadOut_[1]->setObjectName("lblMousePos_1");
    mouseReadOut_[1]->setGeometry(Px(10860), Px(120), Px(615), Px(195));
    mouseReadOut_[1]->setFont(mouseReadOut_[0]->font());

    for (QLabel* label : {readOutCaptions_[0], readOutCaptions_[1], mouseReadOut_[0], mouseReadOut_[1]}) {
        label->setContentsMargins(0, 0, 0, 0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The filter sees the picture's keys before the picture does, which is how single-key commands
    // such as M and F work without being QActions.
    picture_->installEventFilter(this);
    setTabOrder(picture_, snapIntervalBox_);
    picture_->setFocus();
}

// The bar is in no layout: Form_Resize places it by hand along the bottom edge.
void frmMain::BuildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("statusBar");
    statusBar_->setSizeGripEnabled(false);
    QFont font = statusBar_->font();
    font.setPixelSize(kToolbarFontPixels);
    statusBar_->setFont(font);
    shapeFileStatus_ = new QLabel(statusBar_);
    shapeFileStatus_->setObjectName("lblShapeFile");
    nodeCountStatus_ = new QLabel(statusBar_);
    nodeCountStatus_->setObjectName("lblNodeCount");
    // Permanent widgets stay in view while showMessage displays a temporary text, so the
    // first-start hint hides neither the file name nor the count.
    statusBar_->addPermanentWidget(shapeFileStatus_);
    statusBar_->addPermanentWidget(nodeCountStatus_);
}

void frmMain::BuildShortcuts() {
    struct Shortcut {
        QKeySequence::StandardKey key;
        std::function<void()> run;
    };
    const Shortcut shortcuts[] = {
        {QKeySequence::New, [this] { btnShapeTools_Click(kNew); }},
        {QKeySequence::Open, [this] { btnShapeTools_Click(kOpenShape); }},
        {QKeySequence::Save, [this] { btnShapeTools_Click(kSaveShape); }},
        {QKeySequence::Undo, [this] { Undo(); }},
        {QKeySequence::Redo, [this] { Redo(); }},
        {QKeySequence::Quit, [this] { close(); }},
    };
    // Each standard key becomes an action of the window. The platform decides the key sequences,
    // of which there may be several or none.
    for (const Shortcut& shortcut : shortcuts) {
        auto* action = new QAction(this);
        QList<QKeySequence> keys = QKeySequence::keyBindings(shortcut.key);
        // Ctrl+Y redoes as well, where the platform does not bind it already;
        // where it binds no key to Quit, Ctrl+Q quits, as on Linux desktops.
        if (shortcut.key == QKeySequence::Redo && !keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
            keys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
        if (shortcut.key == QKeySequence::Quit && keys.isEmpty()) keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
        action->setShortcuts(keys);
        // The shortcut works whichever control of this window has the focus, but not while another
        // window is the active one.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, shortcut.run);
        addAction(action);
    }
}

// The recent files of a list as a menu of the button, shown when the button
// is held down or clicked with the right button.
QMenu* frmMain::RecentMenu(QToolButton* button, UserSettings::Recent list) {
    // The menu belongs to the button and is refilled each time it is about to show, so files added
    // to the list since then appear without further notice.
    auto* menu = new QMenu(button);
    menu->setObjectName(list == UserSettings::Recent::Shapes ? "mnuRecentShapes" : "mnuRecentTracks");
    connect(menu, &QMenu::aboutToShow, this, [this, menu, list] {
        // Also deletes the actions of the last showing, which the menu owns, along with their
        // connections.
        menu->clear();
        const std::vector<std::string> files = settings_.RecentFiles(list);
        // A greyed line says that the list is empty, so that the menu still has something to show.
        if (files.empty()) {
            menu->addAction(list == UserSettings::Recent::Shapes ? "No recent tunnel shapes" : "No recent tracks")
                ->setEnabled(false);
        }
        for (const std::string& file : files) {
            const QString path = FromStd(file);
            QAction* action = menu->addAction(QFileInfo(path).fileName());
            action->setToolTip(path);
            action->setStatusTip(path);
            // The path is captured by value, as the list it comes from ends with this handler,
            // long before an entry is chosen.
            connect(action, &QAction::triggered, this, [this, file, list] {
                if (list == UserSettings::Recent::Tracks) {
                    BuildFromTrack(file);
                } else if (MayReplaceDrawing()) {
                    OpenShapeFile(file);
                }
            });
        }
    });
    button->setMenu(menu);
    // A short click still runs the button's own command; the menu opens when the button is held
    // down.
    button->setPopupMode(QToolButton::DelayedPopup);
    // The signal connected below is sent under this policy and not under the default one.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, menu,
            [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    return menu;
}

// The qualified name is needed: without ostravel:: the call would find this member, which hides
// the free function. The same goes for DrawShape.
std::string frmMain::ProgramFolderPlus(const std::string& name) const {
    return ostravel::ProgramFolderPlus(programFolder_, name);
}

// The controls are read anew at each use and nothing is cached, so a changed toggle or interval
// takes effect with the next click or mouse move.
EditorInputs frmMain::CurrentEditorInputs() const {
    EditorInputs inputs;
    inputs.showInside = showNodesToggles_[0]->isChecked();
    inputs.showOutside = showNodesToggles_[1]->isChecked();
    inputs.snapOn = snapToggle_->isChecked();
    inputs.snapInterval = ParseSnapInterval(ToStd(snapIntervalBox_->text()));
    return inputs;
}

// Paints the shape into the picture's image straight away, while update() merely queues the
// repaint that puts it on screen. Whoever changes the shape or the view must call this afterwards,
// or the old image stays.
void frmMain::DrawShape() {
    const EditorInputs inputs = CurrentEditorInputs();
    picture_->fitImage();
    ostravel::DrawShape(picture_->image(), state_.shapeView, state_.tunnelShape, inputs.showInside,
                        inputs.showOutside);
    picture_->update();
}

// The pan is clamped before the origin is worked out, so the origin rests on a pan within its
// limits. The picture must have its new size already, as that size goes into the origin.
void frmMain::RefreshView() {
    ClampPan(state_.shapeView);
    UpdateOrigin(state_.shapeView, picture_->width(), picture_->height());
    DrawShape();
}

// Commands end with this so that the next M or Delete reaches the picture's shortcut keys and not
// the snap box.
void frmMain::FocusEditor() { picture_->setFocus(Qt::OtherFocusReason); }

// Sets the shape directly and not through EditShape, so the starting box is no undo step and Undo
// cannot go behind it. Nothing is drawn here; the resize event that comes with showing the window
// does that.
void frmMain::Form_Load() {
    state_.currentTrackPath.clear();
    state_.trackLoaded = false;
    ResetShape(state_.tunnelShape, state_.shapeView);
    LoadPreShape(state_.tunnelShape, state_.shapeView, kPreShapeBox);
}

void frmMain::Form_Resize() {
    // The layout is left alone while minimised; changeEvent runs this again when the window comes
    // back.
    if (windowState() & Qt::WindowMinimized) return;
    const int left = picture_->x();
    const int top = picture_->y();
    // Sizes are held at zero or more, as a very low window would otherwise give a negative height.
    // The picture has to be resized before RefreshView, which reads its width and height.
    picture_->resize(std::max(0, width() - left), std::max(0, height() - top - kStatusBarHeight));
    statusBar_->setGeometry(0, std::max(top, height() - kStatusBarHeight), width(), kStatusBarHeight);
    RefreshView();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Restoring from the minimised state refits the picture to the window.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) Form_Resize();
}

// Gives the ShapeTool command of a key, or -1. Plus from the keypad gives kZoomIn, but Equal from
// the keypad fits no row and gives -1. Callers must test for >= 0, because 0 is kNew.
int frmMain::ShortcutCommand(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    for (const ShortcutKey& shortcut : kShortcutKeys) {
        if (shortcut.key != key) continue;
        if (shortcut.where == KeyPlace::Keypad && !keypad) continue;
        if (shortcut.where == KeyPlace::MainKeyboard && keypad) continue;
        return shortcut.command;
    }
    return -1;
}

void frmMain::Form_KeyDown(int key, Qt::KeyboardModifiers shift) {
    const int command = ShortcutCommand(key, shift);
    if (command >= 0) btnShapeTools_Click(command);
}

void frmMain::PreviewKey(QKeyEvent* event) { Form_KeyDown(event->key(), event->modifiers()); }

// Returning true ends the event here; returning false lets the watched control have it as well.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == picture_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Deselect();
            return true;
        }
        PreviewKey(key);
        // The picture still receives the key. If it does not use it, the key climbs to
        // keyPressEvent, which checks the focus so that the command does not run a second time.
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched == snapIntervalBox_) {
        // What is typed into the box edits the box and never the shape;
        // Enter and Escape hand the keyboard back to the picture.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            FocusEditor();
            return true;
        }
        const QString text = key->text();
        // Tab and Delete can carry a control character as text, yet they move the focus or edit,
        // so they skip the check. Arrow keys have no text and pass too. Backspace does get
        // checked, and SnapBoxAccepts lets it through as code 8.
        const bool isCharacter = !text.isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
                                 key->key() != Qt::Key_Delete;
        if (isCharacter && !txtSnap_KeyPress(text.at(0).unicode())) return true;
        return false;
    }
    if (watched == snapIntervalBox_ && event->type() == QEvent::FocusIn) {
        txtSnap_GotFocus();
        // A click that gave the focus places the cursor after the focus
        // arrived; select again once it has.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, snapIntervalBox_, &QLineEdit::selectAll);
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::keyPressEvent(QKeyEvent* event) {
    // Keys come here directly only when no control has the focus; the
    // picture's own keys were seen by the filter already.
    QWidget* focused = QApplication::focusWidget();
    // A key the picture leaves unused arrives here after the filter has run its command. Without
    // this test one press of M would mirror the shape twice.
    if (focused == nullptr || focused == this) {
        if (event->key() == Qt::Key_Escape) {
            Deselect();
            return;
        }
        PreviewKey(event);
    }
    QWidget::keyPressEvent(event);
}

// -1 stands for no selection. The ring stays as it is, so this makes no undo step, and with
// nothing selected the redraw is spared.
void frmMain::Deselect() {
    if (state_.shapeView.selectedNode < 0) return;
    state_.shapeView.selectedNode = -1;
    DrawShape();
}

// Runs change at once and records what it did to the node ring as one undo step. Only nodeRing is
// compared, so a change to anything else in the shape would not be recorded by itself. The
// selection is noted before and after, so change should set the selection too where it matters.
// The gesture number ties together the steps of one mouse press.
template <typename Change>
void frmMain::EditShape(const char* what, Change&& change, int gesture) {
    // A full copy of the ring, taken on each call and thus on each mouse move of a drag; the
    // command afterwards keeps just the difference.
    const std::vector<ShapeNode> before = state_.tunnelShape.nodeRing;
    const ShapeSelection selectedBefore = ShapeSelection::Of(state_.shapeView);
    change();
    RingEdit edit = DiffRings(before, state_.tunnelShape.nodeRing);
    if (edit.Empty()) return;  // a pick, a move to where the point was: nothing to undo
    // The stack owns the command, and push() calls its redo() immediately although change() has
    // already altered the ring, so redo has to cope with an edit that is in place. The callback
    // redraws the window when a step is undone or redone later.
    undoStack_.push(new ShapeEditCommand(QString::fromLatin1(what), state_.tunnelShape, state_.shapeView,
                                         std::move(edit), selectedBefore, ShapeSelection::Of(state_.shapeView),
                                         gesture, [this] { DrawShape(); }));
}

// The key shortcut arrives even while the button is greyed out; with nothing to undo, the focus
// then stays where it is.
void frmMain::Undo() {
    if (!undoStack_.canUndo()) return;
    undoStack_.undo();
    FocusEditor();
}

void frmMain::Redo() {
    if (!undoStack_.canRedo()) return;
    undoStack_.redo();
    FocusEditor();
}

// Compares the shapes themselves and not the position in the undo stack, so an edit that a later
// edit puts back leaves nothing to save.
bool frmMain::HasUnsavedChanges() const { return !SameShape(state_.tunnelShape, cleanShape_); }

// To be called once the shape and the file at path agree, after a read or a write. The status is
// refreshed here because saving does not move the undo stack, so indexChanged would not do it.
void frmMain::MarkClean(const std::string& path) {
    cleanShape_ = state_.tunnelShape;
    shapePath_ = path;
    undoStack_.setClean();
    ShowStatus();
}

void frmMain::ShowStatus() {
    QString file = shapePath_.empty() ? QStringLiteral("Untitled") : QFileInfo(FromStd(shapePath_)).fileName();
    if (HasUnsavedChanges()) file += QStringLiteral(" (unsaved changes)");
    shapeFileStatus_->setText(file);
    shapeFileStatus_->setToolTip(FromStd(shapePath_));
    const auto nodes = static_cast<qsizetype>(state_.tunnelShape.nodeRing.size());
    nodeCountStatus_->setText(nodes == 1 ? QStringLiteral("1 node") : QStringLiteral("%1 nodes").arg(nodes));
}

// True means the caller may replace the drawing or close. Choosing Save passes on SaveShape's
// result, so cancelling the file dialog or failing to write keeps the drawing.
bool frmMain::MayReplaceDrawing() {
    if (!HasUnsavedChanges()) return true;
    switch (dialogs_.AskSaveChanges(kSaveChangesText, kSaveChangesTitle, this)) {
        case DialogLayer::SaveChangesAnswer::Save: return SaveShape();
        case DialogLayer::SaveChangesAnswer::Discard: return true;
        case DialogLayer::SaveChangesAnswer::Cancel: return false;
    }
    // Reached just by a value outside the enum; it is treated like Cancel, which loses nothing.
    return false;
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The question comes before the place is stored, so a refused close changes no settings. It is
    // left out when endingSession_ is set.
    if (!endingSession_ && !MayReplaceDrawing()) {
        event->ignore();
        return;
    }
    WindowPlace place;
    place.maximised = isMaximized();
    // A maximised window stores the geometry it would return to, with the maximised state noted
    // separately; its present size would fill the screen at the next start even when not
    // maximised.
    const QRect normal = place.maximised ? normalGeometry() : geometry();
    // For a window that is not maximised, pos() counts the frame while the size leaves it out,
    // which is how move() and resize() expect them.
    place.position = place.maximised ? normal.topLeft() : pos();
    place.size = normal.size();
    settings_.SetMainWindowPlace(place);
    event->accept();
}

void frmMain::PlaceOnScreen() {
    const std::optional<WindowPlace> saved = settings_.MainWindowPlace();
    // The size comes first because the next line uses size() to find the middle of the saved
    // place.
    if (saved) resize(saved->size.expandedTo(minimumSize()));
    // The screen is the one under the window's centre. A window of 800 by 600 saved at (2000, 100)
    // has its centre near (2400, 400); if that screen has been unplugged, screenAt gives null and
    // the line below falls back to the window's own or the primary screen.
    const QScreen* screen = saved ? QGuiApplication::screenAt(QRect(saved->position, size()).center()) : nullptr;
    if (!screen) screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (saved)
        frame.moveTopLeft(saved->position);
    else
        frame.moveCenter(available.center());
    // A saved place may lie partly or wholly off the chosen screen, so it goes through FitOnScreen
    // like a centred one.
    const QRect fitted = FitOnScreen(frame, available, minimumSize());
    resize(fitted.size());
    move(fitted.topLeft());
    // Maximised last, after the normal size and position are set, so that these are what the
    // window returns to.
    if (saved && saved->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

// A drag that is not accepted here brings no drop event, so other files are turned away before
// they are let go.
void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The drop ends first; the question and the dialogs come after it.
    QTimer::singleShot(0, this, [this, path] { OpenDropped(path); });
}

// DroppedFile lets just the two suffixes through, so what is not a track here is a shape.
void frmMain::OpenDropped(const QString& path) {
    const std::string file = path.toUtf8().toStdString();
    if (QFileInfo(path).suffix().toLower() == QLatin1String("kvtrack")) {
        BuildFromTrack(file);
    } else if (MayReplaceDrawing()) {
        OpenShapeFile(file);
    }
}

// Buttons, single keys and the window's shortcuts meet here. Cases that break share the redraw and
// the focus at the end; cases that return either did nothing or leave both to the method they
// called.
void frmMain::btnShapeTools_Click(int index) {
    ShapeView& view = state_.shapeView;
    TunnelShape& shape = state_.tunnelShape;
    // After a zoom the pan is kept within the new limit and the origin moved.
    const auto refitOrigin = [&] {
        ClampPan(view);
        UpdateOrigin(view, picture_->width(), picture_->height());
    };
    switch (index) {
        case kNew:
            if (!MayReplaceDrawing()) return;
            // The old drawing goes into the undo step, so Undo brings it back even after its
            // changes were discarded.
            EditShape("New Tunnel Shape", [&] { ResetShape(shape, view); });
            break;
        case kInsert:
            if (view.selectedNode < 0) return;
            EditShape("Insert Node", [&] { InsertMidpointAfter(shape, view.selectedNode); });
            break;
        case kDelete:
            if (view.selectedNode < 0) return;
            EditShape("Delete Node", [&] {
                DeleteNode(shape, view.selectedNode);
                // Cleared within the change so that the step records an empty selection; the old
                // index could point at another node or past the end.
                view.selectedNode = -1;
            });
            break;
        case kOpenShape:
            OpenShape();
            return;
        case kSaveShape:
            SaveShape();
            return;
        // Zooming changes the view and not the ring, so it goes around EditShape and cannot be
        // undone.
        case kZoomIn:
            ZoomIn(view);
            refitOrigin();
            break;
        case kZoomOut:
            ZoomOut(view);
            refitOrigin();
            break;
        case kResetZoom:
            ResetZoom(view);
            refitOrigin();
            break;
        case kMirror:
            // Works on the whole shape, so unlike Insert and Delete it needs no selected node.
            EditShape("Mirror Tunnel", [&] { MirrorShape(shape); });
            break;
        case kFlip:
            EditShape("Flip Tunnel", [&] { FlipShape(shape); });
            break;
        default:
            return;
    }
    DrawShape();
    FocusEditor();
}

void frmMain::btnPreShapes_Click(int index) {
    // Asked before EditShape runs, because loading a pre-shape replaces the ring.
    if (!MayReplaceDrawing()) return;
    EditShape(index == kPreShapeRounded ? "Pre-Shape - Rounded" : "Pre-Shape - Box", [&] {
        LoadPreShape(state_.tunnelShape, state_.shapeView, static_cast<std::int16_t>(index));
    });
    DrawShape();
    FocusEditor();
}

// The index is not needed: DrawShape reads both toggles again.
void frmMain::chkShowNodes_Click(int /*index*/) {
    DrawShape();
    FocusEditor();
}

void frmMain::btnToolBar_Click(int index) {
    if (index == 0) {
        TrackCommand();
        return;
    }
    FocusEditor();
}

void frmMain::OpenShape() {
    // Asked before the file dialog, so that nobody picks a file and is then held up by the
    // question.
    if (!MayReplaceDrawing()) return;
    std::string path;
    if (!dialogs_.ShowOpenFileDialog(path, true, true, kShapeFilter, 1,
                                     settings_.Folder(UserSettings::Dialog::Shape, ProgramFolderPlus("elements")),
                                     "Open Tunnel Shape...", "kvts", this))
        return;
    settings_.RememberFolderOf(UserSettings::Dialog::Shape, path);
    OpenShapeFile(path);
}

// Does not ask about unsaved work itself, so callers go through MayReplaceDrawing first. A failed
// read shows the reason and leaves the path, the clean copy and the recent list alone.
void frmMain::OpenShapeFile(const std::string& path) {
    Status read;
    EditShape("Open Tunnel Shape", [&] {
        read = ReadShapeFile(state_.tunnelShape, path);
        // A failed read leaves zoom and selection untouched. EditShape still compares the ring
        // afterwards, so a read that changed nothing makes no step.
        if (!read) return;
        ResetZoom(state_.shapeView);
        state_.shapeView.selectedNode = -1;
    });
    if (!read) {
        dialogs_.ShowMessage("Error - Invalid Tunnel Shape File!", kErrorCaption, DialogLayer::MessageIcon::Exclamation,
                             this, read.reason);
        return;
    }
    // Must follow EditShape: the clean copy is taken from the ring just read, and the clean mark
    // falls on the step just pushed.
    MarkClean(path);
    settings_.AddRecentFile(UserSettings::Recent::Shapes, path);
    DrawShape();
    FocusEditor();
}

// Asks for a name each time, also when the shape came from a file. False covers both a cancelled
// dialog and a failed write, and MayReplaceDrawing relies on that to keep the drawing.
bool frmMain::SaveShape() {
    std::string path;
    if (!dialogs_.ShowSaveFileDialog(path, true, kShapeFilter, 1,
                                     settings_.Folder(UserSettings::Dialog::Shape, ProgramFolderPlus("elements")),
                                     "Save Tunnel Shape As...", "kvts", this))
        return false;
    settings_.RememberFolderOf(UserSettings::Dialog::Shape, path);
    const Status result = WriteShapeFile(path, state_.tunnelShape);
    // After a failure MarkClean is not called, so the shape still counts as unsaved and closing
    // asks again.
    if (!result) {
        dialogs_.ShowMessage("The tunnel shape could not be saved: " + result.reason, kErrorCaption,
                             DialogLayer::MessageIcon::Exclamation, this);
    } else {
        MarkClean(path);
        settings_.AddRecentFile(UserSettings::Recent::Shapes, path);
    }
    DrawShape();
    FocusEditor();
    return result.ok;
}

void frmMain::TrackCommand() {
    // A copy, because the path is input and output at once and QtDialogLayer empties it when the
    // user cancels. It preselects the last track there, and the folder in that path takes
    // precedence over the remembered one.
    std::string path = state_.currentTrackPath;
    if (!dialogs_.ShowOpenFileDialog(path, true, true, kTrackFilter, 1,
                                     settings_.Folder(UserSettings::Dialog::Track, ProgramFolderPlus("tracks")),
                                     "Open Track File...", "kvtrack", this))
        return;
    settings_.RememberFolderOf(UserSettings::Dialog::Track, path);
    BuildFromTrack(path);
}

void frmMain::BuildFromTrack(const std::string& path) {
    if (const Status read = OpenTrackForBuild(state_, path); !read) {
        state_.trackLoaded = false;
        dialogs_.ShowMessage("Error - Invalid Track File!", kErrorCaption, DialogLayer::MessageIcon::Exclamation, this,
                             read.reason);
        return;
    }
    // Noted as soon as the track reads, whether or not the user goes on to build something in the
    // dialog.
    settings_.AddRecentFile(UserSettings::Recent::Tracks, path);
    // A fresh dialog each time, so every opening starts from its initial
    // choices, or from those the user made last.
    frmTunnelSettings settings(state_, dialogs_, programFolder_, this, settings_.Store());
    // Blocks until the dialog closes, which is why the dialog can live on the stack and the focus
    // is restored after it.
    settings.exec();
    activateWindow();  // the keyboard back from the dialog, also without a window manager
    FocusEditor();
}

void frmMain::pbShape_MouseDown(int button, int /*buttons*/, Qt::KeyboardModifiers shift, float x, float y) {
    ShapeView& view = state_.shapeView;
    // Stored before the button is checked, because the right button pans and PanStep is given just
    // the view and the new position.
    view.lastMouseX = x;
    view.lastMouseY = y;
    if (button != Qt::LeftButton) return;
    // The move handler passes the same number until the next left press, so a new node and the
    // drag that places it belong together.
    ++gesture_;  // what this press adds and drags is one step
    const EditorInputs inputs = CurrentEditorInputs();
    if (shift & Qt::ControlModifier) {
        // Ctrl+click picks, or clears the selection on empty space.
        PickPoint(state_.tunnelShape, view, x, y, inputs);
    } else {
        // A click that merely picks an existing node leaves the ring unchanged, and EditShape then
        // pushes nothing.
        EditShape("Add Node", [&] { PickOrAppend(state_.tunnelShape, view, x, y, inputs); }, gesture_);
    }
    DrawShape();
}

void frmMain::pbShape_MouseMove(int buttons, Qt::KeyboardModifiers /*shift*/, float x, float y) {
    ShapeView& view = state_.shapeView;
    const EditorInputs inputs = CurrentEditorInputs();
    // The comparison is exact, so with both buttons held the mouse neither drags nor pans. Node 0
    // can be dragged as well, hence the test against -1.
    if (buttons == Qt::LeftButton && view.selectedNode > -1) {
        bool moved = false;
        EditShape("Move Point", [&] { moved = DragSelected(state_.tunnelShape, view, x, y, inputs); }, gesture_);
        // Redrawing waits for a real move; DragSelected reports whether there was one.
        if (moved) DrawShape();
    } else if (buttons == Qt::RightButton) {
        PanStep(view, x, y);
        UpdateOrigin(view, picture_->width(), picture_->height());
        DrawShape();
    }
    // The read-out follows each move that arrives, with or without a button held.
    const ShapePoint p = ReadOutPosition(view, x, y, inputs);
    mouseReadOut_[0]->setText(QString::fromStdString(FormatReadOut(p.x)));
    mouseReadOut_[1]->setText(QString::fromStdString(FormatReadOut(p.y)));
}

void frmMain::pbShape_MouseUp(int button, int /*buttons*/, Qt::KeyboardModifiers /*shift*/, float /*x*/,
                              float /*y*/) {
    // Releasing the right button clears the selection after a pan as well as after a plain click.
    // DrawShape below then shows it.
    if (button == Qt::RightButton) state_.shapeView.selectedNode = -1;
    DrawShape();
}

void frmMain::pbShape_Wheel(int angleDelta, float x, float y) {
    // One notch of a wheel (15 degrees) is one zoom step; finer wheels and
    // touchpads add up to it.
    constexpr int kNotch = 120;
    wheelRemainder_ += angleDelta;
    // Three events of 50 add up to 150, which gives one step and leaves 30 for the next event.
    // Division rounds towards zero, so -150 gives -1 and leaves -30, and both directions behave
    // alike.
    const int steps = wheelRemainder_ / kNotch;
    wheelRemainder_ -= steps * kNotch;
    if (steps == 0) return;
    // steps keeps its sign, which tells zooming in from zooming out, and a fast turn can bring
    // more than one step in a single call.
    ZoomAbout(state_.shapeView, steps, x, y, picture_->width(), picture_->height());
    DrawShape();
}

void frmMain::txtSnap_GotFocus() { snapIntervalBox_->selectAll(); }

// Decides by the text length before the key takes effect. Code 8 is Backspace and passes even when
// the box is full. After one character just a point may follow: "0.25" goes in as 0, point, 2, 5,
// while the 2 of "12" is refused. At four characters everything but Backspace is turned away.
bool frmMain::SnapBoxAccepts(int characterCode, int textLength) {
    if (characterCode == 8) return true;
    if (textLength >= 4) return false;
    if (characterCode == '.') return true;
    if (textLength == 1) return false;
    return characterCode >= '0' && characterCode <= '9';
}

// False makes eventFilter swallow the key, so a refused character does not reach the box.
bool frmMain::txtSnap_KeyPress(int characterCode) {
    return SnapBoxAccepts(characterCode, static_cast<int>(snapIntervalBox_->text().size()));
}

}  // namespace ostravel
