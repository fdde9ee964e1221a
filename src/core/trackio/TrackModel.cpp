#include "trackio/TrackModel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "trackio/TrackFields.h"

namespace ostravel {

void ClearTrackModel(TrackModel& model) { model = TrackModel{}; }

namespace {

// Compares field by field; floats by their bits, so that NaN equals the same
// NaN and 0 differs from -0, as the file would show.
struct SameFields {
    bool same = true;

    template <typename T>
    void operator()(std::string_view, const T& a, const T& b) {
        same = same && Same(a, b);
    }

    static bool Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
    template <TrackRecord T>
    static bool Same(const T& a, const T& b) {
        SameFields fields;
        VisitFields(fields, a, b);
        return fields.same;
    }
    template <typename T>
    static bool Same(const std::vector<T>& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return Same(x, y); });
    }
    template <typename T>
    static bool Same(const T& a, const T& b) {
        return a == b;
    }
};

}  // namespace

bool SameTrackModel(const TrackModel& a, const TrackModel& b) { return SameFields::Same(a, b); }

}  // namespace ostravel
