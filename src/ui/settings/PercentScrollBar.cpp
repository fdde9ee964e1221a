// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/PercentScrollBar.h"

#include <QKeyEvent>

namespace ostravel {

PercentScrollBar::PercentScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(5);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PercentScrollBar::sizeHint() const {
    // The original bars, 141 pixels at a 13-pixel line.
    const QSize hint = QScrollBar::sizeHint();
    // At a 13-pixel line this gives 143 pixels, close to the original width, and it grows with the
    // font; the height stays the style's own.
    return {fontMetrics().height() * 11, hint.height()};
}

// Fixes what each key does, whatever the layout direction: left and up lower the value, right and
// down raise it. triggerAction keeps within the range, so Page Down at 98 stops at 100.
void PercentScrollBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); return;
        case Qt::Key_Right:
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); return;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); return;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); return;
        case Qt::Key_Home: triggerAction(SliderToMinimum); return;
        case Qt::Key_End: triggerAction(SliderToMaximum); return;
        default: QScrollBar::keyPressEvent(event);
    }
}

}  // namespace ostravel
