#pragma once

#include <array>
#include <cstdint>

#include <QColor>

namespace ostravel {

// The program's colours are 32-bit values with red in bits 0-7, green in
// 8-15 and blue in 16-23; these are the only conversions between them and
// QColor in the windows.
QColor ColourToQColor(std::int32_t colour);
std::int32_t QColorToColour(const QColor& colour);

// The sixteen colours the colour dialog's custom colours start from in every
// run: the classic default system colours number 0 to 15 (scroll bar,
// desktop, active caption, inactive caption, menu, window, window frame, menu
// text, window text, caption text, active border, inactive border, application
// workspace, highlight, highlight text, button face).
std::array<std::int32_t, 16> ClassicSystemColours();

}  // namespace ostravel
