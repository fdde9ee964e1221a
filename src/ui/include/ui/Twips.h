#pragma once

namespace ostravel {

// The windows' layouts are given in twips, 15 to a pixel at the usual 96
// dots per inch; a position or size in twips to the nearest whole pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace ostravel
