#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "mesh/MeshScene.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// The options of one build.
struct TunnelSettings {
    std::string outputPath;  // the .3ds file to write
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
    // Where the edited track is written; empty means back over the track that
    // was read. The file that is replaced keeps a ".bak" copy beside it.
    std::string trackOutputPath;
    // The file the cross-section was read from, if any: the build must not
    // write over it.
    std::string shapePath;
    // The threads the mesh is swept on; 0: as many as the cores available.
    // The files are the same whatever the number.
    std::int32_t jobs = 0;
    // Further files the caller writes once the build is done (the mesh in
    // other formats): checked with the build's own files before the first
    // write, each writable and none of them another file of the build.
    std::vector<std::string> otherOutputPaths;
    // Smooth shading: along the cross-section, neighbouring edges whose
    // directions differ by less than smoothAngleDegrees share a smoothing
    // group; sharper corners are creases. Off: every face in group 0.
    bool smoothWalls = false;
    double smoothAngleDegrees = 30.0;
    // Texture mapping: with texturePath set, the skins and caps get mapping
    // coordinates and the outer material (and the inner one, unless
    // innerTexturePath names its own) a texture map naming the file. The
    // scales are the track length in metres of one texture repeat along
    // the cross-section's perimeter (U) and along the track (V).
    std::string texturePath;
    std::string innerTexturePath;
    double textureScaleU = 1.0;
    double textureScaleV = 1.0;
    // May a texture copied beside the .3ds replace a different file of the
    // same name there.
    bool overwriteTexture = false;
};

// Takes a colour (red in bits 0-7) apart into its three components.
constexpr void SplitColour(Colour colour, std::int32_t& red, std::int32_t& green, std::int32_t& blue) {
    red = colour & 0xFF;
    green = (colour & 0xFF00) / 256;
    blue = (colour & 0xFF0000) / 65536;
}

// The colour of three components, each 0-255: the inverse of SplitColour.
constexpr Colour JoinColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return red + 256 * green + 65536 * blue;
}

// A colour component times factor, rounded to the nearest integer (halves to
// even) and kept within 0-255.
std::uint8_t ScaleComponent(std::int32_t component, double factor);

// One entry of the detail list: the name the settings dialog lists, the
// name the command-line tool takes, and the step through the path samples
// that the sweep uses at that detail.
struct DetailLevel {
    const char* listName;
    const char* cliName;
    std::int32_t step;
};

// The detail list in list order: list position 0 is "Extreme".
inline constexpr DetailLevel kDetailLevels[] = {
    {"Extreme", "extreme", 1}, {"High", "high", 2}, {"Normal", "normal", 4}, {"Low", "low", 6}, {"Poor", "poor", 8},
};
inline constexpr int kDetailLevelCount = static_cast<int>(std::size(kDetailLevels));
inline constexpr int kDefaultDetailPosition = 2;  // "Normal"
inline constexpr Colour kDefaultTunnelColour = JoinColour(192, 192, 192);  // light grey
inline constexpr int kDefaultDimPercent = 50;

// The settings of a build from the values of the settings dialog's controls:
// the picked colour, the list position of the detail list (0 = "Extreme" ..
// 4 = "Poor"), the transparency and dim percentages (0-100) and the check
// boxes. The dark colour is half the picked one, the bright colour 1.2 times
// it (at most 255); a dim percentage p keeps 1 - p/100 of the brightness.
// Values outside their ranges are brought to the nearest end.
TunnelSettings MakeTunnelSettings(Colour colour, int detailListPosition, int transparency, int dimPercent,
                                  bool dimColours, bool removeFlags, bool place, bool doubleSided,
                                  std::string outputPath);

}  // namespace ostravel
