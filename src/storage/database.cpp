// The connection: opening (schema and migrations), closing, the clock.
#include "storage/database.h"

#include "platform/paths.h"
#include "storage/database_statement.h"

#include <ctime>

namespace db {
namespace {

sqlite3* handle = nullptr;
OpenResult lastOpen;
Clock clock = nullptr;

constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL;";
constexpr const char* kQuickCheck = "PRAGMA quick_check;";
constexpr const char* kSynchronousNormal = "PRAGMA synchronous=NORMAL;";

constexpr const char* kCreateFilePositions =
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated INTEGER);";

// Tables whose creation may fail without closing the database.
constexpr const char* kCreateOtherTables[] = {
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  duration INTEGER DEFAULT 0,  stop_action INTEGER DEFAULT 0);",
};

// Run on every open. There is no schema version: a column that already exists makes its ALTER
// fail with "duplicate column name", which is ignored, so old and new files converge.
constexpr const char* kMigrations[] = {
    "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;",
    "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;",
    "ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, timestamp INTEGER NOT NULL);",
};

OpenStatus statusFor(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return OpenStatus::kNotADatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return OpenStatus::kReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpenStatus::kLocked;
    case SQLITE_FULL:
        return OpenStatus::kDiskFull;
    case SQLITE_CANTOPEN:
        return OpenStatus::kCannotOpen;
    default:
        return OpenStatus::kFailed;
    }
}

// sqlite3_exec callback: keeps the first column of the first row.
int rememberFirstColumn(void* out, int columns, char** values, char**) {
    auto* text = static_cast<std::string*>(out);
    if (text->empty() && columns > 0 && values[0]) *text = values[0];
    return 0;
}

bool fail(sqlite3* h, OpenStatus status, const char* detail = nullptr) {
    lastOpen.status = status;
    lastOpen.detail = detail ? detail : h ? sqlite3_errmsg(h) : "out of memory";
    sqlite3_close_v2(h);
    return false;
}

bool fail(sqlite3* h, int code) { return fail(h, statusFor(h ? sqlite3_extended_errcode(h) : code)); }

}  // namespace

namespace detail {

sqlite3* connection() { return handle; }

std::int64_t now() { return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace detail

bool OpenDatabase() {
    if (handle) return true;
    paths::ensureDir(paths::dataDir());  // failure shows up as an open failure below
    return OpenDatabaseAt(paths::databaseFile());
}

bool OpenDatabaseAt(const std::string& path) {
    if (handle) return true;
    lastOpen = OpenResult{OpenStatus::kCannotOpen, path, {}};

    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(h, rc);
    // SQLite quietly falls back to read-only when the file cannot be written. Nothing could
    // be saved then, so treat it as unavailable before anything touches the file.
    if (sqlite3_db_readonly(h, "main") == 1) return fail(h, OpenStatus::kReadOnly, "the file can only be opened for reading");

    sqlite3_busy_timeout(h, kBusyTimeoutMs);

    // A damaged page would be read as if it were data (positions and bookmarks quietly lost)
    // and written over by the next save. The quick check reads every page without writing
    // (milliseconds for a file this size), so a damaged file is refused before anything,
    // the journal mode included, touches it.
    std::string check;
    rc = sqlite3_exec(h, kQuickCheck, rememberFirstColumn, &check, nullptr);
    if (rc != SQLITE_OK) {
        const int primary = sqlite3_extended_errcode(h) & 0xff;
        if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return fail(h, rc);
        check = sqlite3_errmsg(h);  // damage bad enough to stop the check itself
    }
    if (check != "ok") return fail(h, OpenStatus::kNotADatabase, ("integrity check: " + check).c_str());

    // The journal mode may fail harmlessly (a file system without shared memory), except when
    // the file is held locked by another process or is no database: the table creation would
    // only wait out the busy time-out a second time and fail the same way.
    std::string mode;
    rc = sqlite3_exec(h, kJournalMode, rememberFirstColumn, &mode, nullptr);
    const int primary = sqlite3_extended_errcode(h) & 0xff;
    if (rc != SQLITE_OK && (primary == SQLITE_BUSY || primary == SQLITE_NOTADB)) return fail(h, rc);

    // With the WAL journal, commits need not wait for the disk; the file stays consistent and
    // at worst the last moments before a power cut are lost. This keeps the position save on
    // every item change cheap.
    if (rc == SQLITE_OK && mode == "wal") sqlite3_exec(h, kSynchronousNormal, nullptr, nullptr, nullptr);

    rc = sqlite3_exec(h, kCreateFilePositions, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(h, rc);
    for (const char* sql : kCreateOtherTables) sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    for (const char* sql : kMigrations) sqlite3_exec(h, sql, nullptr, nullptr, nullptr);

    handle = h;
    lastOpen.status = OpenStatus::kOpen;
    return true;
}

const OpenResult& LastOpenResult() { return lastOpen; }

const char* describe(OpenStatus status) {
    switch (status) {
    case OpenStatus::kOpen: return "open";
    case OpenStatus::kNotADatabase: return "the file is not a database or is damaged";
    case OpenStatus::kReadOnly: return "the file or its folder is read-only";
    case OpenStatus::kLocked: return "the database is locked by another process";
    case OpenStatus::kDiskFull: return "the disk is full";
    case OpenStatus::kCannotOpen: return "the file cannot be opened";
    case OpenStatus::kFailed: return "the database reported an error";
    }
    return "unknown";
}

bool IsDatabaseOpen() { return handle != nullptr; }

void CloseDatabase() {
    if (!handle) return;
    sqlite3_close_v2(handle);
    handle = nullptr;
}

void setClock(Clock c) { clock = c; }

}  // namespace db
