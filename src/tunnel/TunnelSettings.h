#pragma once

#include <cstdint>
#include <string>

#include "tunnel/MeshScene.h"

namespace ostravel {

struct TunnelSettings {
    std::string outputPath;
    Color24 baseColour{192, 192, 192};
    Color24 darkColour{96, 96, 96};
    Color24 brightColour{230, 230, 230};
    bool dimColours = true;
    bool removeTunnelFlags = true;
    bool placeInTrack = true;
    std::int16_t transparency = 0;
    std::int32_t detailStep = 4;
    float dimFactor = 0.5f;
    bool doubleSided = false;
};

// Takes a colour (red in bits 0-7) apart into its three components.
void SplitColour(std::int32_t colour, std::int32_t& red, std::int32_t& green, std::int32_t& blue);

}  // namespace ostravel
