// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preview/PreviewPlacement.h"

#include <algorithm>
#include <vector>

namespace ostravel {

namespace {

struct Candidate {
    QRect preview;
    std::optional<QPoint> dialogAt;
    bool usable = false;  // the size asked for
    long long Area() const { return static_cast<long long>(preview.width()) * preview.height(); }
};

// The preview beside a dialog frame on one side (0 right, 1 left, 2 below,
// 3 above), as large as that side allows up to wanted.
QRect Beside(const QRect& dialog, const QRect& available, QSize wanted, int side) {
    QRect room;
    switch (side) {
        case 0: room = QRect(QPoint(dialog.right() + 1 + kPreviewGap, available.top()), available.bottomRight()); break;
        case 1: room = QRect(available.topLeft(), QPoint(dialog.left() - 1 - kPreviewGap, available.bottom())); break;
        case 2: room = QRect(QPoint(available.left(), dialog.bottom() + 1 + kPreviewGap), available.bottomRight()); break;
        default: room = QRect(available.topLeft(), QPoint(available.right(), dialog.top() - 1 - kPreviewGap)); break;
    }
    if (room.width() <= 0 || room.height() <= 0) return {};
    const QSize size = wanted.boundedTo(room.size());
    // Level with the dialog beside it, centred on it above or below; within
    // the room.
    const int level = std::clamp(dialog.top(), room.top(), room.bottom() + 1 - size.height());
    const int centred = std::clamp(dialog.center().x() - size.width() / 2, room.left(), room.right() + 1 - size.width());
    switch (side) {
        case 0: return {QPoint(room.left(), level), size};
        case 1: return {QPoint(room.right() + 1 - size.width(), level), size};
        case 2: return {QPoint(centred, room.top()), size};
        default: return {QPoint(centred, room.bottom() + 1 - size.height()), size};
    }
}

}  // namespace

PreviewPlacement PlacePreview(const QRect& dialog, const QRect& available, const std::optional<QRect>& remembered,
                              QSize least) {
    if (remembered && available.contains(*remembered) && !remembered->intersects(dialog)) return {*remembered, {}};

    const QSize wanted = QSize(available.width() * 3 / 4, available.height() * 3 / 4).expandedTo(least);
    const int leastHeight = std::max(available.height() / 2, least.height());
    const int leastWidth = std::max(available.width() / 4, least.width());
    const auto candidate = [&](const QRect& at, std::optional<QPoint> dialogAt) {
        Candidate c{at, dialogAt};
        c.usable = at.height() >= leastHeight && at.width() >= leastWidth;
        return c;
    };

    std::vector<Candidate> here;
    for (int side = 0; side < 4; ++side) here.push_back(candidate(Beside(dialog, available, wanted, side), {}));
    // The dialog at the top of the screen, the preview below it; or at its
    // left edge, the preview right of it.
    std::vector<Candidate> moved;
    const QPoint top(dialog.left(), available.top());
    moved.push_back(candidate(Beside(dialog.translated(top - dialog.topLeft()), available, wanted, 2), top));
    const QPoint left(available.left(), dialog.top());
    moved.push_back(candidate(Beside(dialog.translated(left - dialog.topLeft()), available, wanted, 0), left));

    const auto largest = [](const std::vector<Candidate>& list, bool usableOnly) -> const Candidate* {
        const Candidate* best = nullptr;
        for (const Candidate& c : list) {
            if (c.preview.isEmpty() || (usableOnly && !c.usable)) continue;
            if (!best || c.Area() > best->Area()) best = &c;
        }
        return best;
    };
    const Candidate* best = largest(here, true);
    if (!best) best = largest(moved, true);
    if (!best) {
        // The largest room that the controls fit in, else the largest.
        std::vector<Candidate> all = here;
        all.insert(all.end(), moved.begin(), moved.end());
        std::vector<Candidate> wideEnough;
        for (const Candidate& c : all)
            if (c.preview.width() >= least.width() && c.preview.height() >= least.height()) wideEnough.push_back(c);
        const Candidate* any = largest(wideEnough, false);
        if (!any) any = largest(all, false);
        if (!any) return {QRect(available.topLeft(), wanted.boundedTo(available.size())), {}};
        return {any->preview, any->dialogAt};
    }
    return {best->preview, best->dialogAt};
}

}  // namespace ostravel
