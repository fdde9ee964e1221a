#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ostravel {

// What kind of failure an operation met, for a caller that says it in its own
// words; the reason stays the exact account. Readers of files set it; other
// operations leave it Other.
enum class FailureKind : std::uint8_t {
    Other,
    NoFile,      // no name was given, or nothing is at the path
    Unreadable,  // the file is there but cannot be opened or read
    WrongKind,   // a file of another kind: its name or its first bytes say so
    EndsEarly,   // the file ends before what it holds is complete
    Damaged,     // what the file holds contradicts itself (a negative count, ...)
    TooLarge,    // larger than any file of its kind can be
};

// The outcome of an operation that can fail: ok, or a reason a caller can
// show the user. Every operation of the core that can fail returns one.
struct [[nodiscard]] Status {
    bool ok = true;
    std::string reason;
    FailureKind kind = FailureKind::Other;

    static Status Ok() { return {}; }
    static Status Failure(std::string why, FailureKind kind = FailureKind::Other) {
        return {false, std::move(why), kind};
    }
    // The same failure, said to be of the given kind.
    Status As(FailureKind newKind) const& { return {ok, reason, ok ? FailureKind::Other : newKind}; }
    explicit operator bool() const { return ok; }
};

}  // namespace ostravel
