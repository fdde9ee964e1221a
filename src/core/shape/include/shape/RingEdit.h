#pragma once

#include <cstddef>
#include <vector>

#include "shape/TunnelShape.h"

namespace ostravel {

// Whether two nodes, or two shapes, hold the same points bit for bit (a NaN
// equals the same NaN, 0 differs from -0): the test for "the drawing has
// changed".
bool SameNode(const ShapeNode& a, const ShapeNode& b);
bool SameShape(const TunnelShape& a, const TunnelShape& b);

// One change of a ring, as the run of nodes it replaced: from index start on,
// the nodes removed gave way to the nodes inserted. Applying and reverting it
// reproduce the rings bit for bit, and it holds only the nodes that changed,
// so that an editor can keep a long history of small edits.
struct RingEdit {
    std::size_t start = 0;
    std::vector<ShapeNode> removed;
    std::vector<ShapeNode> inserted;

    bool Empty() const { return removed.empty() && inserted.empty(); }
};

// The edit that turns before into after: everything between the longest
// common beginning and the longest common end of the two rings.
RingEdit DiffRings(const std::vector<ShapeNode>& before, const std::vector<ShapeNode>& after);

// before -> after, and after -> before. The ring must be the one the edit
// was made from (resp. to).
void ApplyEdit(std::vector<ShapeNode>& ring, const RingEdit& edit);
void RevertEdit(std::vector<ShapeNode>& ring, const RingEdit& edit);

// Folds next, an edit made right after first, into first when next only
// replaces nodes that first inserted (a node added and then dragged, a point
// dragged again); returns false and leaves first as it was otherwise.
bool MergeEdits(RingEdit& first, const RingEdit& next);

}  // namespace ostravel
