/*
 * Copies a file's bytes between two open handles in pieces of up to 1 MiB, then fixes the length
 * of the copy.
 */
#include "fileio/FileCopy.h"

#include <algorithm>
#include <vector>

#include "fileio/detail/WindowsFiles.h"

namespace ostravel {

using namespace winfile;

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// Windows takes the offset as two 32-bit halves: 0x100000002 becomes Offset 2 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

Status LastError() { return Status::Failure(ErrorText(::GetLastError())); }

}  // namespace

// Windows copies every byte: the piece-wise read and write keeps the copy's
// offsets those of the source, and the end is set to size at last.
Status CopyFileData(int from, int to, std::uint64_t size, const std::function<bool()>& writeFails) {
    // A small file gets a buffer of just its size; for size 0 the loop is skipped and only the end
    // is set.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece)));
    std::uint64_t at = 0;
    while (at < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(piece.size(), size - at));
        OVERLAPPED readAt = At(at);
        DWORD got = 0;
        if (!::ReadFile(AsHandle(from), piece.data(), want, &got, &readAt)) {
            // A read that starts at or past the end can fail with this error, which counts as zero
            // bytes read.
            if (::GetLastError() != ERROR_HANDLE_EOF) return LastError();
            got = 0;
        }
        if (got == 0) {  // the source shrank
            size = at;
            break;
        }
        DWORD done = 0;
        // A write may take only part of the piece, so the rest follows at its own offset.
        while (done < got) {
            if (writeFails && writeFails()) return Status::Failure(ErrorText(ERROR_DISK_FULL));
            OVERLAPPED writeAt = At(at + done);
            DWORD n = 0;
            if (!::WriteFile(AsHandle(to), piece.data() + done, got - done, &n, &writeAt)) return LastError();
            done += n;
        }
        at += got;
    }
    // Cuts off whatever a longer destination held beyond the copied bytes.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(AsHandle(to), FileEndOfFileInfo, &end, sizeof end)) return LastError();
    return Status::Ok();
}

}  // namespace ostravel
