/*
 * Turns typed segment lists such as "0-2,5" into one flag per segment and back, copies flags
 * between a selection and a track, and counts tunnelled runs. Checking and parsing share one
 * parser that knows nothing of the track, so a list's form can be checked before the segment count
 * is known; numbers are held against the count only afterwards. Text written from a selection
 * parses back to the same flags, except that a selection with no flag set gives empty text, which
 * the parser refuses.
 */
#include "tunnel/TunnelSelection.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ostravel {
namespace {

constexpr std::string_view kEnDash = "\u2013";

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A segment number: digits only. Numbers of more than 18 digits are taken as
// the largest value, so that they are reported as naming no segment.
bool ParseNumber(std::string_view text, std::int64_t& number) {
    // Trimming again here, after the item was trimmed, is what allows blanks around the dash: "3 -
    // 5" arrives as "3 " and " 5".
    text = Trimmed(text);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. Leading
    // zeros count as digits too.
    if (text.size() > 18) {
        number = INT64_MAX;
        return true;
    }
    std::from_chars(text.data(), text.data() + text.size(), number);
    return true;
}

Status BadItem(std::string_view item) {
    return Status::Failure("bad segment list item \"" + std::string(item) +
                           "\": use segment numbers from 0 and ranges such as 3-5, separated by commas");
}

Status NoSuchSegment(std::int64_t number, std::int32_t segmentCount) {
    std::string why = "segment " + std::to_string(number) + " does not exist: ";
    if (segmentCount <= 0) return Status::Failure(why + "the track has no segments");
    if (segmentCount == 1) return Status::Failure(why + "the track has one segment, 0");
    return Status::Failure(why + "the track has " + std::to_string(segmentCount) + " segments, 0-" +
                           std::to_string(segmentCount - 1));
}

// The items of a list as ranges of segment numbers, in the order given.
struct SegmentRange {
    std::int64_t first = 0, last = 0;
};

// Ranges read before a bad item stay in the vector on failure, so callers use it only when the
// status is good.
Status ParseSegmentRanges(std::vector<SegmentRange>& ranges, std::string_view text) {
    if (Trimmed(text).empty()) return Status::Failure("no segments given");
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = Trimmed(rest.substr(0, comma));
        if (item.empty()) return Status::Failure("empty item in the segment list \"" + std::string(text) + "\"");

        // A single number is a range from itself to itself: "5" becomes 5 to 5.
        std::string_view first = item, last = item;
        std::size_t dash = item.find('-');
        std::size_t dashLength = 1;
        if (dash == std::string_view::npos) {
            dash = item.find(kEnDash);
            dashLength = kEnDash.size();
        }
        // The split is at the first dash. "-3" leaves an empty first number and "3-5-7" leaves
        // "5-7" as the last, and both are refused as bad items.
        if (dash != std::string_view::npos) {
            first = item.substr(0, dash);
            last = item.substr(dash + dashLength);
        }
        SegmentRange range;
        if (!ParseNumber(first, range.first) || !ParseNumber(last, range.last)) return BadItem(item);
        if (range.last < range.first) return Status::Failure("the range " + std::string(item) + " runs backwards");
        ranges.push_back(range);

        // After a trailing comma, as in "1,", the loop goes round once more with nothing left and
        // reports an empty item.
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return Status::Ok();
}

}  // namespace

Status CheckSegmentList(std::string_view text) {
    std::vector<SegmentRange> ranges;
    return ParseSegmentRanges(ranges, text);
}

// The flags are built in a local and moved out at the end, so a failure leaves the caller's
// selection as it was.
Status ParseSegmentList(SegmentSelection& selection, std::string_view text, std::int32_t segmentCount) {
    std::vector<SegmentRange> ranges;
    if (Status parsed = ParseSegmentRanges(ranges, text); !parsed) return parsed;
    SegmentSelection parsed(segmentCount > 0 ? static_cast<std::size_t>(segmentCount) : 0, false);
    for (const SegmentRange& range : ranges) {
        // Ranges never run backwards, so testing the last number covers both. With 5 segments,
        // "3-9" is reported for 9 and "7-9" for 7. This also bounds the loop below.
        if (range.last >= segmentCount)
            return NoSuchSegment(range.first >= segmentCount ? range.first : range.last, segmentCount);
        for (std::int64_t i = range.first; i <= range.last; ++i) parsed[static_cast<std::size_t>(i)] = true;
    }
    selection = std::move(parsed);
    return Status::Ok();
}

std::string SegmentListText(const SegmentSelection& selection) {
    std::string text;
    std::size_t i = 0;
    while (i < selection.size()) {
        if (!selection[i]) {
            ++i;
            continue;
        }
        // Stretches over the whole run of set flags: 1,1,1,0,0,1 gives "0-2" and then "5".
        std::size_t last = i;
        while (last + 1 < selection.size() && selection[last + 1]) ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(i);
        if (last > i) text += "-" + std::to_string(last);
        i = last + 1;
    }
    return text;
}

SegmentSelection TunnelFlagsOf(const TrackModel& model) {
    const std::int32_t count = SegmentsOf(model);
    SegmentSelection flags(static_cast<std::size_t>(count), false);
    for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = model.segments[i].tunnel;
    return flags;
}

// Overwrites every segment's flag: segments beyond the end of the selection are cleared, and
// surplus flags are ignored.
void ApplyTunnelSelection(TrackModel& model, const SegmentSelection& selection) {
    for (std::size_t i = 0; i < model.segments.size(); ++i)
        model.segments[i].tunnel = i < selection.size() && selection[i];
}

TunnelRuns CountTunnelRuns(const SegmentSelection& selection) {
    TunnelRuns counted;
    bool inRun = false;
    for (bool tunnelled : selection) {
        if (tunnelled) {
            ++counted.segments;
            // A run is counted at its first segment only, so 1,1,0,1 gives 3 segments in 2 runs.
            if (!inRun) ++counted.runs;
        }
        inRun = tunnelled;
    }
    return counted;
}

TunnelRuns CountTunnelledSegments(const TrackModel& model) { return CountTunnelledSegments(model, TunnelFlagsOf(model)); }

TunnelRuns CountTunnelledSegments(const TrackModel& model, const SegmentSelection& selection) {
    // A track of fewer than two segments counts as having no tunnel, whatever its flags say.
    if (SegmentsOf(model) < 2) return {};
    return CountTunnelRuns(selection);
}

}  // namespace ostravel
