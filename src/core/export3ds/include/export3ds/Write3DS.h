#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/FileFaults.h"
#include "fileio/Status.h"
#include "mesh/MeshScene.h"

namespace ostravel {

// The value a scene coordinate takes in the .3ds file: rounded to six
// decimal places, an exact half to even, as a float. Writers of other
// formats use it so that their positions equal the .3ds file's exactly.
float CoordinateIn3DS(float v);

// Total size of the .3ds file of the scene. 64-bit so that a scene too large
// for the format's 32-bit lengths can be recognised.
std::int64_t Compute3DSFileSize(const MeshScene& scene);

// Bytes written so far and the file's size, reported every few megabytes.
using Write3DSProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Writes the scene as a .3ds file, replacing path atomically. Refuses (with a
// reason) a scene whose sizes or counts the format cannot hold; nothing is
// then left at path that was not there before.
Status Write3DSFile(const std::string& path, const MeshScene& scene, const Write3DSProgress& progress = {},
                    FileFaults* faults = nullptr);

// The same file image in memory (for tests and fuzzing).
Status Encode3DSFile(std::vector<std::uint8_t>& out, const MeshScene& scene);

// ---------------------------------------------------------------------------
// A .3ds file written while its objects are still being made: each object is
// encoded on its own (on any thread) as soon as it is finished, and the file
// takes the encoded objects in order.

// Bytes put together for the file, grown without being zeroed first. Cleared
// blocks keep their memory, so a block that is used over and over does not
// touch new memory.
class ByteBlock {
public:
    // Room for n more bytes at the end, to be filled by the caller.
    std::uint8_t* Extend(std::size_t n);
    void Clear() { size_ = 0; }
    // Drops the bytes from n on.
    void Truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
    std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }
    std::size_t Size() const { return size_; }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The bytes an object of nv vertices and nf faces adds to the file (its
// NAMED_OBJECT chunk), for names of the given lengths in file bytes.
std::int64_t ObjectLength3DS(std::size_t nameBytes, std::size_t materialNameBytes, std::int64_t nv, std::int64_t nf,
                             bool hasMapping);

// Appends the object a flush finishes (see MeshObjectSink), named name, to
// out as it goes into the file. Refuses an object the format cannot hold,
// out then as it was.
Status AppendOpenObject3DS(ByteBlock& out, const std::string& name, const OpenMesh& open,
                           const std::vector<MeshMaterial>& materials);

// The file of a streamed build: the head with the materials, then the
// encoded objects as they come. The two lengths of the head that count the
// whole file are written when it is finished, before the file replaces
// path; until then nothing at path changes, and a failure or an abandoned
// stream leaves no temporary file.
class Stream3DSWriter {
public:
    explicit Stream3DSWriter(const std::string& path, FileFaults* faults = nullptr);

    // Creates the file and writes the head. Refuses materials the format
    // cannot hold.
    Status Begin(const std::vector<MeshMaterial>& materials);
    // Refuses (and abandons the file) when the objects still to come, which
    // add at least `atLeast` bytes, would take the file beyond what the
    // format can hold. Costs nothing; the caller asks as often as it knows
    // more.
    Status Expect(std::int64_t atLeast);
    // Appends whole encoded objects (AppendOpenObject3DS).
    Status Put(std::span<const std::uint8_t> objects);
    // Completes the lengths and replaces path with the file.
    Status Finish();
    // Finish in two steps, for a caller that puts several files in place
    // together: Seal completes the lengths and flushes the file to disk
    // under its temporary name, Publish puts it in place.
    Status Seal();
    Status Publish();
    // Bytes written so far.
    std::int64_t Size() const { return static_cast<std::int64_t>(writer_.Size()); }

private:
    Status Refuse(const std::string& why);
    AtomicFileWriter writer_;
    std::string path_;
    bool begun_ = false;
};

}  // namespace ostravel
