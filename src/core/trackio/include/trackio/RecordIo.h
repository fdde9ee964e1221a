#pragma once

// Every record and chunk body of the track file is described once, by a
//
//   template <typename Io, RecordOf<Foo> R> void Transfer(Io& io, R& foo)
//
// that names the record's fields in file order through the primitives below.
// The description is instantiated over FileReader (fills the record from a
// bounded cursor), FileWriter (appends the record's bytes) and SizeCounter
// (counts them without writing), so reading, writing and the sizes cannot
// disagree. R is the record for reading and the const record otherwise.
//
// The primitives every Io provides:
//   Int32, Float, Byte, Flag, Colour   values of one kind, one after another
//                                      (encodings in ByteCursor)
//   Reserved(n)                        n bytes: zeros when written, skipped
//   ByteAs(v, written)                 a byte read into v, always written as
//                                      `written`
//   Text(s)                            a length and that many bytes; a length
//                                      of 0 or less reads as the empty text
//   Text(s, what)                      the same, but a negative length is
//                                      refused ("negative <what>")
//   Count(n)                           a record count; a negative count is
//                                      refused when its records are read, and
//                                      written as 0
//   CountOrZero(n)                     a record count that reads as 0 when
//                                      negative
//   GridSize(columns, rows, what)      two dimensions whose product counts
//                                      the records; neither may be negative
//   Records(count, list, what)         the records a count announced
//   Bytes(count, bytes, what)          as many raw bytes as a count announced
//   Block(fields)                      a block led by a length word: the
//                                      number of the block's bytes after it,
//                                      written from the fields and skipped on
//                                      reading
//
// The reader checks every count against the bytes that remain (each record
// takes at least its fewest bytes) before it allocates anything, and the
// first failure wins and names the chunk and the byte. The writer writes
// exactly as many records as a count says: a record the list does not hold is
// written as a zero record and a negative count as 0, and SizeCounter counts
// the same bytes without visiting the zero records one by one.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "trackio/ByteCursor.h"
#include "trackio/ByteWriter.h"
#include "trackio/TrackModel.h"

namespace ostravel {

// The number of records written for a count field: never negative.
constexpr std::int64_t WrittenCount(std::int32_t count) { return count < 0 ? 0 : count; }

// The number of values a grid of columns x rows is written with. Capped far
// above anything a file can hold, so that the size sums of a gigantic
// in-memory model stay in 64 bits (such a model is refused before it is
// written).
constexpr std::int64_t GridValueCount(std::int32_t columns, std::int32_t rows) {
    return std::min(WrittenCount(columns) * WrittenCount(rows), std::int64_t{1} << 40);
}

// Record i of a list, or a zero record when the list is shorter than its
// count says.
template <typename T>
const T& RecordAt(const std::vector<T>& list, std::int64_t i) {
    static const T zero{};
    return static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : zero;
}

// A grid value is a record of one float.
template <typename Io, RecordOf<float> R>
void Transfer(Io& io, R& value) {
    io.Float(value);
}

// What the description of a record kind says, measured on its zero record:
// how many bytes that takes, the fewest bytes any record of the kind can take
// (its texts and lists empty, its type block absent), and whether every
// record of the kind takes the same bytes (its description has no text,
// list, byte run or type block).
struct RecordLayout {
    std::int64_t zeroBytes = 0;
    std::int64_t fewestBytes = 0;
    bool fixed = true;
};

template <typename T>
const RecordLayout& LayoutOf();

// Counts the bytes a description reads and writes.
class SizeCounter {
public:
    std::int64_t bytes() const { return bytes_; }
    std::int64_t fewestBytes() const { return fewest_; }
    bool fixed() const { return fixed_; }

    template <std::same_as<std::int32_t>... V>
    void Int32(const V&...) { Add(4 * sizeof...(V)); }
    template <std::same_as<float>... V>
    void Float(const V&...) { Add(4 * sizeof...(V)); }
    template <std::same_as<std::uint8_t>... V>
    void Byte(const V&...) { Add(sizeof...(V)); }
    template <std::same_as<bool>... V>
    void Flag(const V&...) { Add(sizeof...(V)); }
    template <std::same_as<std::int32_t>... V>
    void Colour(const V&...) { Add(4 * sizeof...(V)); }
    void Reserved(std::size_t n) { Add(static_cast<std::int64_t>(n)); }
    void ByteAs(std::uint8_t, std::uint8_t) { Add(1); }

    void Text(const std::string& s) {
        Add(4);
        bytes_ += static_cast<std::int64_t>(s.size());
        fixed_ = false;
    }
    void Text(const std::string& s, const char*) { Text(s); }

    std::int64_t Count(std::int32_t count) {
        Add(4);
        return WrittenCount(count);
    }
    std::int64_t CountOrZero(std::int32_t count) { return Count(count); }
    std::int64_t GridSize(std::int32_t columns, std::int32_t rows, const char*) {
        Add(8);
        return GridValueCount(columns, rows);
    }

    template <typename T>
    void Records(std::int64_t count, const std::vector<T>& list, const char*) {
        fixed_ = false;
        const RecordLayout& layout = LayoutOf<T>();
        if (layout.fixed) {
            bytes_ += count * layout.zeroBytes;
            return;
        }
        const std::int64_t held = std::min(count, static_cast<std::int64_t>(list.size()));
        for (std::int64_t i = 0; i < held; ++i) {
            SizeCounter record;
            Transfer(record, list[static_cast<std::size_t>(i)]);
            bytes_ += record.bytes();
        }
        bytes_ += (count - held) * layout.zeroBytes;
    }

    void Bytes(std::int64_t count, const std::vector<std::uint8_t>&, const char*) {
        bytes_ += count;
        fixed_ = false;
    }

    // A block that only some records have: it counts for the bytes of this
    // record, not for the fewest bytes of its kind.
    template <typename Fields>
    void Block(Fields fields) {
        const std::int64_t fewest = fewest_;
        Add(4);
        fields(*this);
        fewest_ = fewest;
        fixed_ = false;
    }

private:
    void Add(std::int64_t n) {
        bytes_ += n;
        fewest_ += n;
    }

    std::int64_t bytes_ = 0;
    std::int64_t fewest_ = 0;
    bool fixed_ = true;
};

// The bytes one record takes in the file.
template <typename T>
std::int64_t RecordSize(const T& record) {
    SizeCounter s;
    Transfer(s, record);
    return s.bytes();
}

template <typename T>
const RecordLayout& LayoutOf() {
    static const RecordLayout layout = [] {
        SizeCounter s;
        const T zero{};
        Transfer(s, zero);
        return RecordLayout{s.bytes(), s.fewestBytes(), s.fixed()};
    }();
    return layout;
}

// Fills records from a bounded cursor.
class FileReader {
public:
    explicit FileReader(ByteCursor& c) : c_(c) {}

    bool ok() const { return c_.ok(); }

    template <std::same_as<std::int32_t>... V>
    void Int32(V&... v) { (c_.ReadInt32(v), ...); }
    template <std::same_as<float>... V>
    void Float(V&... v) { (c_.ReadFloat(v), ...); }
    template <std::same_as<std::uint8_t>... V>
    void Byte(V&... v) { (c_.ReadByte(v), ...); }
    template <std::same_as<bool>... V>
    void Flag(V&... v) { (c_.ReadFlag(v), ...); }
    template <std::same_as<std::int32_t>... V>
    void Colour(V&... v) { (c_.ReadColour(v), ...); }
    void Reserved(std::size_t n) { c_.Skip(n); }
    void ByteAs(std::uint8_t& v, std::uint8_t) { c_.ReadByte(v); }

    void Text(std::string& s) {
        std::int32_t n = 0;
        if (!c_.ReadInt32(n)) return;
        s.clear();
        if (n > 0) c_.ReadText(static_cast<std::size_t>(n), s);
    }
    void Text(std::string& s, const char* what) {
        const std::size_t lengthAt = c_.offset();
        std::int32_t n = 0;
        if (!c_.ReadInt32(n)) return;
        if (n < 0) {
            c_.Fail("negative " + std::string(what), lengthAt);
            return;
        }
        c_.ReadText(static_cast<std::size_t>(n), s);
    }

    // A count as read and where it stands, for the check before its records
    // are allocated.
    struct CountAt {
        std::int64_t count;
        std::size_t at;
    };

    CountAt Count(std::int32_t& count) {
        const std::size_t at = c_.offset();
        c_.ReadInt32(count);
        return {count, at};
    }
    CountAt CountOrZero(std::int32_t& count) {
        const std::size_t at = c_.offset();
        if (c_.ReadInt32(count) && count < 0) count = 0;
        return {count, at};
    }
    CountAt GridSize(std::int32_t& columns, std::int32_t& rows, const char* what) {
        const std::size_t at = c_.offset();
        c_.ReadInt32(columns);
        c_.ReadInt32(rows);
        if (!c_.ok()) return {0, at};
        if (columns < 0 || rows < 0) {
            c_.Fail("negative " + std::string(what), at);
            return {0, at};
        }
        // Both are below 2^31, so their product fits in 64 bits.
        return {std::int64_t{columns} * rows, at};
    }

    // Out of line, with everything it calls inlined into it (the failure
    // path of the cursor aside), so that a long run of records is read in
    // one tight loop however large the description that asks for it.
    template <typename T>
    [[gnu::noinline, gnu::flatten]] void Records(CountAt n, std::vector<T>& list, const char* what) {
        const RecordLayout& layout = LayoutOf<T>();
        if (!c_.CheckCount(n.count, static_cast<std::size_t>(layout.fewestBytes), what, n.at)) return;
        list.assign(static_cast<std::size_t>(n.count), T{});
        if (layout.fixed) {
            // The check above has seen room for all of them.
            for (T& record : list) Transfer(*this, record);
            return;
        }
        for (T& record : list) {
            Transfer(*this, record);
            if (!c_.ok()) return;
        }
    }

    void Bytes(CountAt n, std::vector<std::uint8_t>& bytes, const char* what) {
        if (!c_.CheckCount(n.count, 1, what, n.at)) return;
        c_.ReadBytes(static_cast<std::size_t>(n.count), bytes);
    }

    // The length word is not looked at: the block's layout follows from the
    // record alone.
    template <typename Fields>
    void Block(Fields fields) {
        c_.Skip(4);
        fields(*this);
    }

private:
    ByteCursor& c_;
};

// Appends records to a byte buffer.
class FileWriter {
public:
    explicit FileWriter(ByteWriter& w) : w_(w) {}

    template <std::same_as<std::int32_t>... V>
    void Int32(const V&... v) { (w_.WriteInt32(v), ...); }
    template <std::same_as<float>... V>
    void Float(const V&... v) { (w_.WriteFloat(v), ...); }
    template <std::same_as<std::uint8_t>... V>
    void Byte(const V&... v) { (w_.WriteByte(v), ...); }
    template <std::same_as<bool>... V>
    void Flag(const V&... v) { (w_.WriteFlag(v), ...); }
    template <std::same_as<std::int32_t>... V>
    void Colour(const V&... v) { (w_.WriteColour(v), ...); }
    void Reserved(std::size_t n) { w_.WriteZeros(n); }
    void ByteAs(std::uint8_t, std::uint8_t written) { w_.WriteByte(written); }

    void Text(const std::string& s) {
        w_.WriteInt32(static_cast<std::int32_t>(s.size()));
        w_.WriteText(s);
    }
    void Text(const std::string& s, const char*) { Text(s); }

    std::int64_t Count(std::int32_t count) {
        const std::int64_t n = WrittenCount(count);
        w_.WriteInt32(static_cast<std::int32_t>(n));
        return n;
    }
    std::int64_t CountOrZero(std::int32_t count) { return Count(count); }
    std::int64_t GridSize(std::int32_t columns, std::int32_t rows, const char*) {
        w_.WriteInt32(static_cast<std::int32_t>(WrittenCount(columns)));
        w_.WriteInt32(static_cast<std::int32_t>(WrittenCount(rows)));
        return GridValueCount(columns, rows);
    }

    template <typename T>
    void Records(std::int64_t count, const std::vector<T>& list, const char*) {
        for (std::int64_t i = 0; i < count; ++i) Transfer(*this, RecordAt(list, i));
    }

    void Bytes(std::int64_t count, const std::vector<std::uint8_t>& bytes, const char*) {
        const std::size_t n = static_cast<std::size_t>(count);
        const std::size_t have = std::min(bytes.size(), n);
        w_.WriteBytes(std::span(bytes.data(), have));
        w_.WriteZeros(n - have);
    }

    template <typename Fields>
    void Block(Fields fields) {
        SizeCounter length;
        fields(length);
        w_.WriteInt32(static_cast<std::int32_t>(length.bytes()));
        fields(*this);
    }

private:
    ByteWriter& w_;
};

// The own body of every list chunk (BEZR, SCEN, SCOB and the SUPP
// children) before its child count: 16 reserved bytes, the record count, the
// records, 16 reserved bytes. What names the count in failure reasons.
template <std::int32_t TrackModel::*Count, auto List, const char* What>
struct ListChunkBody {
    template <typename Io, RecordOf<TrackModel> M>
    static void Transfer(Io& io, M& m) {
        io.Reserved(16);
        io.Records(io.Count(m.*Count), m.*List, What);
        io.Reserved(16);
    }
};

// How most list chunks name their count in failure reasons.
inline constexpr char kRecordCount[] = "record count";

}  // namespace ostravel
