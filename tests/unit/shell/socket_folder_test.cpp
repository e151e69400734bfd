// Where the single-instance socket may live: only in a folder this user alone can enter,
// checked for its owner and mode before anything in it is used.
#include "shell/single_instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shell::isPrivateFolder;
using shell::SingleInstance;

TEST(SocketFolder, OnlyAFolderOfThisUserThatNobodyElseCanEnterIsPrivate) {
    testsupport::TempDir dir;
    auto folder = [&](const std::string& name, mode_t mode) {
        const std::string p = dir.file(name);
        EXPECT_EQ(::mkdir(p.c_str(), 0700), 0);
        EXPECT_EQ(::chmod(p.c_str(), mode), 0);
        return p;
    };
    const std::string own = folder("own", 0700);
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
    struct Case {
        std::string path;
        bool isPrivate;
    } cases[] = {
        {own, true},
        {folder("read-only", 0500), true},
        {folder("group-enters", 0710), false},
        {folder("others-read", 0704), false},
        {folder("world", 0777), false},
        {folder("sticky-shared", 01777), false},
        {link, false},
        {dir.write("file", ""), false},
        {dir.file("missing"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isPrivateFolder(c.path), c.isPrivate);
    }
    if (::geteuid() == 0) {  // a private-looking folder of another user
        const std::string foreign = folder("foreign", 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(isPrivateFolder(foreign));
    }
}

class SocketPath : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("VIREON_PORTABLE_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    testsupport::TempDir dir;
};

TEST_F(SocketPath, FollowsTheFirstPrivateFolderAndRunsAloneWithoutOne) {
    const std::string shared = dir.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string fallback = "/tmp/vireon-" + std::to_string(::geteuid()) + "/VireonSingleInstance";

    // The portable folder of the tests: used when private, else no socket at all (it must not
    // escape to a folder that other test runs share).
    ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(SingleInstance::socketPath(), dir.path() + "/VireonSingleInstance");
    ::setenv("VIREON_PORTABLE_DIR", shared.c_str(), 1);
    EXPECT_EQ(SingleInstance::socketPath(), "");
    SingleInstance alone;
    EXPECT_TRUE(alone.acquire());  // runs alone: nothing to hand over to
    EXPECT_FALSE(alone.handOff({}));
    ::unsetenv("VIREON_PORTABLE_DIR");

    // The session's runtime folder when it is private, else a private folder of our own in /tmp.
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(SingleInstance::socketPath(), dir.path() + "/VireonSingleInstance");
    ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    EXPECT_EQ(SingleInstance::socketPath(), fallback);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::socketPath(), fallback);
    struct stat st {};
    ASSERT_EQ(::lstat(fallback.substr(0, fallback.rfind('/')).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(SocketPath, TheLockIsHeldByOneInstanceAtATime) {
    ::setenv("VIREON_PORTABLE_DIR", dir.path().c_str(), 1);
    SingleInstance first;
    ASSERT_TRUE(first.acquire());
    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("VireonSingleInstance.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
