#pragma once

#include <string>
#include <utility>

namespace ostravel {

// Outcome of a file operation: ok, or a reason a caller can show the user.
struct FileResult {
    bool ok = true;
    std::string reason;

    static FileResult Success() { return {}; }
    static FileResult Failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace ostravel
