// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <QWidget>

namespace ostravel {

// A note's text in the system's dark 3-D shadow colour, as the settings
// dialog's remarks are written.
inline void ShadowText(QWidget* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Dark));
    label->setPalette(palette);
}

}  // namespace ostravel
