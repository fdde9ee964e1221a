// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/ColourSwatch.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include "ui/dialogs/Colours.h"

namespace ostravel {

ColourSwatch::ColourSwatch(QWidget* parent) : QAbstractButton(parent) {
    // Strong focus makes the swatch reachable both by Tab and by a click, so the keyboard can work
    // it as well.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void ColourSwatch::SetColour(std::int32_t colour) {
    colour_ = colour;
    const QColor c = ColourToQColor(colour);
    // The colour is otherwise only painted, so its parts are spelt out in words for screen
    // readers.
    setAccessibleDescription(tr("Red %1, green %2, blue %3").arg(c.red()).arg(c.green()).arg(c.blue()));
    update();
}

QSize ColourSwatch::sizeHint() const {
    // The original swatch, 97 x 45 pixels at a 13-pixel line, in lines.
    const int line = fontMetrics().height();
    // Multiplying before halving keeps the half lines: at 13 pixels, 13 * 15 / 2 is 97 and 13 * 7
    // / 2 is 45.
    return {line * 15 / 2, line * 7 / 2};
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    // The fill stops one pixel short of each edge, which leaves room for the frame.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), ColourToQColor(colour_));
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        painter.setPen(pen);
        // Drawn last, so that the focus mark lies over both colour and frame.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void ColourSwatch::keyPressEvent(QKeyEvent* event) {
    // Enter chooses a colour too, like Space, and is not the dialog's default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace ostravel
