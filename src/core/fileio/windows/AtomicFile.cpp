#include "fileio/AtomicFile.h"

#include <utility>

#include "fileio/InputFile.h"
#include "fileio/detail/PlatformFile.h"
#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

// The attributes a replaced file (or a copy) takes over from the file it
// stands for. Read-only is not among them: a read-only file could then no
// longer be replaced or dropped by the next build.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void TakeAttributes(HANDLE file, DWORD attributes) {
    attributes &= kKeptAttributes;
    if (attributes == 0) return;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return;
    basic.FileAttributes = attributes;
    ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

}  // namespace

namespace platform {

std::string FaultText(FaultError error) {
    switch (error) {
        case FaultError::Denied: return ErrorText(ERROR_ACCESS_DENIED);
        case FaultError::NoRoom: return ErrorText(ERROR_DISK_FULL);
        case FaultError::DeviceError: break;
    }
    return ErrorText(ERROR_WRITE_FAULT);
}

// Every write names its offset: end for an appended one.
Status WriteSome(int fd, const std::uint8_t* data, std::size_t size, std::int64_t at, std::uint64_t end,
                 std::size_t& done) {
    done = 0;
    const std::uint64_t offset = at < 0 ? end : static_cast<std::uint64_t>(at);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!::WriteFile(AsHandle(fd), data, static_cast<DWORD>(size), &n, &where))
        return Status::Failure(ErrorText(::GetLastError()));
    done = n;
    return Status::Ok();
}

// Windows starts writing back on its own; nothing to ask for.
void StartWriteBack(int, std::uint64_t, std::uint64_t) {}

Status SyncFile(int fd) {
    if (!::FlushFileBuffers(AsHandle(fd))) return Status::Failure(ErrorText(::GetLastError()));
    return Status::Ok();
}

// The rename is made durable by MOVEFILE_WRITE_THROUGH.
void SyncFolder(const FileLocation&) {}

Status FileEnd(int fd, std::uint64_t& end) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(fd), &size)) return Status::Failure(ErrorText(::GetLastError()));
    end = static_cast<std::uint64_t>(size.QuadPart);
    return Status::Ok();
}

}  // namespace platform

Status AtomicFileWriter::OpenAt(FinalLink finalLink, const InputFile* model) {
    if (target_.empty()) return Fail("no file name was given");
    const std::string cannot = "cannot write \"" + target_ + "\": ";
    if (Status located = LocateFile(target_, where_, finalLink); !located) return Fail(cannot + located.reason);
    // What is at the target now, by its attributes alone: only a regular
    // file is replaced, and the look opens nothing, so nothing can block.
    const std::wstring path = PathOf(where_);
    if (path.empty()) return Fail(cannot + "cannot look at its folder: " + ErrorText(::GetLastError()));
    const DWORD there = ::GetFileAttributesW(path.c_str());
    if (there == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        if (!IsMissingError(err)) return Fail(cannot + "cannot look at \"" + where_.name + "\": " + ErrorText(err));
    }
    const bool exists = there != INVALID_FILE_ATTRIBUTES;
    const std::uint32_t type = exists ? KindOf(there) : 0;
    if (exists && finalLink == FinalLink::Follow && type != kRegular) {
        return Fail(cannot + "it is " + FileKindText(type) + (type == kFolder ? "" : ", not a file"));
    }
    // A read-only file is the user's word that it stays as it is.
    if (exists && type == kRegular && finalLink == FinalLink::Follow && (there & FILE_ATTRIBUTE_READONLY) != 0)
        return Fail(cannot + "it is read-only");
    if (where_.name.size() > LongestNameIn(where_)) {
        return Fail(cannot + "its name is " + std::to_string(where_.name.size()) +
                    " bytes long, more than the folder takes (" + std::to_string(LongestNameIn(where_)) + ")");
    }
    const std::string folder = FolderOfPath(target_);
    if (Faulted(FilePoint::Create, 0)) {
        return Fail("cannot create a file in \"" + folder + "\": " + platform::FaultText(platform::FaultError::Denied));
    }
    DWORD attributes = 0;
    if (model != nullptr) {
        if (DWORD of = 0; AttributesOf(AsHandle(model->fd()), of)) attributes = of;
    } else if (exists && type == kRegular) {
        attributes = there;
    }
    if (Status made = temp_.Create(where_.folder.get(), 0666, false); !made) {
        return Fail("cannot create a file in \"" + folder + "\": " + made.reason);
    }
    fd_ = temp_.fd();
    TakeAttributes(AsHandle(fd_), attributes);
    buffer_.reserve(kBufferSize);
    return Status::Ok();
}

}  // namespace ostravel
