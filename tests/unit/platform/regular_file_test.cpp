// Paths that are not regular files (a FIFO, devices, a terminal, folders) are refused without
// being read or blocked on, and whole-file reads stop at their cap. A FIFO or device that was
// opened or read would hang or flood these tests, so the test timing out is the failure.
#include "platform/regular_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using files::Status;

TEST(RegularFile, OnlyRegularFilesAreReadAndNothingElseIsOpened) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe.m3u");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = dir.file("zero.ini");
    ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0);
    const std::string urandomLink = dir.file("noise.pls");
    ASSERT_EQ(::symlink("/dev/urandom", urandomLink.c_str()), 0);
    const std::string dangling = dir.file("dangling.mp3");
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
    const std::string regularLink = dir.file("link.txt");
    const std::string text = dir.write("a.txt", "hello\n");
    ASSERT_EQ(::symlink(text.c_str(), regularLink.c_str()), 0);
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);

    struct Case {
        std::string path;
        Status status;
        std::string content;
    } cases[] = {
        {text, Status::kOk, "hello\n"},
        {regularLink, Status::kOk, "hello\n"},
        {dir.write("empty", ""), Status::kOk, ""},
        {dir.file("missing"), Status::kMissing, ""},
        {dangling, Status::kMissing, ""},
        {dir.path(), Status::kNotRegular, ""},
        {fifo, Status::kNotRegular, ""},
        {zeroLink, Status::kNotRegular, ""},
        {urandomLink, Status::kNotRegular, ""},
        {"/dev/null", Status::kNotRegular, ""},
        {terminal, Status::kNotRegular, ""},
        {"", Status::kMissing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = "old";
        EXPECT_EQ(files::readWholeFile(c.path, 1024, out), c.status);
        EXPECT_EQ(out, c.content);
        EXPECT_EQ(files::isRegularFile(c.path), c.status == Status::kOk);
        Status opened = Status::kOk;
        EXPECT_EQ(static_cast<bool>(files::RegularFile::open(c.path, &opened)), c.status == Status::kOk);
        EXPECT_EQ(opened, c.status);
    }
    ::close(master);
}

TEST(RegularFile, WholeReadsStopAtTheirCap) {
    testsupport::TempDir dir;
    const std::string exact = dir.write("exact", std::string(100, 'x'));
    const std::string over = dir.write("over", std::string(101, 'x'));
    std::string out;
    EXPECT_EQ(files::readWholeFile(exact, 100, out), Status::kOk);
    EXPECT_EQ(out.size(), 100u);
    EXPECT_EQ(files::readWholeFile(over, 100, out), Status::kTooLarge);
    EXPECT_TRUE(out.empty());

    // A sparse file far past the cap is refused by its size, without reading it.
    const std::string huge = dir.file("huge");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 40), 0);
        ::close(fd);
    }
    EXPECT_EQ(files::readWholeFile(huge, 1 << 20, out), Status::kTooLarge);

    // Files whose size says 0 but which have content (as under /proc) are read up to the cap.
    EXPECT_EQ(files::readWholeFile("/proc/self/status", 1 << 20, out), Status::kOk);
    EXPECT_NE(out.find("Name:"), std::string::npos);
    EXPECT_EQ(files::readWholeFile("/proc/self/status", 16, out), Status::kTooLarge);
}

TEST(RegularFile, ReadsAtAnOffset) {
    testsupport::TempDir dir;
    const files::RegularFile f = files::RegularFile::open(dir.write("f", "0123456789"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f.size(), 10);
    char buf[8] = {};
    EXPECT_EQ(f.readAt(6, buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(f.readAt(20, buf, sizeof buf), 0u);
}

}  // namespace
