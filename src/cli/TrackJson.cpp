// The whole track model as JSON, field by field under the model's own field
// names, so two tracks can be compared with ordinary text tools. Strings keep
// their raw bytes (every byte above 0x7F as \u00XX of its value) and floats
// are written in their shortest form that reads back as the same float.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "trackio/TrackFields.h"

namespace ostravel::cli {

namespace {

// Writes each field as a key and its value: records as objects, lists of
// records as arrays of objects, lists of plain values on one line, raw bytes
// as hex.
class JsonFields {
public:
    explicit JsonFields(JsonWriter& w) : w_(w) {}

    template <typename T>
    void operator()(std::string_view key, const T& value) {
        w_.Key(key);
        Put(value);
    }

    template <TrackRecord T>
    void Put(const T& record) {
        w_.BeginObject();
        VisitFields(*this, record);
        w_.EndObject();
    }
    template <TrackRecord T>
    void Put(const std::vector<T>& records) {
        w_.BeginArray();
        for (const T& record : records) Put(record);
        w_.EndArray();
    }
    template <typename Values>
    void Put(const Values& values) {
        w_.BeginArray(true);
        for (const auto& v : values) w_.Put(v);
        w_.EndArray();
    }
    void Put(const std::vector<std::uint8_t>& bytes) { w_.Hex(bytes); }
    void Put(ChunkKind kind) { w_.Put(std::string(ChunkTag(kind))); }
    void Put(bool v) { w_.Put(v); }
    void Put(std::int32_t v) { w_.Put(v); }
    void Put(std::uint8_t v) { w_.Put(v); }
    void Put(float v) { w_.Put(v); }
    void Put(const std::string& v) { w_.Put(v); }

private:
    JsonWriter& w_;
};

}  // namespace

void WriteTrackJson(std::ostream& out, const TrackModel& m) {
    JsonWriter w(out);
    JsonFields(w).Put(m);
}

}  // namespace ostravel::cli
