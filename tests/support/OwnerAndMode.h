#pragma once

// POSIX only: permission bits and owners.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace ostravel::testing {

// A mode and, when the tests run as root, an owner that no new file gets by
// itself, so that a writer which replaces a file without keeping them shows.
// Call each with ASSERT_NO_FATAL_FAILURE: a file that cannot be changed or
// read ends the test.
class OwnerAndMode {
public:
    void GiveTo(const std::string& path) const {
        ASSERT_EQ(::chmod(path.c_str(), kMode), 0) << path;
        if (root_) {
            ASSERT_EQ(::chown(path.c_str(), kUser, kGroup), 0) << path;
        }
    }

    void ExpectOn(const std::string& path) const {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, kMode) << path;
        if (root_) {
            EXPECT_EQ(st.st_uid, kUser) << path;
            EXPECT_EQ(st.st_gid, kGroup) << path;
        }
    }

private:
    static constexpr mode_t kMode = 0600;
    static constexpr uid_t kUser = 4321;
    static constexpr gid_t kGroup = 4322;
    bool root_ = ::geteuid() == 0;
};

}  // namespace ostravel::testing
