/*
 * Changes a loaded track to go with its built tunnel: darkens the tunnelled segments, clears their
 * tunnel flags and lists the tunnel's file as scenery. The build chooses each change by its
 * settings. Dimming finds its segments by the flags, so it must run before they are cleared.
 */
#include "tunnel/TrackModifications.h"

#include <cstddef>
#include <utility>

#include "fileio/Ansi.h"
#include "fileio/FilePath.h"
#include "tunnel/TunnelSettings.h"

namespace ostravel {

namespace {

Colour DimColour(Colour colour, float dimFactor) {
    std::int32_t red = 0, green = 0, blue = 0;
    SplitColour(colour, red, green, blue);
    const double factor = static_cast<double>(dimFactor);
    return JoinColour(ScaleComponent(red, factor), ScaleComponent(green, factor), ScaleComponent(blue, factor));
}

}  // namespace

// Each call dims from the segment's current colours, so a second call with factor 0.5 leaves about
// a quarter of the original brightness.
void DimTunnelledSegments(TrackModel& model, float dimFactor) {
    const auto count = static_cast<std::size_t>(SegmentsOf(model));
    for (std::size_t i = 0; i < count; ++i) {
        TrackSegment& segment = model.segments[i];
        if (!segment.tunnel) continue;
        const Colour c1 = segment.ownColours ? segment.colour1 : model.trackColours[0];
        const Colour c2 = segment.ownColours ? segment.colour2 : model.trackColours[1];
        const Colour c3 = segment.ownColours ? segment.colour3 : model.trackColours[2];
        segment.colour1 = DimColour(c1, dimFactor);
        segment.colour2 = DimColour(c2, dimFactor);
        segment.colour3 = DimColour(c3, dimFactor);
        // Without this the segment would still count as using the track's colours, and the dimmed
        // ones would be passed over.
        segment.ownColours = true;
    }
}

void ClearTunnelFlags(TrackModel& model) {
    const auto count = static_cast<std::size_t>(SegmentsOf(model));
    for (std::size_t i = 0; i < count; ++i) model.segments[i].tunnel = false;
}

void AddTunnelSceneryObject(TrackModel& model, const std::string& outputPath) {
    SceneryObject object;
    // Converted before the search, so that the comparison below is between names in the same
    // encoding.
    object.fileName = Utf8ToWindows1252(FileNameOfPath(outputPath));
    // The simulator would place a second entry for the same file a second
    // time, so a track that lists the file already keeps its entry.
    for (const SceneryObject& listed : model.sceneryObjects) {
        if (listed.fileName == object.fileName) return;
    }
    object.name = Utf8ToWindows1252("dummy");
    object.m11 = 1.0f;
    object.m22 = 1.0f;
    object.m33 = 1.0f;
    model.sceneryObjects.push_back(std::move(object));
    // Taken from the list after the addition, which keeps the stored count equal to its length.
    model.sceneryObjectCount = static_cast<std::int32_t>(model.sceneryObjects.size());
}

}  // namespace ostravel
