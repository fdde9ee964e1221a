#pragma once

#include <QRect>
#include <QSize>

namespace ostravel {

// A window's frame moved, and made smaller where it must be, so that it lies
// within the available area of its screen: never smaller than minimum, and
// when even that does not fit, with its top left corner (the title bar and
// the toolbar) on the screen.
QRect FitOnScreen(QRect frame, const QRect& available, QSize minimum);

}  // namespace ostravel
