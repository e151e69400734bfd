/*
 * Routes each command id and each window message the main window receives to the module that
 * handles it. dispatchCommand first matches single ids in a switch. Ids it does not know fall
 * through to range checks for families of ids: track info, tag fields, effects, presets, devices
 * and recent files. Each range turns its id into an index by subtracting the range's first id.
 * handleMessage unwraps window messages, acting on a typed payload only when payloadAs yields a
 * pointer. Global hotkeys are turned into commands and reposted as kMsgCommand. The remaining
 * helpers open dialogs or build the hook sets handed to the radio and podcast modules.
 */
#include "shell/dispatcher.h"

#include "dialogkit/boxes.h"
#include "player/effect_walk.h"
#include "engine/audio_engine.h"
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/time_text.h"
#include "engine/transport.h"
#include "history/bookmarks.h"
#include "history/ui/bookmarks_dialog.h"
#include "history/ui/song_history_dialog.h"
#include "net/service_urls.h"
#include "platform/hotkeys/hotkey_set.h"
#include "platform/paths.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "player/queue_player.h"
#include "playlist/playlist.h"
#include "podcasts/download_manager.h"
#include "podcasts/ui/podcasts_dialog.h"
#include "radio/country_list.h"
#include "recording/recorder.h"
#include "scheduler/ui/scheduler_dialog.h"
#include "radio/radio_dialog.h"
#include "shell/busy_wait.h"
#include "shell/command_ids.h"
#include "shell/dialogs.h"
#include "shell/layout_audit.h"
#include "shell/main_window.h"
#include "shell/options_ports.h"
#include "shell/presets_menu.h"
#include "shell/qt_text.h"
#include "shell/queue_commands.h"
#include "shell/track_facts.h"
#include "storage/settings.h"
#include "update/ui/update_commands.h"
#include "video/ui/subtitle_dialog.h"
#include "video/ui/video_window.h"
#include "video/video_commands.h"
#include "youtube/playback.h"
#include "youtube/tool_update.h"
#include "youtube/ui/youtube_commands.h"
#include "youtube/ui/youtube_dialog.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace shell {
namespace {

// Discards the current queue, keeps only this entry and starts playback at index 0.
void playSingle(const playlist::QueueEntry& entry) {
    playlist::queue().replaceItems({entry});
    player::playItem(0, true);
}

void openUrlCommand() {
    const QString url = askOpenUrl(mainWindow());
    // An empty result (Cancel or a blank field) does nothing; otherwise the UTF-8 text becomes the
    // single queue entry's location.
    if (!url.isEmpty()) playSingle(u8(url));
}

void jumpToTimeCommand() {
    // The field starts with the current position as formatDuration renders it; what the user types
    // is parsed by jumpToTimeText.
    const QString text = askJumpToTime(mainWindow(), qs(engine::formatDuration(engine::currentPosition())));
    if (!text.isEmpty()) engine::jumpToTimeText(u8(text));
}

// Readme and Manual live in docs/ beside the executable, or under <prefix>/share/vireon when installed.
void openDocument(const char* file, const char* failure, const char* caption) {
    // A missing file and a failed openUrl both lead to the same warning; caption and failure are
    // English keys translated by qtr.
    const QString path = qs(paths::docsDir()) + "/" + file;
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        dialogkit::showMessage(mainWindow(), QMessageBox::Warning, qtr(caption), qtr(failure));
}

void showPluginReport() {
    dialogkit::showMessage(mainWindow(), QMessageBox::Information, qtr("Loaded Plugins"), qs(engine::pluginReport()));
}

void showDeviceMenu() {
    MainWindow* w = mainWindow();
    const auto devices = engine::listOutputDevices();
    // With no devices, the fact is spoken and no menu is shown.
    if (devices.empty()) {
        speech::speak(i18n::tr("No audio devices found"), true);
        return;
    }
    // When the window was hidden, it is shown for as long as the menu is open and hidden again
    // afterwards.
    const bool hidden = !w->isVisible();
    if (hidden) w->show();
    QMenu menu(w);
    for (const auto& d : devices) {
        QAction* a = menu.addAction(qs(d.name));
        // Each action carries kCmdDeviceFirst plus the device number, which execPopup hands back.
        // Device 3 comes back as kCmdDeviceFirst + 3 and selects device 3.
        a->setData(kCmdDeviceFirst + d.number);
        a->setCheckable(true);
        a->setChecked(d.checked);
    }
    w->activateWindow();
    const int id = w->execPopup(menu, QCursor::pos());
    if (hidden) w->hide();
    // Only offsets 0 to 99 select a device; any other result, including one below kCmdDeviceFirst,
    // is ignored.
    if (id >= kCmdDeviceFirst && id - kCmdDeviceFirst <= 99) player::selectOutputDevice(id - kCmdDeviceFirst);
}

void schedulerCommand() {
    // With no current item, the dialog gets an empty location.
    const playlist::QueueEntry* item = playlist::queue().currentItem();
    scheduler::openSchedulerDialog(mainWindow(), item ? item->location : std::string());
}

void bookmarksCommand() {
    const playlist::QueueEntry* item = playlist::queue().currentItem();
    // Choosing a bookmark jumps to it through the queue, using playItem and seekTo passed in as
    // hooks.
    history::openBookmarksDialog(mainWindow(), item ? item->location : std::string(), [](const db::Bookmark& b) {
        history::jumpToBookmark(b, playlist::queue(), {player::playItem, engine::seekTo});
    });
}

void podcastsCommand() {
    podcasts::PodcastServices services;
    // The dialog reuses the engine's wait hook. Its play callback replaces the queue with the
    // episode entries and sets the chapters before playback starts at index 0.
    services.waitForWork = engine::hooks().waitForWork;
    services.play = [](const playlist::Items& entries, const std::vector<tags::Chapter>& chapters) {
        playlist::queue().replaceItems(entries);
        engine::setChapters(chapters);
        player::playItem(0, true);
    };
    services.showText = [](QWidget* owner, const QString& caption, const QString& text) {
        showTagWindow(owner, caption, text);
    };
    services.directoryUrl = net::serviceUrl(net::Service::kITunes);
    podcasts::openPodcastDialog(mainWindow(), std::move(services));
}

// A fresh hook set is built for each radio command. No lambda captures anything, so all of them
// stay usable after this returns.
radio::RadioHooks radioHooks() {
    radio::RadioHooks h;
    // The station's name is the entry's title: the caption, the announcements and the
    // Playlist Manager show it, while files keep the URL.
    h.play = [](const std::string& url, const std::string& name) {
        // The entry is marked as radio, and its source name is set as well as its title.
        playlist::QueueEntry entry(url, name);
        entry.source.kind = playlist::EntrySource::Kind::kRadio;
        entry.source.name = name;
        playSingle(entry);
    };
    h.currentItem = []() -> std::optional<std::string> {
        const playlist::QueueEntry* item = playlist::queue().currentItem();
        return item ? std::optional<std::string>(item->location) : std::nullopt;
    };
    // Radio waits pass an empty startedText, so nothing is spoken even when they take longer than
    // a second.
    h.waitForWork = [](std::function<void()> work, std::function<void()> cancel) {
        return waitForWork(std::move(work), std::move(cancel), std::string());
    };
    h.cancelWait = [] { cancelWork(); };
    return h;
}

void loadSubtitleCommand() {
    // The command is ignored outside video mode, and an empty path from the chooser loads nothing.
    if (!video::inVideoMode()) return;
    const std::string path = video::chooseSubtitleFile(mainWindow());
    if (!path.empty()) video::loadSubtitle(path);
}

void playRecentFile(int index) {
    const auto& list = storage::settings().recentFiles;
    // The index comes from a command id, so it is checked against the list as it is now; an
    // out-of-range index plays nothing.
    if (index >= 0 && index < int(list.size())) playSingle(list[index]);
}

}  // namespace

// Without a main window, every command is dropped. lParam is read only by kCmdNext, where 0 passes
// true to nextItem.
void dispatchCommand(int id, std::intptr_t lParam) {
    MainWindow* w = mainWindow();
    if (!w) return;
    switch (id) {
    case kCmdExit:
    // Both exit ids close the window instead of ending the program directly, so the window's own
    // close handling applies.
    case kCmdTrayExit: w->close(); return;
    case kCmdOpen: openCommand(); return;
    case kCmdAddFolder: addFolderCommand(); return;
    case kCmdPaste: pasteCommand(); return;
    case kCmdPlaylist: playlistManagerCommand(); return;
    case kCmdOpenUrl: openUrlCommand(); return;
    case kCmdOptions: optionsCommand(); return;
    case kCmdRadio: radio::openRadioDialog(w, radioHooks()); return;
    case kCmdAddFavorite: radio::addCurrentStreamToFavorites(w, radioHooks()); return;
    case kCmdHideToTray: w->hideToTray(); return;
    case kCmdTrayRestore: w->restore(); return;
    case kCmdToggleWindow: w->toggleWindow(); return;
    case kCmdLoadedPlugins: showPluginReport(); return;
    case kCmdYouTube: youtube::openYouTubeDialog(w); return;
    case kCmdTestYouTube: youtube::testYouTubeCommand(w); return;
    case kCmdClearYouTubeCache: youtube::clearYouTubeCacheCommand(w); return;
    case kCmdCheckUpdates: update::checkForUpdatesCommand(); return;
    case kCmdAuditLayout: runLayoutAudit(); return;
    case kCmdReadme:
        openDocument("readme.txt", "Could not open readme.txt. Make sure the docs folder is present alongside Vireon.exe.",
                     "Readme");
        return;
    case kCmdManual:
        // Only the language code "fr" picks the French manual; every other language gets the
        // English one.
        openDocument(i18n::currentLanguage() == "fr" ? "manual_fr.html" : "manual_en.html",
                     "Could not open the manual. Make sure the docs folder is present alongside Vireon.exe.", "Manual");
        return;

    case kCmdPlay: player::playCommand(); return;
    case kCmdPause: engine::pauseCommand(); return;
    case kCmdPlayPause: engine::playPauseCommand(); return;
    case kCmdStop: engine::stopPlayback(); return;
    case kCmdPrevious: player::previousItem(); return;
    case kCmdNext: player::nextItem(lParam == 0); return;
    case kCmdSeekBackward: player::seekBackward(); return;
    case kCmdSeekForward: player::seekForward(); return;
    case kCmdBeginning: engine::seekTo(0); return;
    case kCmdJumpToTime: jumpToTimeCommand(); return;
    case kCmdVolumeUp: engine::volumeUp(); return;
    case kCmdVolumeDown: engine::volumeDown(); return;
    case kCmdMute: engine::toggleMute(); return;
    case kCmdRepeat: engine::cycleRepeat(); return;
    case kCmdShuffle: engine::toggleShuffle(); return;
    case kCmdPrevSeekUnit: player::cycleSeekUnit(-1); return;
    case kCmdNextSeekUnit: player::cycleSeekUnit(+1); return;
    case kCmdSpeakSeekUnit: engine::speakSeekUnit(); return;
    case kCmdSpeakElapsed: engine::speakElapsed(); return;
    case kCmdSpeakRemaining: engine::speakRemaining(); return;
    case kCmdSpeakTotal: engine::speakTotal(); return;
    case kCmdDeviceMenu: showDeviceMenu(); return;
    case kCmdPrevParam: effects::selectEffect(-1); return;
    case kCmdNextParam: effects::selectEffect(+1); return;
    case kCmdParamUp: effects::adjustEffect(+1); return;
    case kCmdParamDown: effects::adjustEffect(-1); return;
    case kCmdParamReset: effects::resetEffect(); return;
    case kCmdParamMin: effects::effectToMinimum(); return;
    case kCmdParamMax: effects::effectToMaximum(); return;
    case kCmdCycleReverb: effects::cycleReverbAlgorithm(); return;
    case kCmdToggle3D: effects::toggleDspEffect(7); return;
    case kCmdToggleConvolution: effects::toggleDspEffect(6); return;
    case kCmdPresetsMenu: showPresetsMenu(); return;
    case kCmdPresetSave: savePresetCommand(); return;
    case kCmdAddBookmark: history::addBookmark(playlist::queue(), engine::currentPosition()); return;
    case kCmdBookmarks: bookmarksCommand(); return;
    case kCmdSongHistory: history::openSongHistory(w); return;
    case kCmdPodcasts: podcastsCommand(); return;
    case kCmdToggleRecording: recording::toggleRecording(); return;
    case kCmdSchedule: schedulerCommand(); return;
    case kCmdFullscreen: video::toggleFullScreen(); return;
    case kCmdCycleSubtitles: video::cycleSubtitles(); return;
    case kCmdLoadSubtitles: loadSubtitleCommand(); return;
    case kCmdSubtitlesOff: video::subtitlesOff(); return;
    case kCmdCycleAudioTrack: video::cycleAudioTrack(); return;
    case kCmdCycleAspect: video::cycleAspect(); return;
    case kCmdScreenshot: video::takeScreenshot(); return;
    default: break;
    }
    // Range families are checked in order. Ids inside the echo range become DSP indices starting
    // at 1, so kCmdToggleEcho + 2 calls toggleDspEffect(3). The stream effect range starts at 0,
    // so Ctrl+1 (kCmdToggleVolumeEffect) calls toggleStreamEffect(0). An id in no range is
    // ignored.
    if (id == kCmdSpeakNowPlaying || (id >= kCmdSpeakFileName && id <= kCmdSpeakDuration)) speakTrackInfo(id);
    else if (id >= kCmdTagTitle && id <= kCmdTagFileName) showTrackInfo(id);
    else if (id >= kCmdToggleVolumeEffect && id <= kCmdToggleRateEffect) effects::toggleStreamEffect(id - kCmdToggleVolumeEffect);
    else if (id >= kCmdToggleEcho && id <= kCmdToggleCenterCancel) effects::toggleDspEffect(1 + id - kCmdToggleEcho);
    else if (id >= kCmdPresetLoadFirst && id <= kCmdPresetLoadLast) loadPresetCommand(id - kCmdPresetLoadFirst);
    else if (id >= kCmdPresetDeleteFirst && id <= kCmdPresetDeleteLast) deletePresetCommand(id - kCmdPresetDeleteFirst);
    else if (id >= kCmdDeviceFirst && id <= kCmdDeviceLast) player::selectOutputDevice(id - kCmdDeviceFirst);
    else if (id >= kCmdRecentFirst && id <= kCmdRecentLast) playRecentFile(id - kCmdRecentFirst);
}

void handleMessage(const ui::WindowMessage& m) {
    switch (m.id) {
    // wParam carries the command id and lParam its extra argument.
    case ui::kMsgCommand: dispatchCommand(int(m.wParam), m.lParam); break;
    case ui::kMsgSpeechPending: speech::drainSpeech(); break;
    case ui::kMsgStreamMeta: engine::onStreamMetadata(); break;
    case ui::kMsgCurrentItemChanged: currentItemChanged(); break;
    case ui::kMsgDownloadDoneReload: engine::onDownloadDone(); break;
    case ui::kMsgStreamEnded: engine::onStreamEnded(); break;
    case ui::kMsgUpdateCheckResult:
        if (const auto* result = m.payloadAs<update::UpdateCheckResult>()) update::handleUpdateCheckResult(mainWindow(), *result);
        break;
    case ui::kMsgUpdateDownloaded:
        if (const auto* report = m.payloadAs<update::DownloadReport>()) update::onDownloadFinished(*report);
        break;
    case ui::kMsgRecordingFailed: recording::onWriteFailed(m.wParam); break;
    case ui::kMsgToolUpdated:
        if (const auto* tag = m.payloadAs<std::string>()) youtube::onToolUpdated(*tag);
        break;
    case ui::kMsgYoutubeReady:
        if (const auto* id = m.payloadAs<std::string>()) youtube::switchToCachedAudio(*id);
        break;
    case ui::kMsgYouTubePageLoaded:
        if (const auto* load = m.payloadAs<youtube::PageLoad>()) youtube::onPageLoaded(*load);
        break;
    case ui::kMsgPodcastDownloadDone: podcasts::onDownloadFinished(int(m.wParam), m.lParam != 0); break;
    case hotkeys::kMsgHotkey:
        // A hotkey id that maps to 0 is dropped. Others are reposted with lParam 0 instead of
        // being dispatched here, so the command runs on a later pass and kCmdNext sees 0.
        if (const int command = hotkeys::commandForHotkey(hotkeys::hotkeySet(), int(m.wParam)))
            ui::postToMainWindow(ui::kMsgCommand, command, 0);
        break;
    case ui::kMsgCountryListReady:
        // The pointer here is non-const, so the country names are moved out of the payload rather
        // than copied.
        if (auto* names = m.payloadAs<std::vector<std::string>>()) radio::countryListArrived(std::move(*names));
        break;
    default: break;
    }
}

}  // namespace shell
