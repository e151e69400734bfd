// Opening: where the file goes, schema migration of files written by older builds, and files
// that cannot be used (not a database, read-only, locked), which must stay untouched.
#include "raw_sqlite.h"
#include "platform/paths.h"
#include "storage/database.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::asUnprivileged;
using testsupport::readFile;
using testsupport::TempDir;

namespace dbtest {
namespace {

// Read by schemaOf. The order does not matter because the result is a map keyed by table name.
const char* const kTables[] = {"file_positions", "bookmarks", "radio_favorites", "podcast_subscriptions",
                               "scheduled_events", "song_history"};

// The schema of a build that had no duration/stop_action, no manual order and no song history.
void writeOldSchema(const std::string& path) {
    // Written through a raw connection that bypasses the module, with one row per old table so
    // that migration can be shown to keep data. The file has no song_history table.
    RawSqlite raw(path);
    raw.exec("CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);");
    raw.exec("CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  position REAL NOT NULL,  created INTEGER NOT NULL);");
    raw.exec("CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);");
    raw.exec("CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL);");
    raw.exec("CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0);");
    // No column list is given, so the three values fill the table's three columns in order.
    raw.exec("INSERT INTO file_positions VALUES ('/old.mp3', 321.5, 1);");
    raw.exec("INSERT INTO bookmarks (path, position, created) VALUES ('/old.mp3', 60, 5);");
    raw.exec("INSERT INTO radio_favorites (name, url, created) VALUES ('Old FM', 'http://old', 5);");
    // A NULL image_url checks that reading it yields an empty string.
    raw.exec("INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES ('Old cast', 'http://old/feed', NULL, 5);");
    raw.exec("INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time) VALUES ('Old event', 0, 0, '/old.mp3', 100);");
}

std::map<std::string, std::vector<std::string>> schemaOf(const std::string& path) {
    RawSqlite raw(path);
    std::map<std::string, std::vector<std::string>> schema;
    for (const char* t : kTables) schema[t] = raw.columns(t);
    return schema;
}

// Used to detect any file an open leaves beside the database, such as -wal, -shm or journal files.
std::set<std::string> folderListing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(DatabaseOpen, OldFileConvergesWithNewOneAndKeepsItsRows) {
    TempDir dir;
    const std::string oldFile = dir.file("old.db"), newFile = dir.file("new.db");
    writeOldSchema(oldFile);

    // The new file is created and closed first so its schema can serve as the reference. Opening
    // the old file afterwards runs the migration.
    ASSERT_TRUE(db::OpenDatabaseAt(newFile));
    db::CloseDatabase();
    ASSERT_TRUE(db::OpenDatabaseAt(oldFile));

    EXPECT_DOUBLE_EQ(db::LoadPosition("/old.mp3"), 321.5);
    ASSERT_EQ(db::ListBookmarks().size(), 1u);
    ASSERT_EQ(db::ListFavorites().size(), 1u);
    // Existing favorites take the added column's default of 0.
    EXPECT_EQ(db::ListFavorites()[0].sortOrder, 0);
    ASSERT_EQ(db::ListSubscriptions().size(), 1u);
    EXPECT_EQ(db::ListSubscriptions()[0].imageUrl, "");
    const auto events = db::ListEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].duration, 0);
    EXPECT_EQ(events[0].stopAction, 0);
    EXPECT_TRUE(events[0].enabled);
    // A successful insert shows that the migration created song_history.
    db::AddSongTitle("works");
    EXPECT_EQ(db::ListSongHistory().size(), 1u);
    db::CloseDatabase();

    // Equality with the new file means each migrated column matches in name, type, notnull,
    // default and pk. "duration INTEGER 0 0 0" reads as nullable, default 0, not a key.
    const auto migrated = schemaOf(oldFile);
    EXPECT_EQ(migrated, schemaOf(newFile));
    EXPECT_THAT(migrated.at("scheduled_events"), ::testing::Contains("duration INTEGER 0 0 0"));
    EXPECT_THAT(migrated.at("radio_favorites"), ::testing::Contains("sort_order INTEGER 0 0 0"));
    EXPECT_THAT(migrated.at("podcast_subscriptions"), ::testing::Contains("sort_order INTEGER 0 0 0"));

    // Opening again changes nothing.
    ASSERT_TRUE(db::OpenDatabaseAt(oldFile));
    // The status stays kOpen on a file that is already migrated.
    EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kOpen);
    db::CloseDatabase();
    EXPECT_EQ(schemaOf(oldFile), migrated);
    // Reopening neither duplicated nor dropped the old bookmark.
    EXPECT_EQ(RawSqlite(oldFile).count("bookmarks"), 1);
}

TEST(DatabaseOpen, UsesWalAndTheBusyTimeoutAndReopensCleanly) {
    TempDir dir;
    const std::string file = dir.file("Vireon.db");
    ASSERT_TRUE(db::OpenDatabaseAt(file));
    // The second open returns true but never touches other.db, so no such file appears.
    EXPECT_TRUE(db::OpenDatabaseAt(dir.file("other.db")));  // already open: stays on the first file
    EXPECT_FALSE(fs::exists(dir.file("other.db")));
    db::AddBookmark("/x.mp3", 1);
    // WAL mode is stored in the file itself, so a separate connection reads "wal" back.
    EXPECT_EQ(RawSqlite(file).scalar("PRAGMA journal_mode;"), "wal");
    db::CloseDatabase();
    db::CloseDatabase();  // twice is harmless
    EXPECT_FALSE(db::IsDatabaseOpen());
    // After the double close, the bookmark is still there on reopen, so it was committed.
    ASSERT_TRUE(db::OpenDatabaseAt(file));
    EXPECT_EQ(db::ListBookmarks().size(), 1u);
    db::CloseDatabase();
}

TEST(DatabaseOpen, DefaultLocationCreatesItsFolder) {
    TempDir dir;
    // Three folder levels below the temporary folder do not exist yet.
    const std::string portable = dir.path() + "/not/yet/there";
    setenv("VIREON_PORTABLE_DIR", portable.c_str(), 1);
    // Called after setting and again after unsetting the variable, so the path lookup picks up
    // each change.
    paths::resetForTests();
    EXPECT_TRUE(db::OpenDatabase());
    db::CloseDatabase();
    unsetenv("VIREON_PORTABLE_DIR");
    paths::resetForTests();
    EXPECT_TRUE(fs::exists(portable + "/Vireon.db"));
    // LastOpenResult still reports the path after the database is closed.
    EXPECT_EQ(db::LastOpenResult().path, portable + "/Vireon.db");
}

TEST(DatabaseOpen, FilesThatAreNotDatabasesAreLeftUntouched) {
    struct Case {
        const char* what;
        std::string content;
    };
    // Starts with the SQLite header text and its terminator, then filler up to 8192 bytes. A
    // header check alone would accept it, but the rest is not a valid database.
    std::string damaged = std::string("SQLite format 3") + '\0';
    for (int i = 0; damaged.size() < 8192; ++i) damaged += static_cast<char>((i * 37 + 11) & 0xff);
    // The cases cover no header at all, all zeros, a file shorter than a header, and a header
    // followed by garbage.
    const Case cases[] = {
        {"text", std::string(3000, 'x') + "\nthis is my shopping list\n"},
        {"zeros", std::string(4096, '\0')},
        {"a few bytes", "abc"},
        {"damaged header", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, so the listing should hold only the file written here.
        TempDir dir;
        const std::string file = dir.write("Vireon.db", c.content);
        EXPECT_FALSE(db::OpenDatabaseAt(file));
        EXPECT_FALSE(db::IsDatabaseOpen());
        EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kNotADatabase) << db::LastOpenResult().detail;
        EXPECT_FALSE(db::LastOpenResult().detail.empty());
        // -1 shows that no connection was left open after the failed open.
        EXPECT_EQ(db::AddBookmark("/a.mp3", 1), -1);
        EXPECT_EQ(readFile(file), c.content);
        EXPECT_EQ(folderListing(dir.path()), std::set<std::string>{"Vireon.db"});
    }
}

TEST(DatabaseOpen, ReadOnlyFileFailsAndIsLeftUntouched) {
    TempDir dir;
    const std::string file = dir.file("Vireon.db");
    ASSERT_TRUE(db::OpenDatabaseAt(file));
    db::AddBookmark("/kept.mp3", 10);
    db::CloseDatabase();
    const std::string before = readFile(file);
    const auto listing = folderListing(dir.path());
    // With the file at 0444 and the folder at 0555, neither the file nor any side file can be
    // written. The body runs unprivileged because root ignores permission bits. Its return codes
    // are the ones spelled out in the message below.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);

    const int result = asUnprivileged([&] {
        const bool opened = db::OpenDatabaseAt(file);
        const bool wrote = db::AddBookmark("/new.mp3", 1) >= 0;
        db::CloseDatabase();
        if (opened || wrote) return 1;
        return db::LastOpenResult().status == db::OpenStatus::kReadOnly ? 0 : 2;
    });
    // The folder is made writable again before the results are checked.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result, 0) << "1: opened or wrote, 2: wrong status, 100+: could not drop privileges";
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(folderListing(dir.path()), listing);
}

// Another process holding the file (a second instance writing, a backup tool reading) is
// waited for up to the busy time-out: released within it, the open succeeds; held past it, the
// open fails as locked and the file is left as it was.
TEST(DatabaseOpen, FileLockedByAnotherConnectionIsWaitedForUpToTheBusyTimeout) {
    TempDir dir;
    const std::string file = dir.file("Vireon.db");
    RawSqlite holder(file);
    holder.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    const std::string before = readFile(file);

    // BEGIN EXCLUSIVE takes the exclusive lock at once, so the module's connection has to wait in
    // its busy handler.
    holder.exec("BEGIN EXCLUSIVE;");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db::OpenDatabaseAt(file));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kLocked) << db::LastOpenResult().detail;
    EXPECT_FALSE(db::IsDatabaseOpen());
    // Having waited at least kBusyTimeoutMs shows that the time-out was used, rather than an
    // immediate failure.
    EXPECT_GE(waited, std::chrono::milliseconds(db::kBusyTimeoutMs)) << "gave up before the busy time-out";
    holder.exec("ROLLBACK;");
    EXPECT_EQ(readFile(file), before);

    holder.exec("BEGIN EXCLUSIVE;");
    // The lock is released after a fifth of the time-out, for example at 1000 ms if kBusyTimeoutMs
    // were 5000, well within the wait.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(db::kBusyTimeoutMs / 5));
        holder.exec("ROLLBACK;");
    });
    const bool openedAfterRelease = db::OpenDatabaseAt(file);
    // The thread is joined before the result is checked, so holder is no longer touched from two
    // threads.
    release.join();
    EXPECT_TRUE(openedAfterRelease) << "the lock was waited for: " << db::LastOpenResult().detail;
    EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kOpen);
    db::CloseDatabase();
}

// Random bytes over a few pages in the middle of a database that holds the user's bookmarks
// and positions: the file is refused as damaged, and neither it nor its folder is written.
TEST(DatabaseOpen, DamagedPagesAreFoundAtOpenAndTheFileIsLeftUntouched) {
    TempDir dir;
    const std::string file = dir.file("Vireon.db");
    ASSERT_TRUE(db::OpenDatabaseAt(file));
    // 2000 rows in each of two tables make the file span many pages, so the pages in its middle
    // hold user data.
    for (int i = 0; i < 2000; ++i) {
        const std::string path = "/music/book " + std::to_string(i) + ".mp3";
        db::SavePosition(path, i * 1.5);
        db::AddBookmark(path, i);
    }
    db::CloseDatabase();
    // The function returns the file's content after scrambling, which the checks below compare
    // against.
    const std::string bytes = testsupport::scrambleMiddlePages(file, 3);
    ASSERT_FALSE(bytes.empty());
    const auto names = folderListing(dir.path());

    EXPECT_FALSE(db::OpenDatabaseAt(file));
    EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kNotADatabase);
    // The detail names the integrity check, so the damage was found at open time, not by a later
    // query.
    EXPECT_THAT(db::LastOpenResult().detail, ::testing::HasSubstr("integrity check"));
    EXPECT_EQ(db::AddBookmark("/new.mp3", 1), -1);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(folderListing(dir.path()), names);
}

TEST(DatabaseOpen, MissingFolderCannotBeOpened) {
    TempDir dir;
    // OpenDatabaseAt does not create missing folders, unlike the default location in OpenDatabase.
    EXPECT_FALSE(db::OpenDatabaseAt(dir.path() + "/missing/folder/Vireon.db"));
    EXPECT_EQ(db::LastOpenResult().status, db::OpenStatus::kCannotOpen);
    EXPECT_STRNE(db::describe(db::LastOpenResult().status), "");
}

}  // namespace
}  // namespace dbtest
