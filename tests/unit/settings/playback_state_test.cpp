/*
 * Tests how the play queue, current index and position are saved to and restored from the State
 * and Playlist sections of the settings file, with Playback/RememberState as the gate. The table
 * test writes a file, runs loadSettings, then restorePlaybackState, and compares the result row by
 * row. The save tests call savePlaybackState and read the raw file back with IniFile to check the
 * exact strings written. Each test runs loadSettings before it saves or restores, so the
 * RememberState flag those calls act on comes from the loaded record.
 */
#include "settings_fixture.h"

#include "storage/ini_file.h"

using storage::IniFile;

namespace {

// One restore scenario. The items, index and position fields are compared only when restored is
// true.
struct RestoreCase {
    const char* name;
    const char* file;  // RememberState=1 is added
    bool restored;
    std::vector<std::string> items;
    // Expected currentIndex. An out-of-range CurrentTrack comes back as 0, and so does a negative
    // one.
    int index;
    double position;
};

// Row "empty and missing entries skipped": TrackCount=4 looks at Track0 to Track3. Track1 is empty
// and Track2 is absent, so the list compacts to {/a, /d}, and CurrentTrack=1 then points at /d. In
// the ordering row, TRACK2 and track0 match regardless of case, while Track01 and Track1x are not
// canonical numbers and are dropped. With TrackCount=0, LastFile becomes a one-item queue, unless
// LastFile is empty.
const RestoreCase kRestoreCases[] = {
    {"current track outside the list", "[State]\nTrackCount=3\nCurrentTrack=7\nLastPosition=5\n"
                                       "[Playlist]\nTrack0=/a\nTrack1=/b\nTrack2=/c\n",
     true, {"/a", "/b", "/c"}, 0, 5.0},
    {"negative current track", "[State]\nTrackCount=2\nCurrentTrack=-1\n[Playlist]\nTrack0=/a\nTrack1=/b\n",
     true, {"/a", "/b"}, 0, 0.0},
    {"current track kept", "[State]\nTrackCount=2\nCurrentTrack=1\nLastPosition=12.5\n[Playlist]\nTrack0=/a\nTrack1=/b\n",
     true, {"/a", "/b"}, 1, 12.5},
    {"empty and missing entries skipped", "[State]\nTrackCount=4\nCurrentTrack=1\n"
                                          "[Playlist]\nTrack0=/a\nTrack1=\nTrack3=/d\n",
     true, {"/a", "/d"}, 1, 0.0},
    {"entries at or past the count ignored", "[State]\nTrackCount=1\n[Playlist]\nTrack0=/a\nTrack1=/b\n",
     true, {"/a"}, 0, 0.0},
    {"order by number, names ignore case, only canonical numbers",
     "[State]\nTrackCount=3\n[Playlist]\nTRACK2=/c\nTrack01=/x\ntrack0=/a\nTrack1x=/y\n",
     true, {"/a", "/c"}, 0, 0.0},
    {"huge count", "[State]\nTrackCount=2147483647\n[Playlist]\nTrack0=/a\nTrack5=/f\n", true, {"/a", "/f"}, 0, 0.0},
    {"no items: the last file", "[State]\nTrackCount=0\nLastFile=C:\\Music\\x.mp3\nLastPosition=61.25\n",
     true, {"C:\\Music\\x.mp3"}, 0, 61.25},
    {"no items and no last file", "[State]\nTrackCount=0\nLastFile=\nLastPosition=3\n", false, {}, 0, 0.0},
    {"nothing saved", "", false, {}, 0, 0.0},
};

// Each row replaces the whole file and reloads, so no state carries over from one row to the next.
// SCOPED_TRACE adds the row name to any failure.
TEST_F(SettingsTest, RestoreTable) {
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        writeIni(std::string("[Playback]\nRememberState=1\n") + c.file);
        storage::loadSettings();
        const auto r = storage::restorePlaybackState();
        // ASSERT returns from the whole test, so the rows after a presence mismatch are not
        // checked.
        ASSERT_EQ(r.has_value(), c.restored);
        if (!r) continue;
        EXPECT_EQ(r->items, c.items);
        EXPECT_EQ(r->currentIndex, c.index);
        EXPECT_DOUBLE_EQ(r->position, c.position);
    }
}

// A complete playlist on disk is still ignored when RememberState is 0.
TEST_F(SettingsTest, RestoreNeedsRememberState) {
    writeIni("[Playback]\nRememberState=0\n[State]\nTrackCount=1\n[Playlist]\nTrack0=/a\n");
    storage::loadSettings();
    EXPECT_FALSE(storage::restorePlaybackState());
}

// The file starts with four old Playlist entries. RememberState is switched on only in memory
// after loading, which shows that saving uses the in-memory flag. The items hold spaces, quotes,
// backslashes and a URL, to check that they come back unchanged.
TEST_F(SettingsTest, SaveAndRestoreQueue) {
    writeIni("[Playlist]\nTrack0=/old0\nTrack1=/old1\nTrack2=/old2\nTrack3=/old3\n");
    storage::loadSettings();
    storage::settings().playback.rememberState = true;
    const std::vector<std::string> items = {"/music/a b.mp3", "C:\\Music\\b.flac", "http://127.0.0.1:8000/live",
                                            " spaced ", "'quoted'"};
    ASSERT_TRUE(storage::savePlaybackState(items, 1, 83.456));

    const IniFile f = IniFile::load(iniPath());
    EXPECT_EQ(f.get("State", "TrackCount"), "5");
    EXPECT_EQ(f.get("State", "CurrentTrack"), "1");
    // LastFile is the item at the current index, 1.
    EXPECT_EQ(f.get("State", "LastFile"), "C:\\Music\\b.flac");
    // The position is written with two decimals, so 83.456 becomes "83.46". Restore then returns
    // 83.46, not the value that was passed in.
    EXPECT_EQ(f.get("State", "LastPosition"), "83.46");
    EXPECT_EQ(f.keys("Playlist").size(), 5u);  // the old entries went first

    const auto r = storage::restorePlaybackState();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->items, items);
    EXPECT_EQ(r->currentIndex, 1);
    EXPECT_DOUBLE_EQ(r->position, 83.46);
}

// With index -1, the passed position 40.0 is dropped: LastFile is written empty and LastPosition
// as "0.00". On restore, -1 becomes index 0.
TEST_F(SettingsTest, SaveWithoutCurrentItem) {
    storage::loadSettings();
    storage::settings().playback.rememberState = true;
    ASSERT_TRUE(storage::savePlaybackState({"/a"}, -1, 40.0));
    const IniFile f = IniFile::load(iniPath());
    EXPECT_EQ(f.get("State", "CurrentTrack"), "-1");
    EXPECT_EQ(f.get("State", "LastFile"), "");
    EXPECT_EQ(f.get("State", "LastPosition"), "0.00");
    const auto r = storage::restorePlaybackState();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->currentIndex, 0);
    EXPECT_DOUBLE_EQ(r->position, 0.0);
}

// With no Playback section, RememberState is off after loading. The save still succeeds, but it
// clears the stored state: Playlist is emptied and every State key is set to its zero form.
TEST_F(SettingsTest, SaveWithRememberStateOff) {
    writeIni("[Playlist]\nTrack0=/old\n[State]\nTrackCount=1\nCurrentTrack=0\nLastFile=/old\nLastPosition=9.00\n");
    storage::loadSettings();
    ASSERT_TRUE(storage::savePlaybackState({"/a", "/b"}, 1, 40.0));
    const IniFile f = IniFile::load(iniPath());
    EXPECT_TRUE(f.keys("Playlist").empty());
    EXPECT_EQ(f.get("State", "TrackCount"), "0");
    EXPECT_EQ(f.get("State", "CurrentTrack"), "0");
    EXPECT_EQ(f.get("State", "LastFile"), "");
    EXPECT_EQ(f.get("State", "LastPosition"), "0.00");
}

}  // namespace
