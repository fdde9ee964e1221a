/*
 * Finds, applies, undoes and merges changes to a ring of nodes, each held as one replaced run.
 * DiffRings trims what two rings share at both ends, ApplyEdit and RevertEdit pass the two runs to
 * Replace in opposite order, and MergeEdits rewrites the inserted run of the earlier edit.
 */
#include "shape/RingEdit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ostravel {

namespace {

bool SamePoint(const Vector3D& a, const Vector3D& b) {
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

using Offset = std::vector<ShapeNode>::difference_type;

Offset At(std::size_t index) { return static_cast<Offset>(index); }

// Only the length of from is used; its nodes are not compared with the ring, so start +
// from.size() must not pass the ring's end.
void Replace(std::vector<ShapeNode>& ring, std::size_t start, const std::vector<ShapeNode>& from,
             const std::vector<ShapeNode>& to) {
    const auto first = ring.begin() + At(start);
    ring.erase(first, first + At(from.size()));
    ring.insert(ring.begin() + At(start), to.begin(), to.end());
}

}  // namespace

bool SameNode(const ShapeNode& a, const ShapeNode& b) {
    return SamePoint(a.insidePoint, b.insidePoint) && SamePoint(a.outsidePoint, b.outsidePoint);
}

bool SameShape(const TunnelShape& a, const TunnelShape& b) {
    return std::equal(a.nodeRing.begin(), a.nodeRing.end(), b.nodeRing.begin(), b.nodeRing.end(), SameNode);
}

RingEdit DiffRings(const std::vector<ShapeNode>& before, const std::vector<ShapeNode>& after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t head = 0;
    while (head < shorter && SameNode(before[head], after[head])) ++head;
    // The tail may not reach into the head, or a node would be counted twice. From A A to A A A,
    // head is 2 and tail stays 0, giving one A inserted at 2.
    std::size_t tail = 0;
    while (tail < shorter - head && SameNode(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) ++tail;

    RingEdit edit;
    edit.start = head;
    edit.removed.assign(before.begin() + At(head), before.end() - At(tail));
    edit.inserted.assign(after.begin() + At(head), after.end() - At(tail));
    return edit;
}

void ApplyEdit(std::vector<ShapeNode>& ring, const RingEdit& edit) {
    Replace(ring, edit.start, edit.removed, edit.inserted);
}

void RevertEdit(std::vector<ShapeNode>& ring, const RingEdit& edit) {
    Replace(ring, edit.start, edit.inserted, edit.removed);
}

bool MergeEdits(RingEdit& first, const RingEdit& next) {
    // Tested before start, since the edit between equal rings starts at their full size.
    if (next.Empty()) return true;
    // next's removed nodes must lie within the run first inserted.
    if (next.start < first.start) return false;
    const std::size_t offset = next.start - first.start;
    // An insertion right at the end of the run also passes. If first inserted P Q at 3 and next
    // replaces Q at 4 with R, offset is 1 and the merged run is P R; start and removed stay, as
    // they describe the ring before both edits.
    if (offset + next.removed.size() > first.inserted.size()) return false;
    std::vector<ShapeNode> merged(first.inserted.begin(), first.inserted.begin() + At(offset));
    merged.insert(merged.end(), next.inserted.begin(), next.inserted.end());
    merged.insert(merged.end(), first.inserted.begin() + At(offset + next.removed.size()), first.inserted.end());
    first.inserted = std::move(merged);
    return true;
}

}  // namespace ostravel
