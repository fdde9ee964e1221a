// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files of one build, each written in full and flushed to disk under a
// temporary name, put in place together once every one of them is done, so
// that a build that fails or is cancelled before that leaves every file as
// it was.

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <functional>

#include "fileio/Status.h"

namespace ostravel {

// A file a build wrote, or left as it was.
struct WrittenFile {
    std::string role;    // "texture", "mesh", "also", "backup", "track"
    std::string format;  // "image", "3ds", "glb", "gltf", "obj", "mtl", "kvtrack"
    std::string path;
    bool unchanged = false;  // the track already held what the build wrote
};

class SealedFiles {
public:
    // Takes a file that is sealed (complete on disk, not yet in place: an
    // AtomicFileWriter or a Stream3DSWriter after Seal), what the report says
    // of it once it is in place, and the start of the sentence that says it
    // could not be put there ("The glb file could not be written: "). A file
    // that is never put in place goes when this does.
    template <typename File>
    void Add(std::shared_ptr<File> file, WrittenFile entry, std::string failure) {
        File* sealed = file.get();
        files_.push_back({std::move(file), [sealed] { return sealed->Publish(); }, std::move(entry), std::move(failure)});
    }

    // Puts every file in place in the order added, each listed in written as
    // soon as it is there. Stops at the first that fails: its reason, after
    // its failure sentence, is returned, and failedAt is that file's entry.
    Status PublishAll(std::vector<WrittenFile>& written, WrittenFile& failedAt);

    bool Empty() const { return files_.empty(); }

private:
    struct Sealed {
        std::shared_ptr<void> owner;
        std::function<Status()> publish;
        WrittenFile entry;
        std::string failure;
    };
    std::vector<Sealed> files_;
};

}  // namespace ostravel
