#pragma once

// A small reader of the 3DS chunk tree for the tests: it checks that every
// chunk's length covers exactly its data and its sub-chunks.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/ChunkTree3DS.h"

namespace ostravel::test3ds {

struct Chunk {
    std::uint16_t id = 0;
    std::uint32_t length = 0;
    std::size_t offset = 0;      // of the header
    std::size_t dataOffset = 0;  // of the chunk's own data
    std::size_t dataSize = 0;    // own data, before the sub-chunks
    std::vector<Chunk> children;

    const Chunk* Find(std::uint16_t childId, std::size_t nth = 0) const {
        for (const Chunk& c : children) {
            if (c.id == childId && nth-- == 0) return &c;
        }
        return nullptr;
    }
    std::vector<const Chunk*> All(std::uint16_t childId) const {
        std::vector<const Chunk*> found;
        for (const Chunk& c : children) {
            if (c.id == childId) found.push_back(&c);
        }
        return found;
    }
};

inline std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline std::uint32_t DWord(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
inline float Float(const std::vector<std::uint8_t>& b, std::size_t at) { return std::bit_cast<float>(DWord(b, at)); }
inline std::string Asciiz(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::string s;
    while (b.at(at) != 0) s.push_back(static_cast<char>(b.at(at++)));
    return s;
}

inline void ParseInto(const std::vector<std::uint8_t>& b, std::size_t begin, std::size_t end,
                      std::vector<Chunk>& out) {
    std::size_t at = begin;
    while (at < end) {
        ASSERT_GE(end - at, 6u) << "truncated header at " << at;
        Chunk c;
        c.offset = at;
        c.id = Word(b, at);
        c.length = DWord(b, at + 2);
        ASSERT_GE(c.length, 6u) << "chunk " << std::hex << c.id;
        ASSERT_LE(c.length, end - at) << "chunk " << std::hex << c.id << " runs past its parent";
        c.dataOffset = at + 6;
        // Which chunks hold sub-chunks, and after how much data of their
        // own, is the robustness checker's table.
        const long own = robustness::chunk3ds_detail::OwnData(b, c.id, at, c.length);
        ASSERT_NE(own, -2) << "chunk " << std::hex << c.id << " is too short for its own data";
        if (own < 0) {
            c.dataSize = c.length - 6;
        } else {
            c.dataSize = static_cast<std::size_t>(own);
            ASSERT_LE(c.dataSize, c.length - 6u);
            ParseInto(b, c.dataOffset + c.dataSize, at + c.length, c.children);
        }
        out.push_back(std::move(c));
        at += out.back().length;
    }
    ASSERT_EQ(at, end);
}

// The whole file as one M3DMAGIC chunk.
inline Chunk ParseFile(const std::vector<std::uint8_t>& bytes) {
    std::vector<Chunk> top;
    ParseInto(bytes, 0, bytes.size(), top);
    EXPECT_EQ(top.size(), 1u);
    return top.empty() ? Chunk{} : top[0];
}

}  // namespace ostravel::test3ds
