/*
 * Brings a window frame onto the available screen area, limiting its size first and then its
 * position, since the position's bounds depend on the final size.
 */
#include "ui/main/WindowPlacement.h"

#include <algorithm>

namespace ostravel {

QRect FitOnScreen(QRect frame, const QRect& available, QSize minimum) {
    frame.setWidth(std::max(std::min(frame.width(), available.width()), minimum.width()));
    frame.setHeight(std::max(std::min(frame.height(), available.height()), minimum.height()));
    // A frame kept larger than the screen by its minimum gets the screen's left edge, which keeps
    // clamp's bounds in order.
    const int right = std::max(available.left(), available.left() + available.width() - frame.width());
    const int bottom = std::max(available.top(), available.top() + available.height() - frame.height());
    frame.moveTo(std::clamp(frame.left(), available.left(), right), std::clamp(frame.top(), available.top(), bottom));
    return frame;
}

}  // namespace ostravel
