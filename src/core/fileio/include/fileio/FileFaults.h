#pragma once

#include <string>

namespace ostravel {

// The steps of replacing a file at which a write can fail. UnnamedTemporary
// is the writer's attempt at a temporary file without a name: failing it
// makes the writer go on as on a filesystem that has none, with a named
// temporary file.
enum class FilePoint { Create, Write, Flush, Rename, UnnamedTemporary };

// Makes chosen steps of the file writers fail as the system call would, so
// that tests can reach every failure. The writers take one as an optional
// pointer; without one (the program's case) nothing is made to fail.
class FileFaults {
public:
    virtual ~FileFaults() = default;
    // Whether the step at point of writing target fails. writeIndex counts
    // the low-level writes of one file from 0; it is 0 for the other points.
    virtual bool Fails(FilePoint point, int writeIndex, const std::string& target) = 0;
};

}  // namespace ostravel
