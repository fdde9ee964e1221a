#include "fileio/TemporaryFile.h"

#include <fcntl.h>
#include <signal.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "fileio/detail/PlatformFile.h"

namespace ostravel {

namespace {

// ---------------------------------------------------------------------------
// The named temporary files of this process, for the signal handler. A
// handler can reach nothing but static storage, so this list is the one
// piece of program-wide state of the file layer. Entries are claimed and
// filled by the writers and read by the handler; every field the handler
// reads is complete before the entry is marked in use.

constexpr int kSlots = 64;
constexpr std::size_t kNameBytes = 32;

enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameBytes] = {};
};

Slot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the list without locks");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes every temporary file of the list, then ends the process with the
// signal as its default action would have.
void RemoveAndEnd(int signal) {
    for (Slot& slot : gSlots) {
        if (slot.state.load() == kInUse) ::unlinkat(slot.folder, slot.name, 0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered when the handler returns
}

// The handler goes only where the signal would end the process: a program
// that handles a signal itself (or ignores it) ends in its own orderly way,
// in which the writers remove their files.
void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0) continue;
            if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction ours {};
            ours.sa_handler = RemoveAndEnd;
            sigemptyset(&ours.sa_mask);
            ::sigaction(signal, &ours, nullptr);
        }
    });
}

int Register(int folder, const std::string& name) {
    if (name.size() >= kNameBytes) return -1;
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        gSlots[i].folder = folder;
        std::memcpy(gSlots[i].name, name.c_str(), name.size() + 1);
        gSlots[i].state.store(kInUse);
        return i;
    }
    return -1;  // more at once than the list holds: such a file is not removed by a signal
}

void Unregister(int& slot) {
    if (slot >= 0) gSlots[slot].state.store(kFree);
    slot = -1;
}

// ---------------------------------------------------------------------------

// Six random letters and digits.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
        for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    std::string suffix;
    for (unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
    return suffix;
}

// A hidden name of this process.
std::string HiddenName() { return platform::HiddenName(static_cast<std::uint32_t>(::getpid()), RandomSuffix()); }

// Locks the file for as long as it is open: the sign that its process still
// has it.
void Claim(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether an unnamed file can be given a name later: through /proc, which
// must be there.
bool CanLinkUnnamed(int fd) { return ::faccessat(AT_FDCWD, ProcPath(fd).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0; }

// What a filesystem without unnamed files answers.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Renames within one folder; the last step of every replacement.
Status RenameIn(int folder, const std::string& from, const std::string& to) {
    if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return Status::Failure(std::strerror(errno));
    return Status::Ok();
}

}  // namespace

Status TemporaryFile::Create(int folder, std::uint32_t mode, bool unnamedAllowed) {
    Discard();
    folder_.Reset(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!folder_.valid()) return Status::Failure(std::strerror(errno));
    if (unnamedAllowed) {
        const int fd = ::openat(folder_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_.Reset(fd);
            Claim(fd);  // before it ever has a name
            if (CanLinkUnnamed(fd)) return Status::Ok();
            fd_.Reset();
        } else if (!NoUnnamedFiles(errno)) {
            return Status::Failure(std::strerror(errno));
        }
    }
    return CreateNamed(mode);
}

Status TemporaryFile::CreateNamed(std::uint32_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = HiddenName();
        // Listed before it exists, so that no moment is left in which a
        // signal would leave it behind.
        slot_ = Register(folder_.get(), name);
        const int fd = ::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            fd_.Reset(fd);
            Claim(fd);
            name_ = name;
            return Status::Ok();
        }
        const int err = errno;
        Unregister(slot_);
        if (err != EEXIST) return Status::Failure(std::strerror(err));
    }
    return Status::Failure("no unused temporary name was found");
}

int TemporaryFile::LinkAs(const std::string& name) {
    const std::string from = ProcPath(fd_.get());
    return ::linkat(AT_FDCWD, from.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

Status TemporaryFile::Publish(const std::string& name) {
    if (!fd_.valid()) return Status::Failure("the file is not open");
    if (named()) {
        if (Status renamed = RenameIn(folder_.get(), name_, name); !renamed) return renamed;
        name_.clear();
        Unregister(slot_);
        return Status::Ok();
    }
    // Where nothing is in the way the file appears whole under its name in
    // one step; otherwise it gets a hidden name first and is renamed over
    // what is there.
    int err = LinkAs(name);
    if (err == 0) return Status::Ok();
    if (err != EEXIST) return Status::Failure(std::strerror(err));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = HiddenName();
        slot_ = Register(folder_.get(), hidden);
        err = LinkAs(hidden);
        if (err != 0) {
            Unregister(slot_);
            if (err == EEXIST) continue;
            return Status::Failure(std::strerror(err));
        }
        const Status renamed = RenameIn(folder_.get(), hidden, name);
        if (!renamed) ::unlinkat(folder_.get(), hidden.c_str(), 0);
        Unregister(slot_);
        return renamed;
    }
    return Status::Failure("no unused temporary name was found");
}

void TemporaryFile::Discard() {
    fd_.Reset();
    if (named()) ::unlinkat(folder_.get(), name_.c_str(), 0);
    name_.clear();
    Unregister(slot_);
    folder_.Reset();
}

namespace {

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::vector<std::string> RemoveLeftOverTemporaries(const std::string& path) {
    std::vector<std::string> removed;
    FileLocation where;
    if (!LocateFile(path, where, FinalLink::Follow)) return removed;
    const int listing = ::openat(where.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return removed;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return removed;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::uint32_t id = platform::ProcessOfHiddenName(entry->d_name);
        // Only a process id the system can have (a larger one would name a group).
        if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) continue;
        const pid_t pid = static_cast<pid_t>(id);
        if (pid == ::getpid() || !ProcessIsGone(pid)) continue;
        FileDescriptor file(::openat(where.folder.get(), entry->d_name,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {}, named {};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        // Held by a process of another view of the process ids: not ours to take.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::fstatat(where.folder.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            continue;
        if (::unlinkat(where.folder.get(), entry->d_name, 0) == 0) removed.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return removed;
}

}  // namespace ostravel
