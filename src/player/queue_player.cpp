/*
 * Decides which queue entry the engine opens. playItem opens a copy of an entry, moving on to the
 * following entries when one fails. On success it records the location in the recent files, posts
 * the current-item message and may announce the track. Play, Previous, Next and track moves pick
 * an index through the navigation functions and end in playItem. The engine's playItemBusy flag
 * makes these entry points return at once while playItem runs.
 */
#include "player/queue_player.h"

#include "engine/audio_engine.h"
#include "engine/media_open.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/recent_files.h"
#include "engine/transport.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "playlist/navigation.h"
#include "playlist/playlist.h"
#include "storage/settings.h"

#include <ctime>

namespace player {
namespace {

// Counts entries, not retries of one entry: each failed attempt moves to the next index, so one
// call tries at most ten entries.
constexpr int kMaxOpenAttempts = 10;
// Previous restarts the playing entry only after more than this many seconds.
constexpr double kRestartThresholdSeconds = 3.0;

// Failures are said for a single entry; with several queued, the next entry is tried silently.
bool quietFailures() { return playlist::queue().count() >= 2; }

engine::OpenResult openEntry(const playlist::QueueEntry& entry) {
    return engine::openMedia(playlist::openLocation(entry, std::time(nullptr)), quietFailures());
}

// A chapter unit does nothing when there are no chapters. A track unit moves through the queue
// only when it holds two or more entries. Otherwise it seeks by the first enabled time unit, doing
// nothing when none is enabled.
void seekByUnit(int sign) {
    const int unit = storage::settings().movement.currentSeek;
    if (unit == engine::kChapterUnit) {
        if (engine::engine().chapters.empty()) return;
        sign < 0 ? engine::previousChapter() : engine::nextChapter();
        return;
    }
    if (engine::isTrackUnit(unit)) {
        if (playlist::queue().count() >= 2) {
            seekByTracks(sign * engine::seekUnit(unit).amount);
            return;
        }
        const int row = engine::firstEnabledTimeUnit(seekAvailability().enabled);
        if (row >= 0) engine::seekBy(sign * engine::seekUnit(row).amount);
        return;
    }
    // Units 0 to 11 use their table amount; any other value, such as -1, moves by 5.
    engine::seekBy(sign * (unit >= 0 && unit < 12 ? engine::seekUnit(unit).amount : 5));
}

}  // namespace

PlayerHooks& hooks() {
    static PlayerHooks instance;
    return instance;
}

void playItem(int index, bool startPlaying) {
    engine::PlaybackEngine& e = engine::engine();
    playlist::Playlist& q = playlist::queue();
    if (e.playItemBusy || !q.validIndex(index)) return;
    e.playItemBusy = true;
    // The resume position is saved while currentIndex still names the entry being left.
    if (engine::backend().loaded() && q.validIndex(q.currentIndex)) hooks().saveResumePosition();

    engine::OpenResult result = engine::OpenResult::kFailed;
    playlist::QueueEntry entry;  // a copy: opening a URL runs the event loop, which may change the queue
    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        // Set before each open, so after a run of failures the current index rests on the last
        // entry tried.
        q.currentIndex = index;
        entry = q.items[index];
        result = openEntry(entry);
        // A cancel ends the whole attempt to play, not only this entry.
        if (result != engine::OpenResult::kFailed) break;
        // There is no wrap-around: in a queue of four, a failure at index 2 tries index 3 and then
        // stops.
        if (q.count() < 2 || index + 1 >= q.count()) break;
        ++index;
    }
    if (result == engine::OpenResult::kOpened) {
        engine::addRecentFile(storage::settings().recentFiles, entry.location);
        if (!startPlaying && engine::backend().loaded()) engine::backend().pause();
        ui::postToMainWindow(ui::kMsgCurrentItemChanged, 0, 0);
        if (storage::settings().speech.trackChange) hooks().announceTrack();
    }
    e.playItemBusy = false;
    // The status bar waits while playItem runs: it catches up with whatever came of it.
    if (result != engine::OpenResult::kOpened) engine::hooks().refreshStatusBar();
}

void playCommand() {
    if (engine::backend().loaded()) {
        engine::playCommand();
        return;
    }
    playlist::Playlist& q = playlist::queue();
    // With nothing loaded and no valid current entry, a non-empty queue starts at entry 0. A valid
    // current entry is opened directly, without playItem's retries, busy flag or recent-file
    // record.
    if (!q.validIndex(q.currentIndex)) {
        if (!q.empty()) playItem(0, true);
    } else {
        openEntry(q.items[q.currentIndex]);
    }
    engine::hooks().refreshWindowTitle();
    engine::hooks().refreshStatusBar();
}

void previousItem() {
    const playlist::Playlist& q = playlist::queue();
    if (q.empty() || engine::engine().playItemBusy) return;
    // Example: at 5.0 seconds in, the entry restarts at 0. At 2.0 seconds on entry 3, entry 2
    // opens. On entry 0, choosePrevious clamps to 0 and entry 0 opens again.
    if (engine::backend().positioned() && engine::currentPosition() > kRestartThresholdSeconds) {
        engine::backend().seek(0);
        engine::hooks().refreshStatusBar();
        return;
    }
    playItem(playlist::choosePrevious(q.count(), q.currentIndex), true);
}

void nextItem(bool startPlaying) {
    const auto& p = storage::settings().playback;
    const playlist::Playlist& q = playlist::queue();
    if (engine::engine().playItemBusy) return;
    // The stored repeat mode is cast to RepeatMode (0 off, 1 one, 2 all). An empty queue gives
    // kNothing, and nothing happens.
    const playlist::NextChoice choice =
        playlist::chooseNext(q.count(), q.currentIndex, static_cast<playlist::RepeatMode>(p.repeatMode), p.shuffle);
    if (choice.action == playlist::NextChoice::Action::kPlay) playItem(choice.index, startPlaying);
    else if (choice.action == playlist::NextChoice::Action::kStop) engine::stopPlayback();
}

void seekByTracks(int n) {
    const playlist::Playlist& q = playlist::queue();
    if (engine::engine().playItemBusy) return;
    // Example: with five entries and current 2, n = -10 gives 0; n = 0 gives -1, so nothing opens.
    const int target = playlist::chooseByTracks(q.count(), q.currentIndex, n);
    if (target >= 0) playItem(target, true);
}

void seekBackward() { seekByUnit(-1); }
void seekForward() { seekByUnit(+1); }

engine::SeekAvailability seekAvailability() {
    const auto& m = storage::settings().movement;
    engine::SeekAvailability a;
    for (int r = 0; r < 12; ++r) a.enabled[r] = m.seekUnit(r);
    a.chapterSeekEnabled = m.chapterSeek;
    a.playlistCount = playlist::queue().count();
    a.hasChapters = !engine::engine().chapters.empty();
    return a;
}

void cycleSeekUnit(int dir) {
    int& current = storage::settings().movement.currentSeek;
    current = engine::cycleSeekUnit(current, dir, seekAvailability());
    engine::speakSeekUnit();
}

bool switchOutputDevice(int number) {
    const playlist::QueueEntry* current = playlist::queue().currentItem();
    return engine::switchOutputDevice(number, current ? current->location : std::string(), quietFailures());
}

void selectOutputDevice(int number) {
    // Numbers below 1 are ignored, and the settings are saved only when the switch succeeded.
    if (number < 1) return;
    if (switchOutputDevice(number)) {
        engine::hooks().saveSettings();
        speech::speak(i18n::tr("Switched to ") + engine::deviceName(number), true);
    } else {
        speech::speak(i18n::tr("Failed to switch audio device"), true);
    }
}

}  // namespace player
