/*
 * Builds one TunnelSettings value from raw choices, deriving a dark and a bright shade from the
 * base colour. Numbers out of range are pulled to the nearest limit, not refused, so no error is
 * reported.
 */
#include "tunnel/TunnelSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostravel {

std::uint8_t ScaleComponent(std::int32_t component, double factor) {
    // nearbyint rounds in the default mode: to nearest, an exact half to even.
    const double scaled = std::nearbyint(static_cast<double>(component) * factor);
    // Clamped before the cast, since converting an out-of-range double is undefined: 255 * 1.2 =
    // 306 becomes 255.
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

TunnelSettings MakeTunnelSettings(Colour colour, int detailListPosition, int transparency, int dimPercent,
                                  bool dimColours, bool removeFlags, bool place, bool doubleSided,
                                  std::string outputPath) {
    TunnelSettings s;
    s.outputPath = std::move(outputPath);

    std::int32_t red = 0, green = 0, blue = 0;
    SplitColour(colour, red, green, blue);
    s.baseColour = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                    static_cast<std::uint8_t>(blue)};
    // Halves go to the even neighbour: 255 gives 127.5 and so 128, while 5 gives 2.5 and so 2.
    s.darkColour = {ScaleComponent(red, 0.5), ScaleComponent(green, 0.5), ScaleComponent(blue, 0.5)};
    s.brightColour = {ScaleComponent(red, 1.2), ScaleComponent(green, 1.2), ScaleComponent(blue, 1.2)};

    s.detailStep = kDetailLevels[std::clamp(detailListPosition, 0, kDetailLevelCount - 1)].step;
    s.transparency = static_cast<std::int16_t>(std::clamp(transparency, 0, 100));
    // The share of brightness kept: 25 percent dimming gives 0.75, and 100 gives 0.
    s.dimFactor = static_cast<float>(1.0 - std::clamp(dimPercent, 0, 100) / 100.0);

    s.dimColours = dimColours;
    s.removeTunnelFlags = removeFlags;
    s.placeInTrack = place;
    s.doubleSided = doubleSided;
    return s;
}

}  // namespace ostravel
