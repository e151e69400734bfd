// Playlist files that are not files (a FIFO, devices) or are far too large, and queues past the
// largest one the program keeps. A FIFO or device that was opened or read would hang or flood
// these tests, so the test timing out is the failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"
#include "support/temp_dir.h"

using playlist::Items;
using playlist::kMaxQueueItems;
using testsupport::TempDir;

namespace {

TEST(HostilePlaylistFiles, NonRegularAndOversizedFilesGiveNoEntries) {
    TempDir dir;
    auto link = [&](const char* target, const std::string& name) {
        const std::string p = dir.file(name);
        EXPECT_EQ(::symlink(target, p.c_str()), 0);
        return p;
    };
    const std::string fifoM3u = dir.file("pipe.m3u");
    ASSERT_EQ(::mkfifo(fifoM3u.c_str(), 0600), 0);
    const std::string fifoPls = dir.file("pipe.pls");
    ASSERT_EQ(::mkfifo(fifoPls.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.m3u");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string huge = dir.write("huge.m3u", "/a.mp3\n");
    ASSERT_EQ(::truncate(huge.c_str(), off_t(playlist::kMaxPlaylistBytes) + 1), 0);
    const std::string paths[] = {
        fifoM3u, fifoPls, link("/dev/zero", "zero.m3u"), link("/dev/urandom", "noise.m3u8"),
        link("/dev/zero", "zero.pls"), link("/dev/tty", "tty.m3u"), folder, huge,
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(playlist::loadPlaylistFile(p).empty());
    }
    // The same content, regular and within the cap, is read.
    const std::string fits = dir.write("fits.m3u", "/a.mp3\n");
    ASSERT_EQ(::truncate(fits.c_str(), off_t(playlist::kMaxPlaylistBytes)), 0);
    EXPECT_EQ(playlist::loadPlaylistFile(fits), Items{"/a.mp3"});
}

TEST(HostilePlaylistFiles, FolderScansStopAtTheLargestQueue) {
    TempDir dir;
    // A folder entry expanded when the list is nearly full adds only what fits.
    dir.write("folder/a.mp3", "");
    dir.write("folder/b.mp3", "");
    Items nearlyFull(kMaxQueueItems - 1, "/x.mp3");
    playlist::scanFolder(dir.file("folder"), nearlyFull, 0);
    EXPECT_EQ(nearlyFull.size(), kMaxQueueItems);
}

TEST(HostilePlaylistFiles, TheQueueKeepsAtMostTheLargestCount) {
    playlist::Playlist q;
    q.replaceItems(Items(kMaxQueueItems + 3, "/a"));
    EXPECT_EQ(q.items.size(), kMaxQueueItems);
    q.items.resize(kMaxQueueItems - 2);
    q.currentIndex = 5;
    q.appendItems(Items(5, "/b"));
    EXPECT_EQ(q.items.size(), kMaxQueueItems);
    EXPECT_EQ(q.items.back(), "/b");
    EXPECT_EQ(q.insertItems(0, Items(3, "/c")), 0);
    EXPECT_EQ(q.items.size(), kMaxQueueItems);
    EXPECT_EQ(q.currentIndex, 5);  // nothing was inserted
    q.items.resize(kMaxQueueItems - 1);
    EXPECT_EQ(q.insertItems(2, Items(3, "/c")), 2);
    EXPECT_EQ(q.items.size(), kMaxQueueItems);
    EXPECT_EQ(q.items[2], "/c");
    EXPECT_EQ(q.currentIndex, 6);
}

TEST(HostilePlaylistFiles, TheWriterLeavesOutEntriesWithLineBreaks) {
    TempDir dir;
    const std::string out = dir.file("out.m3u");
    ASSERT_TRUE(playlist::savePlaylistM3u(out, {"/a.mp3", "/new\nline.mp3", "/cr\r.mp3", "/b.mp3"}));
    EXPECT_EQ(playlist::loadPlaylistFile(out), (Items{"/a.mp3", "/b.mp3"}));
}

}  // namespace
