// The per-user database (Vireon.db): remembered positions, bookmarks, radio favorites, podcast
// subscriptions, scheduled events and the song history, kept in one SQLite file through one
// process-wide connection.
//
// Every operation runs one statement to completion on the UI thread and reports failure only
// through its return value (-1 for Add*, false for updates and deletes, an empty list, 0.0 for
// LoadPosition); none of them logs, shows or speaks anything. With no open connection each
// returns its failure value at once, so the player works without the database.
//
// Texts are UTF-8 in and out; times are Unix seconds (UTC); positions are seconds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace db {

struct Bookmark {
    int id = 0;
    std::string path;
    double position = 0.0;
    std::string label;  // "file part @ time", built by ListBookmarks
    std::int64_t created = 0;
};

struct FavoriteStation {
    int id = 0;
    std::string name;
    std::string url;
    std::int64_t created = 0;
    int sortOrder = 0;  // manual position, 0 = none
};

struct PodcastSubscription {
    int id = 0;
    std::string name;
    std::string feedUrl;
    std::string imageUrl;
    std::int64_t lastUpdated = 0;
    int sortOrder = 0;
};

struct ScheduledEvent {
    int id = 0;
    std::string name;
    int action = 0;      // 0 play, 1 record, 2 play and record
    int sourceType = 0;
    std::string sourcePath;
    int radioStationId = 0;
    std::int64_t scheduledTime = 0;  // next due time
    int repeatType = 0;  // 0 Once, 1 Daily, 2 Weekly, 3 Weekdays, 4 Weekends, 5 Monthly
    bool enabled = true;
    std::int64_t lastRun = 0;  // 0 = never
    int duration = 0;          // minutes, 0 = no limit
    int stopAction = 0;
    std::string label;  // filled by ListEvents only
};

struct SongHistoryEntry {
    int id = 0;
    std::string title;
    std::int64_t timestamp = 0;
};

// Why the last OpenDatabase call failed. The caller decides what the user is told; the file
// itself is never deleted, replaced or repaired here.
enum class OpenStatus {
    kOpen,           // open and usable
    kNotADatabase,   // the file exists but is not an SQLite database, or is damaged
    kReadOnly,       // the file or its folder cannot be written
    kLocked,         // another process holds the database locked past the busy time-out
    kDiskFull,       // no space left to create or grow the file
    kCannotOpen,     // the file cannot be opened or created at all (missing folder, rights)
    kFailed,         // any other SQLite failure
};

struct OpenResult {
    OpenStatus status = OpenStatus::kCannotOpen;
    std::string path;    // the file that was tried
    std::string detail;  // SQLite's own error text, for the log (English, untranslated)
};

constexpr int kBusyTimeoutMs = 5000;

// Opens Vireon.db at paths::databaseFile() (its folder is created when missing), sets the busy
// time-out and WAL journal, creates missing tables and migrates older ones. True when open,
// also when it already was.
bool OpenDatabase();
// The same at an explicit path (tests, benchmarks).
bool OpenDatabaseAt(const std::string& path);
// What the last OpenDatabase/OpenDatabaseAt found; status kOpen after a success.
const OpenResult& LastOpenResult();
// English name of a status, for the log.
const char* describe(OpenStatus status);
bool IsDatabaseOpen();
void CloseDatabase();

// Remembered positions (file_positions; the path is compared exactly).
void SavePosition(const std::string& path, double seconds);
double LoadPosition(const std::string& path);  // 0.0 when none

// Bookmarks, newest first.
int AddBookmark(const std::string& path, double seconds);
std::vector<Bookmark> ListBookmarks();
bool DeleteBookmark(int id);
// "file part @ m:ss" (or "h:mm:ss" from one hour); the file part follows the last '/' or '\'.
std::string bookmarkLabel(const std::string& path, double seconds);

// Radio favorites, ordered by sort_order then name ignoring case.
int AddFavorite(const std::string& name, const std::string& url);
// Adds (name, url) pairs in order in one transaction; the number added (0 when the
// transaction could not be committed: nothing is then kept).
int AddFavorites(const std::vector<std::pair<std::string, std::string>>& stations);
std::vector<FavoriteStation> ListFavorites();
bool UpdateFavorite(int id, const std::string& name, const std::string& url);
bool DeleteFavorite(int id);
bool SaveFavoriteOrder(const std::vector<FavoriteStation>& inOrder);
bool ResetFavoriteOrder();

// Podcast subscriptions (feed_url unique), ordered like favorites.
int AddSubscription(const std::string& name, const std::string& feedUrl, const std::string& imageUrl);
std::vector<PodcastSubscription> ListSubscriptions();
bool DeleteSubscription(int id);
bool MarkSubscriptionUpdated(int id);
bool SaveSubscriptionOrder(const std::vector<PodcastSubscription>& inOrder);
bool ResetSubscriptionOrder();

// Scheduled events. Add/Update use every field except id (Update: its key), lastRun and label.
int AddEvent(const ScheduledEvent& event);
std::vector<ScheduledEvent> ListEvents();     // by scheduled time, with labels
std::vector<ScheduledEvent> ListDueEvents();  // enabled, due now, not yet run for this time
std::vector<ScheduledEvent> ListDueEvents(std::int64_t now);  // the same, due at `now`
bool UpdateEvent(const ScheduledEvent& event);
bool DeleteEvent(int id);
bool SetEventEnabled(int id, bool enabled);
bool SetEventLastRun(int id, std::int64_t time);
bool SetEventTime(int id, std::int64_t time);
// "[On] name - Play @ 2024-05-01 07:30 (Weekdays) [30 min]", local time, never translated.
std::string eventLabel(const ScheduledEvent& event);

// Song history: the newest kSongHistoryLimit titles; a title equal to the newest one is not
// added again.
constexpr int kSongHistoryLimit = 100;
void AddSongTitle(const std::string& title);
std::vector<SongHistoryEntry> ListSongHistory();  // newest first
void ClearSongHistory();

// The clock that stamps rows ("now", Unix seconds). Tests install a fixed clock; nullptr
// restores the system clock.
using Clock = std::int64_t (*)();
void setClock(Clock clock);

}  // namespace db
