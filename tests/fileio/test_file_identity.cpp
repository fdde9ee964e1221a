// What a path names: spellings of one file are one file, whatever their
// length, and the writer replaces regular files only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/FileIdentity.h"
#include "fileio/FilePath.h"
#include "fileio/WholeFile.h"
#include "support/TempFolder.h"
#ifndef _WIN32
#include "support/CharacterDevice.h"
#include "support/OwnerAndMode.h"
#endif

namespace ostravel {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using ::testing::HasSubstr;

// A failure is recorded but does not end the test: the identity is returned as IdentifyFile left
// it, so later comparisons still run. Tests that expect a failure call IdentifyFile themselves.
FileIdentity Identify(const std::string& path) {
    FileIdentity id;
    const Status r = IdentifyFile(path, id);
    EXPECT_TRUE(r.ok) << path << ": " << r.reason;
    return id;
}

// Every reason a path names no file is told, and which one.
TEST(FileIdentity, LoopsAndMissingFoldersFailWithAReason) {
    TempFolder folder;
#ifndef _WIN32
    // The two links name each other, each relative to the folder it lies in, so following either
    // goes a, b, a and never reaches a file.
    std::filesystem::create_symlink("b", folder.File("a"));
    std::filesystem::create_symlink("a", folder.File("b"));
    // Here the folder on the way is missing, not just the file. A link to a missing file in an
    // existing folder can be identified, as the "dangling" case further down shows; this one
    // cannot.
    std::filesystem::create_symlink("nowhere/x.3ds", folder.File("into-nothing"));
#endif
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
#ifndef _WIN32  // symbolic links are POSIX cases
        {folder.File("a"), "loop"},
        {folder.File("into-nothing"), "leads nowhere"},
#endif
        {folder.File("nowhere/x.3ds"), "does not exist"},
        {"", "no file name"},
    };
    for (const auto& c : cases) {
        FileIdentity id;
        const Status r = IdentifyFile(c.path, id);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_THAT(r.reason, HasSubstr(c.says)) << c.path;
    }
}

// The identities of one check, each file and folder looked at once, are
// IdentifyFile's, reasons and all, in whatever order and how often they
// are asked for, a link's name kept or followed.
TEST(FileIdentities, GiveWhatIdentifyFileGives) {
    TempFolder folder;
    WriteBytes(folder.File("x.kvtrack"), Bytes("track"));
    WriteBytes(folder.File("x.kvtrack.bak"), Bytes("old"));
    std::filesystem::create_directory(folder.File("sub"));
    std::filesystem::create_hard_link(folder.File("x.kvtrack"), folder.File("sub/hard.kvtrack"));
    // The list mixes paths that can be identified with paths that cannot. The missing .bak.1 lies
    // in an existing folder and has an identity, while the file under "nowhere" and the empty path
    // fail, so the reasons are compared as well as the identities.
    std::vector<std::string> paths = {folder.File("x.kvtrack"),     folder.File("x.kvtrack.bak"),
                                      folder.File("x.kvtrack.bak.1"), folder.File("sub"),
                                      folder.File("sub/hard.kvtrack"), folder.File("sub/../x.kvtrack"),
                                      folder.File("nowhere/x.3ds"),  folder.File("."),
                                      ""};
#ifndef _WIN32  // symbolic links are POSIX cases
    std::filesystem::create_symlink("x.kvtrack", folder.File("link.kvtrack"));
    std::filesystem::create_symlink("missing.3ds", folder.File("dangling.3ds"));
    std::filesystem::create_symlink("loop", folder.File("loop"));
    for (const char* name : {"link.kvtrack", "dangling.3ds", "loop"}) paths.push_back(folder.File(name));
#endif
    // One object serves both rounds and both link modes. The second round asks again for what was
    // already looked up, and a link's identity found with Keep must not come back as the answer
    // for Follow.
    FileIdentities identities;
    for (int round = 0; round < 2; ++round) {
        for (const FinalLink link : {FinalLink::Keep, FinalLink::Follow}) {
            for (const std::string& path : paths) {
                SCOPED_TRACE(path + (link == FinalLink::Keep ? " kept" : " followed"));
                // Both are fresh for each path, so the comparisons after a failed call see only
                // what that call left, not the identity of the path before.
                FileIdentity plain, cached;
                const Status a = IdentifyFile(path, plain, link);
                const Status b = identities.Identify(path, cached, link);
                EXPECT_EQ(b.ok, a.ok);
                EXPECT_EQ(b.reason, a.reason);
                EXPECT_EQ(cached, plain);
                // Compared on its own, so that agreement here does not depend on whether
                // operator== looks at it. The hard link made above gives x.kvtrack a second name.
                EXPECT_EQ(cached.links, plain.links);
            }
        }
    }
    std::string name;
    std::size_t longest = 0;
    // NameThere works for a file that is not there yet, as long as its folder is: it gives the
    // last part of the path and the longest name the folder takes. That limit is checked against
    // LocateFile and LongestNameIn, which get there without the shared object.
    ASSERT_TRUE(identities.NameThere(folder.File("sub/new.3ds"), name, longest).ok);
    EXPECT_EQ(name, "new.3ds");
    FileLocation where;
    ASSERT_TRUE(LocateFile(folder.File("sub/new.3ds"), where).ok);
    EXPECT_EQ(longest, LongestNameIn(where));
    EXPECT_FALSE(identities.NameThere(folder.File("nowhere/x.3ds"), name, longest).ok);
}

TEST(AtomicFileWriter, NamesUpToTheLongestTheFolderTakes) {
    TempFolder folder;
    for (std::size_t length : {240u, 250u, 255u}) {
        // The ending ".3ds" takes four of the bytes, so 255 gives 251 times 'n' plus 4. At that
        // length a helper name made by adding anything to the file's own name would no longer fit.
        const std::string name = std::string(length - 4, 'n') + ".3ds";
        const Status r = WriteFileAtomically(folder.File(name), Bytes("mesh"));
        EXPECT_TRUE(r.ok) << length << ": " << r.reason;
        std::vector<std::uint8_t> read;
        EXPECT_TRUE(ReadWholeFile(read, folder.File(name)).ok);
        EXPECT_EQ(read, Bytes("mesh"));
    }
    // 252 plus the four bytes of ".3ds" is 256, one more than the longest name accepted above.
    const Status tooLong = WriteFileAtomically(folder.File(std::string(252, 'n') + ".3ds"), Bytes("mesh"));
    EXPECT_FALSE(tooLong.ok);
    EXPECT_THAT(tooLong.reason, HasSubstr("256 bytes long"));
    // One name for each of the three accepted lengths: the refused write left no file, and the
    // others left nothing beside their results.
    EXPECT_EQ(folder.Names().size(), 3u);
}

#ifdef _WIN32
// Windows: spellings of one file, with either separator, "." and "..", a
// hard link and any case of the name, are one file; so are those of a file
// not there yet.
TEST(FileIdentity, SpellingsOfOneFileAreOneFile) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("track"));
    std::filesystem::create_directory(folder.File("sub"));
    std::filesystem::create_hard_link(track, folder.File("hard.kvtrack"));
    const FileIdentity x = Identify(track);
    EXPECT_TRUE(x.exists);
    EXPECT_TRUE(x.IsRegular());
    const FileIdentity missing = Identify(folder.File("missing.kvtrack"));
    EXPECT_FALSE(missing.exists);
    const std::string root = folder.path().string();
    const struct {
        std::string path;
        // A reference to x or missing above, so both must be declared before the table and outlive
        // it.
        const FileIdentity& same;
    } cases[] = {
        {root + "\\.\\x.kvtrack", x},
        {root + "/sub/../x.kvtrack", x},
        {root + "\\sub\\..\\X.KVTRACK", x},
        {folder.File("hard.kvtrack"), x},
        {root + "/./missing.kvtrack", missing},
        {root + "\\sub\\..\\Missing.KVTrack", missing},
    };
    for (const auto& c : cases) EXPECT_EQ(Identify(c.path), c.same) << c.path;
    // None of these files exists, so being missing must not make two paths equal: a different
    // name, or the same name in a different folder, is a different file.
    EXPECT_NE(Identify(folder.File("other.kvtrack")), missing);
    EXPECT_NE(Identify(folder.File("sub/missing.kvtrack")), missing);
    EXPECT_TRUE(Identify(folder.File("sub")).exists);
    EXPECT_FALSE(Identify(folder.File("sub")).IsRegular());
}

// A folder or a device where a file is to be written is refused, and stays.
TEST(AtomicFileWriter, RefusesEverythingButARegularFileWithoutOpeningIt) {
    TempFolder folder;
    const std::string sub = folder.File("out.3ds");
    std::filesystem::create_directory(sub);
    Status r = WriteFileAtomically(sub, Bytes("mesh"));
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.reason, HasSubstr("it is a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"out.3ds"});
    // The second spelling is \\.\NUL once the escapes are read. These names stand for devices
    // wherever they are used, so no folder has to be prepared.
    for (const char* device : {"NUL", "\\\\.\\NUL", "CON"}) {
        r = WriteFileAtomically(device, Bytes("mesh"));
        EXPECT_FALSE(r.ok) << device;
        EXPECT_THAT(r.reason, HasSubstr("device")) << device;
    }
}

// Declared here too, so that a Windows run reports the test as skipped instead of not listing it.
TEST(FileIdentity, PathsLongerThanTheSystemTakes) {
    GTEST_SKIP() << "the deep folders are made with POSIX calls";
}

TEST(AtomicFileWriter, DanglingLinkCreatesTheFileItNames) {
    GTEST_SKIP() << "Windows refuses a link that leads nowhere rather than create through it";
}

TEST(AtomicFileWriter, ReplacedFileKeepsItsOwnerWhenRootWrites) {
    GTEST_SKIP() << "POSIX owners and permission bits";
}
#else
// The current folder for the life of one object.
class InFolder {
public:
    // The descriptor is opened in the initializer, before chdir in the body, so it refers to the
    // folder that was current until then.
    explicit InFolder(const std::string& folder) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(::chdir(folder.c_str()), 0) << folder;
    }
    ~InFolder() {
        // Going back by descriptor needs no path, so it works even after DeepFolder has moved to a
        // place whose full path is too long to use. It has to come before the close.
        EXPECT_EQ(::fchdir(back_), 0);
        ::close(back_);
    }

private:
    // Owned by this object. If the open failed it is -1, and the expectation on fchdir in the
    // destructor reports it.
    int back_;
};

// Makes folder/ddd/ddd/... (starting in folder, the current folder) until its
// full path is longer than the system takes in one piece, goes into the
// deepest one and returns its full path (which open() itself refuses).
std::string DeepFolder(const std::string& folder) {
    std::string path = folder;
    const std::string step(200, 'd');
    // Each round makes and enters one folder by its short relative name, as the full path soon
    // becomes unusable, and adds 201 characters: the slash and 200 times 'd'. From a start of 20
    // characters, 20 rounds give 4040 and the 21st gives 4241, which ends the loop.
    while (path.size() <= 4200) {
        EXPECT_EQ(::mkdir(step.c_str(), 0755), 0);
        EXPECT_EQ(::chdir(step.c_str()), 0);
        path += "/" + step;
    }
    return path;
}

TEST(FileIdentity, SpellingsOfOneFileAreOneFile) {
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("track"));
    std::filesystem::create_directory(folder.File("sub"));
    // This link holds an absolute path and the next one a relative name, which is resolved against
    // the link's own folder; both have to lead to the same file.
    std::filesystem::create_symlink(track, folder.File("link.kvtrack"));
    std::filesystem::create_symlink("x.kvtrack", folder.File("relative-link"));
    std::filesystem::create_hard_link(track, folder.File("hard.kvtrack"));
    std::filesystem::create_symlink("missing.kvtrack", folder.File("dangling"));

    const FileIdentity x = Identify(track);
    EXPECT_TRUE(x.exists);
    EXPECT_TRUE(x.IsRegular());
    const FileIdentity missing = Identify(folder.File("missing.kvtrack"));
    EXPECT_FALSE(missing.exists);
    const struct {
        std::string path;
        const FileIdentity& same;
    } cases[] = {
        {folder.File("./x.kvtrack"), x},
        {folder.File("sub/../x.kvtrack"), x},
        {folder.File("sub//..//x.kvtrack"), x},
        {folder.File("link.kvtrack"), x},
        {folder.File("relative-link"), x},
        {folder.File("hard.kvtrack"), x},
        {folder.File("./missing.kvtrack"), missing},
        {folder.File("sub/../missing.kvtrack"), missing},
        {folder.File("dangling"), missing},  // the file the link would create
    };
    for (const auto& c : cases) EXPECT_EQ(Identify(c.path), c.same) << c.path;

    EXPECT_NE(Identify(folder.File("other.kvtrack")), missing);
    EXPECT_NE(Identify(folder.File("sub/missing.kvtrack")), missing);
    // Without following, a link is a file of its own.
    FileIdentity link;
    ASSERT_TRUE(IdentifyFile(folder.File("link.kvtrack"), link, FinalLink::Keep).ok);
    EXPECT_TRUE(link.exists);
    EXPECT_NE(link, x);
    // Equal to S_IFLNK as a whole, so type holds the kind of file alone, without permission bits.
    EXPECT_EQ(link.type, S_IFLNK);
}

// In a folder whose full path is longer than the system takes, relative and
// absolute spellings still name the same file, and the file layer reads and
// writes there.
TEST(FileIdentity, PathsLongerThanTheSystemTakes) {
    TempFolder folder;
    // Declared after the temporary folder and therefore destroyed before it, so the current folder
    // is outside again by the time that one goes.
    InFolder stay(folder.path().string());
    const std::string deep = DeepFolder(folder.path().string());
    ASSERT_GT(deep.size(), 4096u);
    // DeepFolder left the current folder at the deepest one.
    WriteBytes("x.kvtrack", Bytes("track"));
    const FileIdentity relative = Identify("x.kvtrack");
    EXPECT_TRUE(relative.exists);
    EXPECT_EQ(Identify("./x.kvtrack"), relative);
    EXPECT_EQ(Identify(deep + "/x.kvtrack"), relative);
    // Neither spelling names an existing file, so the two can agree only through the folder they
    // lead to and the name in it.
    EXPECT_EQ(Identify(deep + "/new.3ds"), Identify("./new.3ds"));

    EXPECT_TRUE(FileExists(deep + "/x.kvtrack"));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(ReadWholeFile(read, deep + "/x.kvtrack").ok);
    EXPECT_EQ(read, Bytes("track"));
    const Status written = WriteFileAtomically(deep + "/x.kvtrack", Bytes("new"));
    ASSERT_TRUE(written.ok) << written.reason;
    // Read back by the short relative name, which shows that the write through the long path
    // reached the file in this folder.
    EXPECT_EQ(ReadBytes("x.kvtrack"), Bytes("new"));
}

// ------------------------------------------------------------ what is replaced

// Something other than a regular file where a file is to be written.
struct OddTarget {
    const char* name;
    std::function<bool(const TempFolder&, const std::string& at)> make;  // false: cannot be made here
    // Text the refusal must contain. For a link it describes what the link leads to, not the link
    // itself.
    const char* says;
};

bool MakeSocket(const std::string& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so the path copied in below ends in a zero. That is why a path as long as sun_path
    // itself is turned down: with the 108 bytes Linux has there, 107 characters still fit.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || at.size() >= sizeof address.sun_path) return false;
    std::copy(at.begin(), at.end(), address.sun_path);
    // Binding is what creates the socket file. Closing the descriptor afterwards does not remove
    // the name, so it stays behind as the target.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

std::vector<OddTarget> OddTargets() {
    return {
        {"FIFO", [](const TempFolder&, const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; },
         "it is a FIFO"},
        {"link to a FIFO",
         [](const TempFolder& f, const std::string& at) {
             // The FIFO gets a name of its own beside the target, and the link is made only if
             // that worked; either failure reports the case as one that cannot be made.
             return ::mkfifo(f.File("fifo").c_str(), 0600) == 0 && ::symlink(f.File("fifo").c_str(), at.c_str()) == 0;
         },
         "it is a FIFO"},
        {"socket", [](const TempFolder&, const std::string& at) { return MakeSocket(at); }, "it is a socket"},
        {"link to /dev/null",
         [](const TempFolder& f, const std::string& at) {
             return ::symlink(testing::CharacterDeviceIn(f.path()).c_str(), at.c_str()) == 0;
         },
         "it is a character device"},
        {"character device (root only)",
         [](const TempFolder&, const std::string& at) {
             // Making a device node needs root, so for other users this returns false without
             // trying and the test skips the case.
             return ::geteuid() == 0 && ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         },
         "it is a character device"},
        {"folder", [](const TempFolder&, const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; },
         "it is a folder"},
        {"loop of links",
         [](const TempFolder& f, const std::string& at) {
             // symlink does not look at what it points to, so the first link can be made before
             // "other" exists. The second then closes the circle.
             return ::symlink(f.File("other").c_str(), at.c_str()) == 0 && ::symlink(at.c_str(), f.File("other").c_str()) == 0;
         },
         "loop"},
    };
}

TEST(AtomicFileWriter, RefusesEverythingButARegularFileWithoutOpeningIt) {
    for (const OddTarget& odd : OddTargets()) {
        SCOPED_TRACE(odd.name);
        // A new folder for each case, since some of them leave a second entry such as "fifo" or
        // "other" beside the target.
        TempFolder folder;
        const std::string target = folder.File("out.3ds");
        if (!odd.make(folder, target)) {
            std::printf("[odd targets] %s: cannot be made here, skipped\n", odd.name);
            continue;
        }
        const std::set<std::string> before = folder.Names();
        struct stat was {};
        // stat follows links and gives the type of what is at the end. For the loop it fails, and
        // lstat then describes the link itself, so every case has a type to compare after the
        // write.
        ASSERT_EQ(::stat(target.c_str(), &was) == 0 || ::lstat(target.c_str(), &was) == 0, true);
        const Status r = WriteFileAtomically(target, Bytes("mesh"));  // a FIFO would block an open for writing
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.reason, HasSubstr(odd.says));
        EXPECT_THAT(r.reason, HasSubstr(target));
        // Neither a temporary file nor a missing entry: the refusal comes without a trace in the
        // folder.
        EXPECT_EQ(folder.Names(), before);
        struct stat now {};
        ASSERT_EQ(::stat(target.c_str(), &now) == 0 || ::lstat(target.c_str(), &now) == 0, true);
        EXPECT_EQ(now.st_mode & S_IFMT, was.st_mode & S_IFMT) << "the target is what it was";
    }
    struct stat null {};
    // One case links to a character device. Replacing what the link leads to, instead of refusing,
    // could harm the system's own device when the tests run as root, so it is checked once at the
    // end.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST(AtomicFileWriter, DanglingLinkCreatesTheFileItNames) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("objects"));
    const std::string link = folder.File("tunnel.3ds");
    // The target is relative to the folder holding the link, so the file has to appear in
    // "objects" whatever the current folder is.
    std::filesystem::create_symlink("objects/made.3ds", link);
    const Status r = WriteFileAtomically(link, Bytes("mesh"));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(folder.File("objects/made.3ds")), Bytes("mesh"));
    // The new file lies inside "objects" and is not listed here; these two names show that nothing
    // was left next to the link.
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"objects", "tunnel.3ds"}));
}

TEST(AtomicFileWriter, ReplacedFileKeepsItsOwnerWhenRootWrites) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempFolder folder;
    const std::string track = folder.File("x.kvtrack");
    WriteBytes(track, Bytes("old"));
    const testing::OwnerAndMode kept;
    // The owner and mode are set before the write. A new file created by root would belong to
    // root, so they match afterwards only if the writer carries them over to the replacement.
    ASSERT_NO_FATAL_FAILURE(kept.GiveTo(track));
    ASSERT_TRUE(WriteFileAtomically(track, Bytes("new")).ok);
    ASSERT_NO_FATAL_FAILURE(kept.ExpectOn(track));
}
#endif

}  // namespace
}  // namespace ostravel
