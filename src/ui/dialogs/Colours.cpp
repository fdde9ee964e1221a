#include "ui/dialogs/Colours.h"

#include "tunnel/TunnelSettings.h"

namespace ostravel {

QColor ColourToQColor(std::int32_t colour) {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    SplitColour(colour, red, green, blue);
    return QColor(red, green, blue);
}

std::int32_t QColorToColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return JoinColour(rgb.red(), rgb.green(), rgb.blue());
}

std::array<std::int32_t, 16> ClassicSystemColours() {
    const QColor table[16] = {
        QColor(192, 192, 192),  // scroll bar
        QColor(0, 128, 128),    // desktop
        QColor(0, 0, 128),      // active caption
        QColor(128, 128, 128),  // inactive caption
        QColor(192, 192, 192),  // menu
        QColor(255, 255, 255),  // window
        QColor(0, 0, 0),        // window frame
        QColor(0, 0, 0),        // menu text
        QColor(0, 0, 0),        // window text
        QColor(255, 255, 255),  // caption text
        QColor(192, 192, 192),  // active border
        QColor(192, 192, 192),  // inactive border
        QColor(128, 128, 128),  // application workspace
        QColor(0, 0, 128),      // highlight
        QColor(255, 255, 255),  // highlight text
        QColor(192, 192, 192),  // button face
    };
    std::array<std::int32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = QColorToColour(table[i]);
    return colours;
}

}  // namespace ostravel
