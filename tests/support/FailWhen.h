#pragma once

// File faults for tests: FailWhen wraps a function that decides, step by
// step, whether a write fails; pass its address to the writer under test.

#include <functional>
#include <string>
#include <utility>

#include "fileio/FileFaults.h"

namespace ostravel::testing {

class FailWhen final : public FileFaults {
public:
    using Rule = std::function<bool(FilePoint point, int writeIndex, const std::string& target)>;
    explicit FailWhen(Rule rule) : rule_(std::move(rule)) {}
    bool Fails(FilePoint point, int writeIndex, const std::string& target) override {
        return rule_(point, writeIndex, target);
    }

private:
    Rule rule_;
};

}  // namespace ostravel::testing
