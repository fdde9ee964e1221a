// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>

namespace ostravel {

// A horizontal scroll bar over 0 to 100 per cent, a step of 1 and a page
// of 5, reached with Tab. Qt's horizontal bars take some keys the other way
// round; this one moves the thumb the way the keys point: Left, Up and Page
// Up towards 0.
class PercentScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit PercentScrollBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ostravel
