#pragma once

#include <cstdint>
#include <functional>

#include <QUndoCommand>

#include "shape/RingEdit.h"
#include "editor/ShapeView.h"
#include "shape/TunnelShape.h"

namespace ostravel {

// Which point of which node the editor has selected.
struct ShapeSelection {
    std::int32_t node = -1;
    bool outside = false;

    static ShapeSelection Of(const ShapeView& view) { return {view.selectedNode, view.selectedIsOutside}; }
    void ApplyTo(ShapeView& view) const {
        view.selectedNode = node;
        view.selectedIsOutside = outside;
    }
    bool operator==(const ShapeSelection&) const = default;
};

// One step of the editor's history: a change already made to the shape,
// kept as the nodes it replaced and the selection before and after it.
// Undo and redo put back the ring bit for bit and the selection that went
// with it; changed runs after each so that the window can redraw.
//
// Changes made during one press of the mouse button (a node added, then
// dragged; a point dragged) carry the same gesture number and merge into
// one step. Gesture 0 is no gesture: such a step never merges.
class ShapeEditCommand : public QUndoCommand {
public:
    ShapeEditCommand(const QString& text, TunnelShape& shape, ShapeView& view, RingEdit edit, ShapeSelection before,
                     ShapeSelection after, int gesture, std::function<void()> changed);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    TunnelShape& shape_;
    ShapeView& view_;
    RingEdit edit_;
    ShapeSelection before_;
    ShapeSelection after_;
    int gesture_;
    std::function<void()> changed_;
    bool done_ = true;  // the change was made before the step was recorded
};

}  // namespace ostravel
