#pragma once

// What a path names, as the system sees it: the folder that holds the file
// (an open descriptor) and the file's name there, and the file's identity,
// so that two spellings of one file compare equal. Everything works relative
// to folder descriptors, so neither the length of the full path nor the
// current folder's own path matters. On Windows the folder is an open handle
// of it, its path is asked of that handle, and an identity is the volume's
// serial number and the file's index on it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "fileio/Status.h"

namespace ostravel {

// An open file descriptor, closed with its owner. On Windows it holds a file
// handle instead, as the 32-bit value the system guarantees handles fit in
// (-1 for none, as INVALID_HANDLE_VALUE).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held (if any) and holds fd instead.
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// A file named by the folder that holds it and its name in that folder. The
// file itself need not exist.
struct FileLocation {
    FileDescriptor folder;  // open for look-ups only
    std::string name;       // one path component ("." for a path that names a folder)
};

// Whether LocateFile follows a symbolic link that the path ends in.
enum class FinalLink { Follow, Keep };

// Where path leads. With FinalLink::Follow a symbolic link at the end is
// followed to what it points to (again and again): a dangling link leads to
// the file it would create, a loop fails. Links among the folders are always
// followed, as the system does. Fails when a folder on the way is missing or
// cannot be searched; the reason does not repeat the path.
Status LocateFile(const std::string& path, FileLocation& out, FinalLink finalLink = FinalLink::Follow);

// What a path names, comparable across spellings: an existing file by its
// device and inode; a file that does not exist (yet) by its folder's device
// and inode and its name there.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;  // only when it does not exist
    std::uint32_t type = 0;  // the kind of file as the S_IFMT bits of POSIX, only when it exists
    std::uint32_t links = 0;  // the names the file has (hard links), only when it exists

    // One file is one identity whatever the number of its names.
    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode && name == other.name &&
               type == other.type;
    }
    bool IsRegular() const;
};

// FileIdentity::type of a symbolic link (S_IFLNK), on every system.
inline constexpr std::uint32_t kSymbolicLinkType = 0120000;

// The identity of the file path leads to (see LocateFile).
Status IdentifyFile(const std::string& path, FileIdentity& out, FinalLink finalLink = FinalLink::Follow);

// The identity of the file at a location (without following a link there).
Status IdentifyAt(const FileLocation& where, FileIdentity& out);

// The identities of many files taken for one check (the checks a command
// makes before its first write): each path is identified once, each folder
// opened and identified once, and what was found is reused, so that the
// system is asked as little as a look at each file needs (on Windows a
// folder's identity costs far more than a file's). A change on disk after a
// file was looked at is not seen: one is kept only while its check runs.
class FileIdentities {
public:
    FileIdentities();
    ~FileIdentities();
    FileIdentities(const FileIdentities&) = delete;
    FileIdentities& operator=(const FileIdentities&) = delete;

    // What IdentifyFile(path, out, finalLink) gives.
    Status Identify(const std::string& path, FileIdentity& out, FinalLink finalLink = FinalLink::Follow);
    // Where path leads (LocateFile): the name there and the longest name
    // its folder takes (LongestNameIn).
    Status NameThere(const std::string& path, std::string& name, std::size_t& longest,
                     FinalLink finalLink = FinalLink::Follow);

    // What the system's side keeps of the folders looked at.
    struct Folders;

private:
    Status Look(const std::string& path, FileIdentity& out, FinalLink finalLink);
    struct Known {
        Status status;
        FileIdentity identity;
    };
    std::map<std::pair<std::string, bool>, Known> known_;
    std::unique_ptr<Folders> folders_;
};

// "a folder", "a FIFO", "a character device", ... for a file type that is
// not a regular file; "a file" for one that is.
std::string FileKindText(std::uint32_t type);

// The longest file name the folder of where takes (255 where it cannot be
// asked).
std::size_t LongestNameIn(const FileLocation& where);

// The folder part of a path as it is spelled ("." when it has none).
std::string FolderOfPath(const std::string& path);

// The path of the file itself that path names: on POSIX systems a symbolic
// link at its end is followed (again and again) and the result is the
// target's own folder and name, spelled relative to the link's folder where
// the link is relative; on Windows the name is spelled as the folder holds
// it (the case of its letters). A path that names no file yet, or no link,
// comes back as it is. Fails for a loop of links.
Status RealFilePath(const std::string& path, std::string& out);

}  // namespace ostravel
