// Paths that a line-based file cannot hold as they stand, and settings files that are not
// files or are far too large.
#include "settings_fixture.h"

#include "storage/ini_file.h"
#include "storage/stored_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using storage::IniFile;

namespace {

// A path with a line break survives the saved queue, the last file and the recent files, and
// every line of the file stays one key; other paths are stored exactly as before.
TEST_F(SettingsTest, PathsWithLineBreaksAreSavedAndRestoredIntact) {
    storage::loadSettings();
    storage::settings().playback.rememberState = true;
    const std::vector<std::string> items = {"/music/new\nline.mp3", "/music/cr\rname.flac", "/music/100%.mp3",
                                            "/music/both\r\n%41.ogg", "C:\\Music\\plain.mp3"};
    ASSERT_TRUE(storage::savePlaybackState(items, 0, 12.0));
    storage::loadEffectSettings();
    storage::settings().recentFiles = {items[0], items[2]};
    ASSERT_TRUE(storage::saveSettings());

    const std::string text = readIni();
    const IniFile f = IniFile::parse(text);
    EXPECT_EQ(f.get("Playlist", "Track0"), "file:///music/new%0Aline.mp3");
    EXPECT_EQ(f.get("Playlist", "Track1"), "file:///music/cr%0Dname.flac");
    EXPECT_EQ(f.get("Playlist", "Track2"), "/music/100%.mp3");  // no line break: as it always was
    EXPECT_EQ(f.get("Playlist", "Track3"), "file:///music/both%0D%0A%2541.ogg");
    EXPECT_EQ(f.get("State", "LastFile"), "file:///music/new%0Aline.mp3");
    EXPECT_EQ(f.get("RecentFiles", "File0"), "file:///music/new%0Aline.mp3");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 0);

    storage::loadSettings();
    const auto r = storage::restorePlaybackState();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items, items);
    storage::loadEffectSettings();
    EXPECT_EQ(storage::settings().recentFiles, (std::vector<std::string>{items[0], items[2]}));

    // Only the last file left: it comes back intact too.
    writeIni("[Playback]\nRememberState=1\n[State]\nTrackCount=0\nLastFile=file:///music/new%0Aline.mp3\n");
    storage::loadSettings();
    const auto last = storage::restorePlaybackState();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->items, std::vector<std::string>{items[0]});
}

TEST(StoredPath, EncodingAndDecoding) {
    struct Case {
        std::string path;
        std::string stored;
    } cases[] = {
        {"/a/b.mp3", "/a/b.mp3"},
        {"/a/%0A.mp3", "/a/%0A.mp3"},  // written before: a '%' alone is not an escape
        {"/a\n", "file:///a%0A"},
        {"rel\r\nx", "file://rel%0D%0Ax"},
        {"http://h/x\ny", "file://http://h/x%0Ay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(storage::encodeStoredPath(c.path, 4096), c.stored);
        EXPECT_EQ(storage::decodeStoredPath(c.stored), c.path);
    }
    // A file URI written by hand reads as its path; broken escapes stay as they are.
    EXPECT_EQ(storage::decodeStoredPath("file:///x%20y%zz%4"), "/x y%zz%4");
    // A stored form the key's read cap would cut is not produced.
    EXPECT_EQ(storage::encodeStoredPath("/" + std::string(10, 'x'), 12), "/" + std::string(10, 'x'));
    EXPECT_FALSE(storage::encodeStoredPath("/" + std::string(11, 'x'), 12));
    EXPECT_FALSE(storage::encodeStoredPath("/\n" + std::string(3, 'x'), 12));
}

// An entry that cannot be stored intact is left out; the current index follows its entry.
TEST_F(SettingsTest, EntriesThatCannotBeStoredAreLeftOut) {
    writeIni("[Playback]\nRememberState=1\n");
    storage::loadSettings();
    const std::string tooLong = "/" + std::string(3000, 'x') + "\n" + std::string(1000, '%');
    ASSERT_TRUE(storage::savePlaybackState({"/a", tooLong, "/b"}, 2, 5.0));
    storage::loadSettings();
    const auto r = storage::restorePlaybackState();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(r->currentIndex, 1);
    EXPECT_DOUBLE_EQ(r->position, 5.0);
}

// A settings file that is a device, a FIFO or far too large gives the defaults at once and is
// never written over (so nothing of the user's is lost and no device is replaced).
TEST_F(SettingsTest, SettingsFilesThatCannotBeReadWholeAreNeitherReadNorReplaced) {
    const std::string ini = iniPath();
    auto makeSparse = [&](off_t size) {
        const int fd = ::open(ini.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "[Playback]\nVolume=50\n", 21, 0), 21);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", ini.c_str()), 0); }},
        {"a link to /dev/urandom", [&] { ASSERT_EQ(::symlink("/dev/urandom", ini.c_str()), 0); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
        {"one byte over the cap", [&] { makeSparse(off_t(IniFile::kMaxFileBytes) + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(ini.c_str());
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(ini.c_str(), &before), 0);
        IniFile::LoadStatus status = IniFile::LoadStatus::Ok;
        IniFile::load(ini, &status);
        EXPECT_EQ(status, IniFile::LoadStatus::Unreadable);
        storage::loadSettings();
        EXPECT_FLOAT_EQ(storage::settings().playback.volume, 1.0f);
        EXPECT_FALSE(storage::saveSettings());
        struct stat after {};
        ASSERT_EQ(::lstat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    // At the cap it is read.
    ::unlink(ini.c_str());
    makeSparse(off_t(IniFile::kMaxFileBytes));
    storage::loadSettings();
    EXPECT_FLOAT_EQ(storage::settings().playback.volume, 0.5f);
}

}  // namespace
