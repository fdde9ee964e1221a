#pragma once

// The few system calls the shared parts of the file layer stand on: the
// atomic writer's state machine, the reads of an open file and the track
// lock's wait loop are written once, in src/fileio, on top of these. Each
// is defined once for POSIX systems (posix/) and once for Windows
// (windows/); the build takes one of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/FileIdentity.h"
#include "fileio/Status.h"

namespace ostravel::platform {

// The errors a step made to fail by FileFaults reports, in the system's own
// words (what the real call would say).
enum class FaultError { Denied, NoRoom, DeviceError };
std::string FaultText(FaultError error);

// Writes up to size bytes of data to fd, appended at its end or, with at >=
// 0, from offset at on; end is where an appended write goes (the bytes
// written so far). done is how many went out. A failure gives the system's
// reason.
Status WriteSome(int fd, const std::uint8_t* data, std::size_t size, std::int64_t at, std::uint64_t end,
                 std::size_t& done);
// Asks the system to start writing length bytes from offset to disk without
// waiting for them; only a hint.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t length);
// Flushes fd's data to disk.
Status SyncFile(int fd);
// Makes a rename in the folder of where durable, where the system needs
// that asked for; a failure cannot undo the rename and is not reported.
void SyncFolder(const FileLocation& where);
// How long the file open as fd is.
Status FileEnd(int fd, std::uint64_t& end);

// Reads up to size bytes at offset from fd into into; got is fewer only at
// the end of the file. A failure gives the system's reason.
Status ReadAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset, std::size_t& got);

// One try at the track lock of the file at where (path as the user spelled
// it): Held with the handles that hold it, Busy while another process holds
// it, Again when the file was replaced meanwhile, Failed with a reason.
struct LockTry {
    enum Outcome { Held, Busy, Again, Failed } outcome = Failed;
    std::string reason;
    FileDescriptor file;
    FileDescriptor place;
    bool onFolder = false;
};
LockTry TryTrackLock(const std::string& path, const FileLocation& where);
// Gives up what a held track lock holds.
void GiveUpTrackLock(FileDescriptor& file, FileDescriptor& place);

// The hidden name of a temporary file of process pid: the prefix, the
// process id, a dash and six random letters and digits.
inline constexpr std::string_view kHiddenPrefix = ".ostravel-";
inline std::string HiddenName(std::uint32_t pid, const std::string& suffix) {
    return std::string(kHiddenPrefix) + std::to_string(pid) + "-" + suffix;
}

// The process id a hidden name of ours holds, 0 for a name that is no such
// name.
inline std::uint32_t ProcessOfHiddenName(std::string_view name) {
    if (name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix) return 0;
    name.remove_prefix(kHiddenPrefix.size());
    std::uint64_t pid = 0;
    std::size_t digits = 0;
    while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
        pid = pid * 10 + static_cast<std::uint64_t>(name[digits++] - '0');
    if (digits == 0 || pid > 0xFFFFFFFFu || name.size() != digits + 7 || name[digits] != '-') return 0;
    return static_cast<std::uint32_t>(pid);
}

}  // namespace ostravel::platform
