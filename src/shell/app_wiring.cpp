/*
 * Connects the engine, player, scheduler and UI bridge to the main window and its Qt message boxes
 * by filling their hook tables. It also holds the start-up and shutdown helpers for the database
 * and settings. The window hooks look up mainWindow() on each call and do nothing when there is
 * none. Message boxes and waits are refused once exit is requested.
 */
#include "shell/app_wiring.h"

#include "dialogkit/boxes.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "history/resume_positions.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "scheduler/schedule_run.h"
#include "shell/busy_wait.h"
#include "shell/lifecycle.h"
#include "shell/main_window.h"
#include "shell/posted_message.h"
#include "shell/qt_text.h"
#include "shell/status_refresh.h"
#include "shell/track_facts.h"
#include "storage/database.h"
#include "storage/settings.h"
#include "tempo/tempo_processor.h"

#include <QMessageBox>

namespace shell {
namespace {

// ui::Icon::kError, and any value outside the enum, falls to Critical.
QMessageBox::Icon qtIcon(ui::Icon icon) {
    switch (icon) {
    case ui::Icon::kInformation: return QMessageBox::Information;
    case ui::Icon::kWarning: return QMessageBox::Warning;
    case ui::Icon::kQuestion: return QMessageBox::Question;
    case ui::Icon::kError: break;
    }
    return QMessageBox::Critical;
}

void showMessageBox(const std::string& text, ui::Icon icon, const std::string& caption) {
    // Closing on a signal: nothing may hold the program open any more.
    if (exitRequested()) {
        // The text is logged instead, so it is not lost.
        logger::log("APP", "Not shown while closing: " + text);
        return;
    }
    dialogkit::showMessage(mainWindow(), qtIcon(icon), qs(caption), qs(text));
}

// A stream counts as open when the video backend has it loaded, or, in other modes, when there is
// an output stream and the tempo processor holds one.
history::StreamState currentStreamState() {
    history::StreamState st;
    const engine::PlaybackEngine& e = engine::engine();
    st.open = e.mode == engine::kModeVideo ? engine::backend().loaded()
                                            : e.outputStream != 0 && tempo::currentTempoProcessor()->hasStream();
    st.live = e.isLive;
    st.length = engine::currentLength();
    st.position = engine::currentPosition();
    return st;
}

void saveCurrentResumePosition() {
    // Nothing is saved when the queue has no current item.
    if (const playlist::QueueEntry* item = playlist::queue().currentItem())
        history::SaveResumePosition(item->location, currentStreamState(), storage::settings().playback.rememberPosMinutes);
}

}  // namespace

void installUiHooks() {
    ui::installHooks({postMessage, showMessageBox});
    engine::EngineHooks& h = engine::hooks();
    h.refreshStatusBar = refreshStatusBar;
    h.refreshWindowTitle = refreshWindowTitle;
    h.saveSettings = saveSettingsOrSay;
    // Hooks that reach the window do nothing when there is no main window.
    h.setShuffleCheck = [](bool on) {
        if (MainWindow* w = mainWindow()) w->setShuffleChecked(on);
    };
    // The resume position is read with the same stream state and minutes setting used when saving
    // it.
    h.getResumePosition = [](const std::string& path) {
        return history::GetResumePosition(path, currentStreamState(), storage::settings().playback.rememberPosMinutes);
    };
    // Once exit is requested the short-circuit never reaches waitForWork, so neither `work` nor
    // `abandoned` runs.
    h.waitForWork = [](std::function<void()> work, std::function<void()> abandoned, const std::string& what) {
        // Closing on a signal: nothing new is waited for (the work is not started).
        return !exitRequested() && waitForWork(std::move(work), std::move(abandoned), what);
    };
    // The scheduler's end timer maps to the main window's scheduler-end timer; start and stop do
    // nothing without a window.
    scheduler::installEndTimer({[](int ms) {
                                    if (MainWindow* w = mainWindow()) w->startTimer(kTimerSchedulerEnd, ms);
                                },
                                [] {
                                    if (MainWindow* w = mainWindow()) w->stopTimer(kTimerSchedulerEnd);
                                }});
    player::PlayerHooks& p = player::hooks();
    p.saveResumePosition = saveCurrentResumePosition;
    p.announceTrack = announceTrack;
    setTitleReader([] {
        const TitleText t = currentTitle();
        return TitleReading {t.text, t.missing};
    });
}

bool openDatabase() {
    if (db::OpenDatabase()) return true;
    const db::OpenResult r = db::LastOpenResult();
    // The log line is the path, the status description and, only when non-empty, the detail in
    // parentheses.
    logger::log("DB", r.path + ": " + db::describe(r.status) + (r.detail.empty() ? "" : " (" + r.detail + ")"));
    return false;
}

void reportDatabaseUnavailable() {
    const std::string text =
        i18n::tr("Bookmarks, remembered positions and song history are not available: the database could not be opened.");
    speech::speak(text, true);
    ui::messageBox(text, ui::Icon::kWarning);
}
void closeDatabase() { db::CloseDatabase(); }

void reportSettingsUnusable() {
    const std::string text = i18n::tr(
        "Your settings could not be read. The default settings are used, and the settings file is left as it is until the next start.");
    speech::speak(text, true);
    ui::messageBox(text, ui::Icon::kWarning);
}

bool saveSettingsOrSay() {
    // told lasts for the whole process, so repeated save failures are announced only once.
    static bool told = false;
    if (storage::saveSettings()) return true;
    // A file refused since start has been reported then; anything else is said once.
    if (!told && storage::unusableSettingsReason().empty()) {
        told = true;
        speech::speak(i18n::tr("The settings could not be saved."), false);
    }
    return false;
}

}  // namespace shell
