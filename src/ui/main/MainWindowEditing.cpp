// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's editing: the commands that change the shape, undo and
// redo, the view's zoom, and the editor's mouse.

#include <QAction>

#include "shape/RingEdit.h"
#include "editor/ShapeEditing.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MouseReadOut.h"
#include "ui/main/ShapeEditCommand.h"
#include "ui/main/ShapeEditorWidget.h"
#include "ui/main/ShapeRaster.h"
#include "ui/main/SnapIntervalBox.h"
#include "ui/main/ViewFit.h"

namespace ostravel {

// Turns the editing commands and the editor's mouse input into changes of the shape and the view.
// Apart from undo and redo, the commands here that change the shape hand their change to
// EditShape, which copies the ring, runs the change, compares the rings and pushes an undo command
// if they differ. Zoom, pan and deselecting go around it and leave no undo step. The origin
// depends on the editor's size and the pan, so it is updated before DrawShape paints the picture.
// The gesture number ties the edits of one mouse press together.
void MainWindow::EditShape(const QString& what, const std::function<void()>& change, int gesture) {
    const std::vector<ShapeNode> before = state_.tunnelShape.nodeRing;
    const ShapeSelection selectedBefore = ShapeSelection::Of(state_.shapeView);
    change();
    RingEdit edit = DiffRings(before, state_.tunnelShape.nodeRing);
    // Comes before the early return, because a plain pick changes the selection but not the ring.
    ShowSelection();
    if (edit.Empty()) return;  // a pick, a move to where the point was: nothing to undo
    // push() takes ownership of the command and calls its redo() at once, when change() has
    // already altered the shape.
    undoStack_.push(new ShapeEditCommand(what, state_.tunnelShape, state_.shapeView, std::move(edit), selectedBefore,
                                         ShapeSelection::Of(state_.shapeView), gesture, [this] { DrawShape(); }));
}

EditorInputs MainWindow::CurrentEditorInputs() const {
    EditorInputs inputs;
    inputs.showInside = actions_->showInside->isChecked();
    inputs.showOutside = actions_->showOutside->isChecked();
    inputs.snapOn = actions_->snap->isChecked();
    inputs.snapInterval = ParseSnapInterval(snapBox_->text().toStdString());
    return inputs;
}

void MainWindow::DrawShape() {
    const EditorInputs inputs = CurrentEditorInputs();
    editor_->fitImage();
    ostravel::DrawShape(editor_->image(), state_.shapeView, state_.tunnelShape, inputs.showInside,
                        inputs.showOutside);
    editor_->update();
}

void MainWindow::RefreshView() {
    // A minimised window is left as it is; changeEvent calls again on restoring.
    if (windowState() & Qt::WindowMinimized) return;
    // The pan is clamped first, so that the origin is worked out from a pan within its limits.
    ClampPan(state_.shapeView);
    UpdateOrigin(state_.shapeView, editor_->width(), editor_->height());
    DrawShape();
}

void MainWindow::Done() {
    DrawShape();
    FocusEditor();
}

void MainWindow::InsertNode() {
    if (state_.shapeView.selectedNode < 0) return;  // nothing at all without a selection
    EditShape(tr("Insert Node"), [&] { InsertMidpointAfter(state_.tunnelShape, state_.shapeView.selectedNode); });
    Done();
}

void MainWindow::DeleteNode() {
    if (state_.shapeView.selectedNode < 0) return;
    EditShape(tr("Delete Node"), [&] {
        ostravel::DeleteNode(state_.tunnelShape, state_.shapeView.selectedNode);
        // Cleared inside the change, so the selection recorded after the edit is none and not the
        // index of the deleted node.
        state_.shapeView.selectedNode = -1;
    });
    Done();
}

void MainWindow::MirrorShape() {
    EditShape(tr("Mirror Tunnel"), [&] { ostravel::MirrorShape(state_.tunnelShape); });
    Done();
}

void MainWindow::FlipShape() {
    EditShape(tr("Flip Tunnel"), [&] { ostravel::FlipShape(state_.tunnelShape); });
    Done();
}

void MainWindow::Undo() {
    if (!undoStack_.canUndo()) return;
    undoStack_.undo();
    FocusEditor();
}

void MainWindow::Redo() {
    if (!undoStack_.canRedo()) return;
    undoStack_.redo();
    FocusEditor();
}

void MainWindow::Deselect() {
    if (state_.shapeView.selectedNode >= 0) {
        state_.shapeView.selectedNode = -1;
        ShowSelection();
        DrawShape();
    }
    FocusEditor();
}

// After a zoom the pan is kept within the new limit and the origin moved.
void MainWindow::ZoomIn() {
    ostravel::ZoomIn(state_.shapeView);
    RefreshView();
    FocusEditor();
}

void MainWindow::ZoomOut() {
    ostravel::ZoomOut(state_.shapeView);
    RefreshView();
    FocusEditor();
}

void MainWindow::ResetView() {
    ostravel::ResetView(state_.shapeView, editor_->width(), editor_->height());
    Done();
}

void MainWindow::ShowAll() {
    ostravel::ShowAll(state_.shapeView, state_.tunnelShape, editor_->width(), editor_->height());
    Done();
}

void MainWindow::PressOnEditor(int button, Qt::KeyboardModifiers modifiers, float x, float y) {
    ShapeView& view = state_.shapeView;
    // The position is noted ahead of the left-button test, so a press that starts a right-button
    // pan records it too.
    view.lastMouseX = x;
    view.lastMouseY = y;
    if (button != Qt::LeftButton) return;
    ++gesture_;  // what this press adds and drags is one step
    const EditorInputs inputs = CurrentEditorInputs();
    if (modifiers & Qt::ControlModifier) {
        // Ctrl+click picks, or clears the selection on empty space.
        PickPoint(state_.tunnelShape, view, x, y, inputs);
        ShowSelection();
    } else {
        // PickOrAppend may only pick a point that is already there. The rings are then equal and
        // EditShape pushes nothing, so "Add Node" enters the history only when the ring has
        // changed.
        EditShape(tr("Add Node"), [&] { PickOrAppend(state_.tunnelShape, view, x, y, inputs); }, gesture_);
    }
    DrawShape();
}

void MainWindow::MoveOnEditor(int buttons, Qt::KeyboardModifiers /*modifiers*/, float x, float y) {
    ShapeView& view = state_.shapeView;
    const EditorInputs inputs = CurrentEditorInputs();
    // The buttons are compared for equality, so holding left and right together neither drags nor
    // pans.
    if (buttons == Qt::LeftButton && view.selectedNode > -1) {
        bool moved = false;
        EditShape(tr("Move Point"), [&] { moved = DragSelected(state_.tunnelShape, view, x, y, inputs); }, gesture_);
        if (moved) DrawShape();
    } else if (buttons == Qt::RightButton) {
        PanStep(view, x, y);
        UpdateOrigin(view, editor_->width(), editor_->height());
        DrawShape();
    }
    // Comes after the drag or pan, so the read-out uses the view with its new origin.
    const ShapePoint p = ReadOutPosition(view, x, y, inputs);
    readOut_->Show(QString::fromStdString(FormatReadOut(p.x)), QString::fromStdString(FormatReadOut(p.y)));
}

void MainWindow::ReleaseOnEditor(int button, float /*x*/, float /*y*/) {
    if (button == Qt::RightButton) {
        state_.shapeView.selectedNode = -1;
        ShowSelection();
    }
    DrawShape();
}

void MainWindow::TurnWheelOnEditor(int angleDelta, float x, float y) {
    // One notch of a wheel (15 degrees) is one zoom step; finer wheels and
    // touchpads add up to it.
    constexpr int kNotch = 120;
    // Deltas of 50, 50 and 50 add up to 50, 100 and 150: the third gives one step and leaves 30.
    // Division rounds toward zero, so -150 likewise gives -1 and leaves -30.
    wheelRemainder_ += angleDelta;
    const int steps = wheelRemainder_ / kNotch;
    wheelRemainder_ -= steps * kNotch;
    if (steps == 0) return;
    ZoomAbout(state_.shapeView, steps, x, y, editor_->width(), editor_->height());
    DrawShape();
}

}  // namespace ostravel
