/*
 * Turns a path into an open folder plus a name in it, and tells which file that is. LocateFile
 * splits the path, opens the folder and, when asked, follows links at the end of the path one by
 * one. IdentifyAt then looks the name up through the open folder, so renaming that folder in
 * between does not lead it elsewhere. RealFilePath uses the same look-ups but keeps its result as
 * path text. Failures travel back as a Status with a readable reason.
 */
#include "fileio/FileIdentity.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ostravel {

namespace {

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Splits a path at its last '/' into the folder part and the name; a path
// without one has the folder ".". Trailing slashes name the folder itself.
void SplitPath(std::string path, std::string& folder, std::string& name) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") {
        folder = "/";
        name = ".";
        return;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        // A slash at 0 needs its own case, since substr(0, 0) would give an empty folder that
        // cannot be opened. "/a" gives "/" and "a"; "out/b/", its trailing slash already dropped,
        // gives "out" and "b".
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (name.empty()) name = ".";
}

// Opens folder (absolute, or relative to base) for look-ups. A path too long
// for the system to take in one piece is walked component by component.
Status OpenFolder(int base, const std::string& folder, FileDescriptor& out) {
    // O_PATH is enough for look-ups relative to the folder and asks for no read permission on it.
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int fd = ::openat(base, folder.c_str(), flags);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // The length limit holds for the text of one call, so single components pass where the
        // whole did not. An absolute path starts its walk at the root, another at base.
        FileDescriptor at(::openat(folder[0] == '/' ? AT_FDCWD : base, folder[0] == '/' ? "/" : ".", flags));
        std::size_t start = 0;
        while (at.valid() && start < folder.size()) {
            std::size_t end = folder.find('/', start);
            if (end == std::string::npos) end = folder.size();
            // The next folder is opened before Reset closes the current one, which the look-up
            // still needs. Empty components, as in "a//b", are skipped, and a failed step ends the
            // loop.
            if (end > start) at.Reset(::openat(at.get(), folder.substr(start, end - start).c_str(), flags));
            start = end + 1;
        }
        fd = at.Release();
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return Status::Failure("the folder " + Quoted(folder) + " does not exist");
        if (err == ENOTDIR) return Status::Failure(Quoted(folder) + " is not a folder");
        return Status::Failure("cannot open the folder " + Quoted(folder) + ": " + std::strerror(err));
    }
    out.Reset(fd);
    return Status::Ok();
}

// The target of the symbolic link at where.
Status ReadLinkAt(const FileLocation& where, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(where.folder.get(), where.name.c_str(), buffer.data(), buffer.size());
        if (n < 0) return Status::Failure("cannot read the link " + Quoted(where.name) + ": " + std::strerror(errno));
        // readlinkat cuts a long target short without an error, so a full buffer may hold only
        // part of it. Even a target of exactly 256 bytes is read again with 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return Status::Ok();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// The object owns its descriptor: taking a new one closes the old, and a negative number means
// that none is held.
void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool FileIdentity::IsRegular() const { return exists && S_ISREG(type); }

Status LocateFile(const std::string& path, FileLocation& out, FinalLink finalLink) {
    if (path.empty()) return Status::Failure("no file name was given");
    std::string folder, name;
    SplitPath(path, folder, name);
    FileLocation at;
    if (Status opened = OpenFolder(AT_FDCWD, folder, at.folder); !opened) return opened;
    at.name = name;
    // With Keep the loop is not entered and a final link is located as itself. With Follow, 40
    // links are followed and a 41st, met when links is 40, is refused.
    for (int links = 0; finalLink == FinalLink::Follow; ++links) {
        struct stat st {};
        if (::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            // A link to a missing file ends here as well, with at already naming the target, so
            // the caller gets the place behind the link and not the link.
            if (err == ENOENT || err == ENAMETOOLONG) break;  // the file to create (or a name no file can have)
            return Status::Failure(std::string("cannot look at it: ") + std::strerror(err));
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (links == kMaxLinks)
            return Status::Failure(std::string("it is a loop of symbolic links: ") + std::strerror(ELOOP));
        std::string target;
        if (Status read = ReadLinkAt(at, target); !read) return read;
        if (target.empty()) return Status::Failure("it is a symbolic link to nothing");
        SplitPath(target, folder, name);
        FileLocation next;
        // A relative target counts from the folder that holds the link, so that folder is the
        // base; openat ignores it for an absolute one. It must stay open until the next is, hence
        // the separate FileLocation.
        if (Status opened = OpenFolder(at.folder.get(), folder, next.folder); !opened)
            return Status::Failure("its symbolic link leads nowhere: " + opened.reason);
        next.name = name;
        at = std::move(next);
    }
    // Set only on success; a failed call leaves the caller's location as it was.
    out = std::move(at);
    return Status::Ok();
}

// A file that does not exist is identified by its folder's device and inode together with its
// name. Two spellings of one file still to be created, such as "a/new" and "./a/new", thus agree,
// while two names in one folder differ.
Status IdentifyAt(const FileLocation& where, FileIdentity& out) {
    out = {};
    struct stat st {};
    if (::fstatat(where.folder.get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        out.exists = true;
        out.device = st.st_dev;
        out.inode = st.st_ino;
        out.type = st.st_mode & S_IFMT;
        out.links = static_cast<std::uint32_t>(st.st_nlink);
        return Status::Ok();
    }
    const int err = errno;
    if (err != ENOENT && err != ENAMETOOLONG)
        return Status::Failure("cannot look at " + Quoted(where.name) + ": " + std::strerror(err));
    if (::fstat(where.folder.get(), &st) != 0) return Status::Failure(std::string("cannot look at its folder: ") + std::strerror(errno));
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.name = where.name;
    return Status::Ok();
}

std::string FileKindText(std::uint32_t type) {
    switch (type & S_IFMT) {
        case S_IFREG: return "a file";
        case S_IFDIR: return "a folder";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFIFO: return "a FIFO";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a symbolic link";
        default: return "not a file";
    }
}

std::size_t LongestNameIn(const FileLocation& where) {
    const long longest = ::fpathconf(where.folder.get(), _PC_NAME_MAX);
    // fpathconf gives -1 both for an error and for no fixed limit; either way NAME_MAX is used.
    return longest > 0 ? static_cast<std::size_t>(longest) : std::size_t{NAME_MAX};
}

// Follows final links as text, so the folder keeps the caller's spelling unless a target is
// absolute. The first name that is missing or no link ends the search. After a failure out may
// hold a path from halfway.
Status RealFilePath(const std::string& path, std::string& out) {
    out = path;
    for (int links = 0;; ++links) {
        FileLocation at;
        if (Status located = LocateFile(out, at, FinalLink::Keep); !located) return located;
        struct stat st {};
        if (::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return Status::Ok();
        if (links == kMaxLinks)
            return Status::Failure(Quoted(path) + " is a loop of symbolic links: " + std::strerror(ELOOP));
        std::string target;
        if (Status read = ReadLinkAt(at, target); !read) return read;
        if (target.empty()) return Status::Failure(Quoted(path) + " is a symbolic link to nothing");
        // A relative target belongs to the link's folder: "out/a" leading to "b" becomes "out/b",
        // while a plain "a" becomes just "b".
        if (target[0] != '/') {
            const std::size_t slash = out.find_last_of('/');
            if (slash != std::string::npos) target = out.substr(0, slash + 1) + target;
        }
        out = target;
    }
}

// Looks at the text alone and keeps what precedes the last slash: "out/b/" gives "out/b", where
// SplitPath gives "out".
std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The system's own looks cost little here: each path is looked at once,
// with nothing kept of its folder.
struct FileIdentities::Folders {};

FileIdentities::FileIdentities() : folders_(std::make_unique<Folders>()) {}
FileIdentities::~FileIdentities() = default;

Status FileIdentities::Look(const std::string& path, FileIdentity& out, FinalLink finalLink) {
    return IdentifyFile(path, out, finalLink);
}

Status FileIdentities::NameThere(const std::string& path, std::string& name, std::size_t& longest,
                                 FinalLink finalLink) {
    FileLocation where;
    if (Status located = LocateFile(path, where, finalLink); !located) return located;
    // When a final link was followed, this is the name of its target, which can differ from the
    // one in path.
    name = where.name;
    longest = LongestNameIn(where);
    return Status::Ok();
}

}  // namespace ostravel
