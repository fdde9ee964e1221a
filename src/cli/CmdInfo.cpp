// ostravel-cli info: what a track file holds, in a few lines (or, with
// --json, the whole model).

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "trackio/TrackFile.h"

namespace ostravel::cli {

namespace {

// "0 ×10, 1 ×2": each segment type that occurs, in ascending order.
std::string SegmentTypesText(const std::vector<TrackSegment>& segments) {
    std::map<std::int32_t, std::size_t> counts;
    for (const TrackSegment& s : segments) ++counts[s.segmentType];
    if (counts.empty()) return "none";
    std::string text;
    for (const auto& [type, count] : counts) {
        if (!text.empty()) text += ", ";
        text += std::to_string(type) + " \u00D7" + std::to_string(count);
    }
    return text;
}

// "3–4, 7": the runs of consecutive tunnelled segments. A run does not wrap
// from the last segment to segment 0, just as the tunnel builder caps a
// tunnelled segment 0 with an entrance of its own.
std::string TunnelRunsText(const std::vector<TrackSegment>& segments) {
    std::string text;
    std::size_t i = 0;
    while (i < segments.size()) {
        if (!segments[i].tunnel) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < segments.size() && segments[last + 1].tunnel) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(i);
        if (last > i) text += "\u2013" + std::to_string(last);
        i = last + 1;
    }
    return text.empty() ? "none" : text;
}

// "Tree.3ds ×2, Station.3ds": the objects by file name, in the order each
// name first occurs. Each name is looked up once, so a track with a great
// many objects takes no longer than reading it.
std::string SceneryText(const std::vector<SceneryObject>& objects) {
    std::vector<std::pair<std::string, std::size_t>> names;
    std::unordered_map<std::string_view, std::size_t> where;  // a name's place in names
    for (const SceneryObject& o : objects) {
        const auto [at, added] = where.try_emplace(o.fileName, names.size());
        if (added)
            names.emplace_back(o.fileName, 1);
        else
            ++names[at->second].second;
    }
    if (names.empty()) return "none";
    std::string text;
    for (const auto& [name, count] : names) {
        if (!text.empty()) text += ", ";
        text += name.empty() ? std::string("\"\"") : DisplayText(name);
        if (count > 1) text += " \u00D7" + std::to_string(count);
    }
    return text;
}

std::string Quoted(const std::string& bytes) { return "\"" + DisplayText(bytes) + "\""; }

void PrintSummary(std::ostream& out, const std::string& path, const TrackModel& m) {
    out << "track: " << EscapeControls(path) << "\n";
    out << "info: " << Quoted(m.infoText) << "\n";
    out << "nodes: " << m.nodeCount << "\n";
    out << "segments: " << m.segmentCount << "\n";
    out << "segment types: " << SegmentTypesText(m.segments) << "\n";
    out << "tunnels: " << TunnelRunsText(m.segments) << "\n";
    out << "scenery objects: " << SceneryText(m.sceneryObjects) << "\n";
    out << "terrain: ";
    if (m.terrainPresent)
        out << m.terrainColumns << " \u00D7 " << m.terrainRows << "\n";
    else
        out << "none\n";
    out << "environment: " << Quoted(m.envcText1) << ", " << Quoted(m.envcText2) << "\n";
    out << "unknown chunks: " << m.unknownChunks.size() << "\n";
}

}  // namespace

std::string TrackSummaryLine(const TrackModel& m) {
    std::string line = std::to_string(m.nodeCount) + " nodes, " + std::to_string(m.segmentCount) + " segments";
    line += ", tunnels: " + TunnelRunsText(m.segments);
    line += ", scenery objects: " + SceneryText(m.sceneryObjects);
    return line;
}

void DeclareInfo(Declaration& d, InfoOptions& o) {
    d.app.description("summary of a track file, or its whole model as JSON");
    d.Details(
        "Reads a track file and prints its node and segment counts, the segment\n"
        "types, the runs of tunnelled segments, the scenery objects, the terrain\n"
        "and the number of unrecognised chunks it keeps.");
    d.app.add_flag("--json", o.json, "print every field of the whole track model as JSON instead");
    d.File("TRACK.kvtrack", o.trackPath)->required();
}

int RunInfo(const InfoOptions& o, std::ostream& out, std::ostream& err) {
    TrackModel model;
    if (Status read = ReadTrackFile(model, o.trackPath); !read)
        return FileError(err, kInvalidTrackMessage, read.reason);
    if (o.json)
        WriteTrackJson(out, model);
    else
        PrintSummary(out, o.trackPath, model);
    return kExitOk;
}

}  // namespace ostravel::cli
