// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/FileNames.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace ostravel {

namespace {

// The cast to unsigned char matters because std::toupper takes an int, and a negative char, such
// as a byte of a UTF-8 sequence where char is signed, is undefined there.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The device name the name is, with or without an extension ("" for none).
std::string DeviceNameOf(const std::string& name) {
    // Cutting at the first dot, not the last, makes "aux.tar.gz" give "AUX"; without a dot, find
    // returns npos and the whole name is the stem.
    std::string stem = Upper(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();  // "NUL .txt" is NUL too
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (stem == device) return stem;
    }
    // The length test keeps "COM10" and "COM" out; "COM0" fails on the digit.
    if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
        stem[3] <= '9')
        return stem;
    return "";
}

}  // namespace

// The first problem found is the one reported, and an empty name passes.
Status CheckPortableFileName(const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    for (const char c : name) {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", byte);
            return Status::Failure("the name " + quoted + " holds a control character (0x" + code +
                                   "), which no file name may hold");
        }
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return Status::Failure("the name " + quoted + " holds the character " + std::string(1, c) +
                                   ", which Windows does not take in a file name");
        }
    }
    // "." and ".." end in a dot but are exempt.
    if (!name.empty() && (name.back() == '.' || name.back() == ' ') && name != "." && name != "..") {
        return Status::Failure("the name " + quoted + " ends in a " + (name.back() == '.' ? "dot" : "space") +
                               ", which Windows drops from a file name");
    }
    if (const std::string device = DeviceNameOf(name); !device.empty()) {
        return Status::Failure("the name " + quoted + " is the device " + device +
                               " on Windows, which no file there can be called");
    }
    return Status::Ok();
}

bool SameFileName(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // Upper works byte by byte, so two names must also match in length.
    return Upper(a) == Upper(b);
#else
    return a == b;
#endif
}

}  // namespace ostravel
