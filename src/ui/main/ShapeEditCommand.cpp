/*
 * Makes one edit of a tunnel shape's node ring a step that Qt's undo stack can replay. Redo
 * applies the edit and undo reverts it; each then restores the matching selection and calls the
 * callback, if there is one. Steps with the same positive gesture number can merge into one.
 */
#include "ui/main/ShapeEditCommand.h"

#include <utility>

namespace ostravel {

namespace {

constexpr int kGestureId = 1;

}  // namespace

ShapeEditCommand::ShapeEditCommand(const QString& text, TunnelShape& shape, ShapeView& view, RingEdit edit,
                                   ShapeSelection before, ShapeSelection after, int gesture,
                                   std::function<void()> changed)
    : QUndoCommand(text),
      shape_(shape),
      view_(view),
      edit_(std::move(edit)),
      before_(before),
      after_(after),
      gesture_(gesture),
      changed_(std::move(changed)) {}

void ShapeEditCommand::undo() {
    RevertEdit(shape_.nodeRing, edit_);
    before_.ApplyTo(view_);
    done_ = false;
    if (changed_) changed_();
}

void ShapeEditCommand::redo() {
    // The stack redoes a step as it is pushed; that change is made already.
    if (done_) return;
    ApplyEdit(shape_.nodeRing, edit_);
    after_.ApplyTo(view_);
    done_ = true;
    if (changed_) changed_();
}

// An id of -1 tells the stack not to try merging.
int ShapeEditCommand::id() const { return gesture_ > 0 ? kGestureId : -1; }

bool ShapeEditCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const ShapeEditCommand*>(other);
    if (!next || next->gesture_ != gesture_ || &next->shape_ != &shape_) return false;
    if (!MergeEdits(edit_, next->edit_)) return false;
    // before_ stays, so undoing the merged step restores the selection from before the first edit.
    after_ = next->after_;
    return true;
}

}  // namespace ostravel
