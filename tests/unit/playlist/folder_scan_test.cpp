/*
 * Tests two helpers. `scanFolder` walks a folder tree for audio files, never following links,
 * stopping at `kMaxScanDepth` and skipping folders it cannot read. `loadFolderOfFile` fills the
 * list from the chosen file's own folder and returns where that file sits. The helpers sort
 * results, so checks do not depend on the order folders are read in.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "playlist/folder_scan.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;
using playlist::Items;
using testsupport::TempDir;

namespace {

// Taken by value, so the caller's list is left in its original order.
Items sorted(Items items) {
    std::sort(items.begin(), items.end());
    return items;
}

Items scan(const std::string& folder) {
    Items out;
    playlist::scanFolder(folder, out);
    return sorted(out);
}

}  // namespace

TEST(FolderScan, CollectsAudioFilesRecursively) {
    TempDir dir;
    const std::string& d = dir.path();
    dir.write("a.MP3", "");
    dir.write("cover.jpg", "");
    dir.write("film.mkv", "");
    dir.write("list.m3u", "");
    dir.write("B/x.ogg", "");
    dir.write("B/C/y.opus", "");
    dir.write("noext", "");
    dir.write("dot.in.folder/file", "");
    // The extension check ignores case (".MP3"). Video, images, playlists, names without an
    // extension and a file in a dotted folder are left out. A trailing slash on the folder gives
    // the same paths without a doubled '/'.
    EXPECT_EQ(scan(d), (Items{d + "/B/C/y.opus", d + "/B/x.ogg", d + "/a.MP3"}));
    EXPECT_EQ(scan(d + "/"), (Items{d + "/B/C/y.opus", d + "/B/x.ogg", d + "/a.MP3"}));
}

TEST(FolderScan, NeverFollowsLinksSoLoopsEnd) {
    TempDir dir;
    const std::string& d = dir.path();
    dir.write("real/a.mp3", "");
    fs::create_directory_symlink(d + "/real", d + "/real/loop");     // a folder link to itself
    fs::create_directory_symlink(d, d + "/real/up");                 // and to its parent
    fs::create_symlink(d + "/real/a.mp3", d + "/real/link.mp3");     // a file link
    fs::create_symlink(d + "/nowhere.mp3", d + "/real/dangling.mp3");
    // Only the real file: folder links that would loop, a link to an audio file and a dangling
    // link are all skipped.
    EXPECT_EQ(scan(d), Items{d + "/real/a.mp3"});
}

TEST(FolderScan, StopsThirtyTwoLevelsDown) {
    TempDir dir;
    // File dN sits N folders down: d0 at the top, d1 in "sub/", up to d40.
    std::string relative;  // "", "sub/", "sub/sub/", ...
    for (int depth = 0; depth <= 40; ++depth) {
        dir.write(relative + "d" + std::to_string(depth) + ".mp3", "");
        relative += "sub/";
    }
    Items items;
    playlist::scanFolder(dir.path(), items);
    // Levels 0 through `kMaxScanDepth` are read, one file each, and d32 being found shows the
    // deepest allowed level is included.
    EXPECT_EQ(items.size(), static_cast<std::size_t>(playlist::kMaxScanDepth + 1));
    const bool deepestFound = std::any_of(items.begin(), items.end(), [](const playlist::QueueEntry& s) {
        return s.location.ends_with("/d32.mp3");
    });
    EXPECT_TRUE(deepestFound);
}

TEST(FolderScan, UnreadableAndMissingFoldersAddNothing) {
    TempDir dir;
    dir.write("open/a.mp3", "");
    dir.write("closed/b.mp3", "");
    EXPECT_TRUE(scan(dir.file("missing")).empty());
    EXPECT_TRUE(scan(dir.file("open/a.mp3")).empty());  // a file is no folder
    // A 5000-character name, which opendir refuses.
    EXPECT_TRUE(scan(dir.path() + "/" + std::string(5000, 'n')).empty());  // opendir refuses
    // The parent folders must be traversable by the unprivileged run below.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("open").c_str(), 0755), 0);
    ::chmod(dir.file("closed").c_str(), 0);
    const Items expected{dir.file("open/a.mp3")};
    // Run without privileges, since a privileged process would read the mode-0 folder anyway; 0
    // means the scan found exactly the readable file.
    EXPECT_EQ(testsupport::asUnprivileged([&] { return scan(dir.path()) == expected ? 0 : 1; }), 0);
    ::chmod(dir.file("closed").c_str(), 0755);
}

TEST(LoadFolderOfFile, ListsTheFolderAndFindsTheFile) {
    TempDir dir;
    const std::string& d = dir.path();
    dir.write("one.mp3", "");
    dir.write("Two.FLAC", "");
    dir.write("clip.mkv", "");
    dir.write("sub/deep.mp3", "");
    // The list starts with an item that must be replaced, not appended to.
    Items out{"old"};
    // Asked for in lower case, the file is still found as "Two.FLAC". The list holds that folder's
    // audio files only: no video and nothing from "sub".
    const int index = playlist::loadFolderOfFile(d + "/two.flac", out);
    EXPECT_EQ(sorted(out), (Items{d + "/Two.FLAC", d + "/one.mp3"}));
    EXPECT_EQ(out[static_cast<std::size_t>(index)], d + "/Two.FLAC");

    // A chosen file outside the audio set is not in the list; playback starts at 0.
    EXPECT_EQ(playlist::loadFolderOfFile(d + "/clip.mkv", out), 0);
    // The list is still refilled with the folder's two audio files.
    EXPECT_EQ(out.size(), 2u);
}

TEST(LoadFolderOfFile, FallsBackToTheFileAlone) {
    Items out{"old", "older"};
    // A path with no folder part, or a folder that cannot be read, leaves a list of just that
    // path, at index 0.
    EXPECT_EQ(playlist::loadFolderOfFile("bare.mp3", out), 0);
    EXPECT_EQ(out, Items{"bare.mp3"});
    EXPECT_EQ(playlist::loadFolderOfFile("/no/such/folder/x.mp3", out), 0);
    EXPECT_EQ(out, Items{"/no/such/folder/x.mp3"});
}
