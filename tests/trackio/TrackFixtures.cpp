/*
 * Builds the sample track models shared by the round-trip tests, the corpus check and the seed
 * file generator, and offers small helpers to read, patch and locate bytes in an encoded file.
 * UnknownChunkTrack starts from RichTrack and changes only the terrain and the unknown chunks, so
 * an edit to the rich model reaches both. The values are picked so that a lost, swapped or
 * converted field shows up after encoding and decoding. Seed files are compared byte for byte with
 * these models, so changing a value here also means regenerating them.
 */
#include "TrackFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace ostravel::testing {

TrackModel RichTrack() {
    TrackModel m;
    // The writer stores 1, 3 even for a model read with another version, so a different value here
    // would not survive a round trip.
    m.versionBytes = {1, 3, 0, 0};
    m.trckValue1 = 7;
    m.trckValue2 = -3;
    // The bytes F6, 80 and FF are not valid UTF-8, so the name only survives if it is carried as
    // raw bytes. A hex escape takes in every hex digit that follows it; here the letter n ends the
    // first one.
    m.trckEntries = {{true, 0x102030, 0x405060, 0x708090, 0xA0B0C0, "Sch\xF6n\x80\xFF"}, {false, 1, 2, 3, 4, ""}};
    m.trckEntryCount = 2;
    m.trackColours = {0x0000FF, 0x00FF00, 0xFF0000, 1, 2, 3, 4, 0x7F7F7F};
    m.infoText = "Info \xE9\xE8 text";

    // The three flags follow different patterns: node 0 has nodeFlag1 and rollFlag, node 3 only
    // rollFlag, node 4 nodeFlag1 and nodeFlag2. Mixing up two of them between reading and writing
    // changes some node.
    for (int i = 0; i < 6; ++i) {
        BezierNode n;
        n.position = {float(i), 2.5f * float(i), -1.0f};
        n.controlIn = {0.25f, float(i) * 0.5f, 3.0f};
        n.controlOut = {-0.75f, 1e-3f, float(i)};
        n.roll = 0.1f * float(i);
        n.nodeFlag1 = i % 2 == 0;
        n.rollFlag = i % 3 == 0;
        n.nodeFlag2 = i == 4;
        m.nodes.push_back(n);
    }
    m.nodeCount = 6;

    m.segmFlag = true;
    const int types[] = {0, 1, 2, 3, 4, 7};
    for (int i = 0; i < 6; ++i) {
        TrackSegment s;
        s.segmentType = types[i];
        // The factor reaches 6, giving 0x060C12, so no byte carries into the next and the top byte
        // stays 0. The writer drops that top byte.
        s.colour1 = 0x010203 * (i + 1);
        s.colour2 = 0x0A0B0C;
        s.colour3 = 0xFFFFFF;
        s.ownColours = i % 2 == 1;
        s.tunnel = i >= 2;
        // Only the fields of the segment's own type are set; types 0 and 7 match no branch and
        // keep just the common part. Values belonging to another type may not reach the file, as
        // the type 9 test shows.
        if (s.segmentType == 1) {
            s.t1Float1 = 1.5f, s.t1Float2 = 2.5f, s.t1Float3 = 3.5f, s.t1Float4 = 4.5f;
            s.t1Flag1 = true, s.t1Float5 = 5.5f, s.t1Byte1 = 11, s.t1Byte2 = 12, s.t1Byte3 = 13;
            s.t1Flag2 = true, s.t1Float6 = 6.5f, s.t1Float7 = 7.5f, s.t1Float8 = 8.5f;
            s.t1Flag3 = true, s.t1Float9 = 9.5f, s.t1Float10 = 10.5f, s.t1Float11 = 11.5f;
        } else if (s.segmentType == 2) {
            s.t2Float1 = -1, s.t2Float2 = -2, s.t2Float3 = -3, s.t2Byte1 = 0xEE, s.t2Flag1 = true, s.t2Flag2 = false;
        } else if (s.segmentType == 3) {
            s.t3Float1 = 31, s.t3Float2 = 32, s.t3Float3 = 33, s.t3Byte1 = 0x33, s.t3Flag1 = false, s.t3Flag2 = true;
        } else if (s.segmentType == 4) {
            s.t4Flag1 = true, s.t4Flag2 = true, s.t4Float1 = 41, s.t4Float2 = 42, s.t4Float3 = 43;
            s.t4Flag3 = true, s.t4Float4 = 44, s.t4Float5 = 45, s.t4Float6 = 46, s.t4Float7 = 47;
            s.t4Flag4 = false, s.t4Flag5 = true;
        }
        m.segments.push_back(s);
    }
    m.segmentCount = 6;

    m.fundEntries = {{1, 2, 3, true, 4, false, 5}, {-1, -2, -3, false, -4, true, -5}};
    m.fundCount = 2;
    m.rascEntries = {{3, {{1, 0.5f}, {2, 1.5f}, {-3, 2.5f}}}, {0, {}}};
    m.rascCount = 2;
    m.frenEntries = {{0.1f, 0.2f, 0.3f}};
    m.frenCount = 1;
    m.tubeEntries = {{1, 2, 3, 4, 5, 6, 7, 8, 9.5f}};
    m.tubeCount = 1;
    // The seventh number is the length of the byte list after it, 10 and 0 here, and has to change
    // with it. The extra bytes spell CATW on purpose-neutral ground: FindTag still returns the
    // real tag because that comes earlier in the file.
    m.catwEntries = {{1, 2, 3, 4, 5, 6, 10, {0, 1, 2, 0xFD, 0xFE, 0xFF, 'C', 'A', 'T', 'W'}}, {6, 5, 4, 3, 2, 1, 0, {}}};
    m.catwCount = 2;
    m.scenEntries = {{1.25f, 2.25f, 3.25f, 4.25f, 99}};
    m.scenCount = 1;
    SceneryObject placed;
    placed.fileName = "Tunnel.3ds";
    placed.name = "dummy";
    placed.m11 = placed.m22 = placed.m33 = 1;
    SceneryObject other;
    other.fileName = "tree\xE4.3ds";
    other.name = "";
    other.m14 = 10, other.m24 = 20, other.m34 = 30, other.m41 = -1, other.m42 = -2, other.m43 = -3;
    m.sceneryObjects = {placed, other};
    m.sceneryObjectCount = 2;

    m.terrainPresent = true;
    m.terrainColumns = 3;
    m.terrainRows = 2;
    m.terrainFloat1 = 1, m.terrainFloat2 = 2, m.terrainFloat3 = 3, m.terrainFloat4 = 4, m.terrainFloat5 = 5;
    m.terrainByte = 0x5A;
    m.terrainFlag = true;
    // Holds columns times rows values, 3 * 2 = 6, row by row: the tens give the row and the units
    // the column, so 10.0f is column 0 of row 1.
    m.terrainGrid = {0.0f, 1.0f, 2.0f, 10.0f, 11.0f, 12.0f};

    m.envcText1 = "sky";
    m.envcText2 = "";
    return m;
}

TrackModel UnknownChunkTrack() {
    TrackModel m = RichTrack();
    // The terrain values are reset along with the flag because the corpus test compares this model
    // with one decoded from a file that has no TERA chunk.
    m.terrainPresent = false;
    m.terrainColumns = m.terrainRows = 0;
    m.terrainFloat1 = m.terrainFloat2 = m.terrainFloat3 = m.terrainFloat4 = m.terrainFloat5 = 0;
    m.terrainByte = 0;
    m.terrainFlag = false;
    m.terrainGrid.clear();
    // The bytes are the whole chunk: tag, big-endian size 2, then the two body bytes, 10 in all.
    m.unknownChunks.push_back({ChunkKind::TRCK, {'X', 'T', 'R', 'A', 0, 0, 0, 2, 0xAB, 0xCD}});
    return m;
}

std::int32_t GetInt32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Each byte is widened to unsigned before shifting, so a first byte of 0x80 or more does not
    // overflow a signed int. For example 0, 0, 2, 0x91 gives 2 * 256 + 145 = 657. An offset past
    // the end throws std::out_of_range.
    return static_cast<std::int32_t>((std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
                                     (std::uint32_t{b.at(at + 2)} << 8) | std::uint32_t{b.at(at + 3)});
}

void PutInt32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Overwrites four bytes in place and never grows the vector. The bounds check runs byte by
    // byte, so a field that straddles the end is partly written before the throw.
    b.at(at) = static_cast<std::uint8_t>(u >> 24);
    b.at(at + 1) = static_cast<std::uint8_t>(u >> 16);
    b.at(at + 2) = static_cast<std::uint8_t>(u >> 8);
    b.at(at + 3) = static_cast<std::uint8_t>(u);
}

std::size_t FindTag(const std::vector<std::uint8_t>& b, std::string_view tag) {
    // This is a plain byte search that knows nothing of chunk borders, so text inside a body that
    // equals a tag matches too. A missing tag throws, which keeps callers from computing offsets
    // from a bogus position.
    const auto it = std::search(b.begin(), b.end(), tag.begin(), tag.end());
    if (it == b.end()) throw std::runtime_error("tag not found: " + std::string(tag));
    return static_cast<std::size_t>(it - b.begin());
}

}  // namespace ostravel::testing
