// Files that are not what their names say, or far larger than what they
// hold: each reader looks at the first bytes and the sizes they give before
// it reads a file whole, so refusing one (or reading the track at the start
// of a padded one) costs little memory. Each read runs in a child process
// whose peak memory is measured.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "RobustnessUtil.h"
#include "shape/ShapeFile.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"

namespace ostravel::robustness {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Writes bytes at the start of path and makes the file size bytes long; the
// rest is a hole, so that the file costs no disk.
void SparseFile(const std::string& path, const std::vector<std::uint8_t>& start, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

struct ChildRead {
    std::string said;  // "ok" or the failure's reason
    long megabytes = 0;
};

// Runs read in a child; its answer and the child's peak memory.
ChildRead InChild(const std::function<std::string()>& read) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string said = read();
        const ssize_t ignored = ::write(fds[1], said.data(), said.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRead result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) result.megabytes = usage.ru_maxrss / 1024;
    return result;
}

std::vector<std::uint8_t> GoodTrack() {
    generated::ClosedTrackOptions options;
    options.segmentCount = 12;
    TrackModel model = generated::GenerateClosedTrack(options);
    return EncodeTrackFile(model);
}

std::vector<std::uint8_t> GoodShape() {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(EncodeShapeFile(bytes, generated::RoundShape(8)).ok);
    return bytes;
}

TEST(HostileFiles, ReadersRefuseOrReadFromTheFirstBytes) {
    const struct {
        const char* name;
        const char* file;
        std::function<std::vector<std::uint8_t>()> start;
        std::uint64_t size;
        const char* says;  // "ok", or what the refusal says
    } rows[] = {
        {"2 GiB of zeros as a track", "z.kvtrack", [] { return std::vector<std::uint8_t>(8, 0); }, 2 * kGiB,
         "first tag is not KVRD"},
        {"a track padded with zeros to 2 GiB", "padded.kvtrack", GoodTrack, 2 * kGiB, "ok"},
        {"3 GiB that starts like a track", "huge.kvtrack", [] { return std::vector<std::uint8_t>{'K', 'V', 'R', 'D'}; },
         3 * kGiB, "too large"},
        {"2 GiB of zeros as a shape", "z.kvts", [] { return std::vector<std::uint8_t>(8, 0); }, 2 * kGiB,
         "first tag is not KVTS"},
        {"a shape padded with zeros to 2 GiB", "padded.kvts", GoodShape, 2 * kGiB, "ok"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scratch dir;
        const std::string path = dir / row.file;
        SparseFile(path, row.start(), row.size);
        const bool track = std::string(row.file).ends_with(".kvtrack");
        const ChildRead got = InChild([&] {
            Status r;
            if (track) {
                TrackModel model;
                r = ReadTrackFile(model, path);
            } else {
                TunnelShape shape;
                r = ReadShapeFile(shape, path);
            }
            return r.ok ? std::string("ok") : r.reason;
        });
        std::printf("[hostile files] %-40s %-28s %4ld MB\n", row.name, got.said.c_str(), got.megabytes);
        EXPECT_NE(got.said.find(row.says), std::string::npos) << got.said;
        EXPECT_LT(got.megabytes, 256) << "the reader held most of the file";
    }
}

}  // namespace
}  // namespace ostravel::robustness
