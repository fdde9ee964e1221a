#pragma once

#include <string>
#include <utility>

namespace ostravel {

// The outcome of an operation that can fail: ok, or a reason a caller can
// show the user. Every operation of the core that can fail returns one.
struct [[nodiscard]] Status {
    bool ok = true;
    std::string reason;

    static Status Ok() { return {}; }
    static Status Failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace ostravel
