#include "shell/lifecycle.h"

#include "dialogkit/boxes.h"
#include "dialogkit/focus_return.h"
#include "dialogkit/qt_translation.h"
#include "effects/convolution.h"
#include "engine/audio_engine.h"
#include "engine/media_open.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/build_info.h"
#include "platform/desktop/global_keys.h"
#include "platform/file_types.h"
#include "platform/hotkeys/hotkey_set.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"
#include "platform/paths.h"
#include "platform/speech_queue.h"
#include "platform/startup_pages.h"
#include "platform/ui_bridge.h"
#include "player/effect_walk.h"
#include "player/queue_player.h"
#include "playlist/folder_scan.h"
#include "playlist/media_types.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"
#include "podcasts/download_manager.h"
#include "recording/recorder.h"
#include "shell/app_wiring.h"
#include "shell/busy_wait.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/media_player_state.h"
#include "shell/posted_message.h"
#include "shell/qt_text.h"
#include "shell/shutdown_signals.h"
#include "shell/single_instance.h"
#include "shell/status_refresh.h"
#include "storage/ini_file.h"
#include "storage/settings.h"
#include "update/ui/update_commands.h"
#include "video/mpv_player.h"
#include "video/ui/video_window.h"
#include "video/video_open.h"
#include "youtube/cache.h"
#include "youtube/tool_path.h"
#include "youtube/tool_update.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace shell {
namespace {

constexpr std::uint32_t kBatchWindowMs = 300;

struct ShellState {
    std::uint32_t startTick = 0;
    playlist::Items pendingOpen;
    std::vector<std::string> missingArguments;  // named on the command line, not found
    // The position of a restored item that has not opened (yet): an exit before it plays keeps
    // it instead of writing 0 over the user's place in an audiobook.
    int restoreIndex = -1;
    double restorePosition = 0.0;
    bool exitRequested = false;   // a signal asked the program to close
    bool mainLoopRunning = false; // the event loop of runApplication runs
    bool exitDone = false;        // the destruction sequence has run
    bool databaseExisted = false; // the database file existed when the program started
    int startIndex = -1;          // the queue's first item, when it starts once the window exists
} state;

std::uint32_t tickNow() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// A command-line path as the queue keeps it: a relative one is made absolute against this
// launch's working directory, so that it names the same file from anywhere else (the recent
// files, the saved queue, a running instance it is handed to).
std::string absoluteArgument(const std::string& arg) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(arg, ec);
    return ec ? arg : p.lexically_normal().string();
}

// A playlist file contributes its entries, anything else itself.
void appendExpanded(const std::string& path, playlist::Items& out) {
    if (playlist::isPlaylistFile(path)) {
        const playlist::Items entries = playlist::loadPlaylistFile(path);
        out.insert(out.end(), entries.begin(), entries.end());
    } else {
        out.push_back(path);
    }
}

// The start index of a queue opened from outside: with LoadFolder and a single entry, the
// queue becomes that entry's folder.
int prepareQueueStart(playlist::Items items) {
    playlist::Playlist& q = playlist::queue();
    int start = 0;
    if (storage::settings().playback.loadFolder && items.size() == 1) {
        playlist::Items folder;
        start = playlist::loadFolderOfFile(items.front().location, folder);
        items = std::move(folder);
    }
    q.replaceItems(std::move(items));
    return start;
}

bool readAllowMultipleInstances() {
    const storage::IniFile ini = storage::IniFile::load(storage::locateSettingsFile());
    return storage::readFlag(ini, storage::keys::playback::kAllowMultipleInstances);
}

// The popup over the picture; the chosen item runs as its command.
void showVideoPopup(MainWindow& window, const QPoint& at) {
    QMenu menu(&window);
    for (const MenuItem& item : videoPopupLayout()) {
        if (item.id == 0) menu.addSeparator();
        else menu.addAction(qtr(item.text))->setData(item.id);
    }
    const int id = window.execPopup(menu, at);
    if (id != 0) dispatchCommand(id, 0);
}

// The item the queue starts with plays before the window is made when it is a local file
// that the audio engine plays: the window (menus, fonts, the status bar) takes longer to make
// than the sound to start, and nothing of it is seen before it is shown at the end. What
// playing posts to the window meanwhile waits for it. A video needs its picture's window, and
// an address may wait for a connection: those start once the window exists, as before.
bool playsBeforeWindow(const playlist::Items& items, int start) {
    if (start < 0 || start >= static_cast<int>(items.size())) return false;
    const std::string& location = items[static_cast<std::size_t>(start)].location;
    return pathExists(location) && !engine::hooks().playsVideo(location);
}

// The creation sequence up to the window itself: the engines, the database, the speech and
// the first item when it can start now. False when the audio engine does not start.
bool startBeforeWindow() {
    holdMessagesForReceiver();
    installUiHooks();
    video::installEngineHooks();
    if (!engine::initAudioEngine()) return false;
    // A database that does not exist yet holds no remembered position, so the first item
    // cannot depend on it: creating it (which waits for the disk) comes once the event loop
    // runs, after the sound has started and after the announcements queued by then. One that
    // exists is opened first, for the item's remembered position.
    state.databaseExisted = pathExists(paths::databaseFile());
    const bool databaseOpen = !state.databaseExisted || openDatabase();
    storage::loadEffectSettings();
    effects::applyEffectSettings();
    effects::loadConvolutionSetting();
    speech::startSpeech();
    for (const std::string& name : state.missingArguments) speech::speak(i18n::tr("File not found: ") + name);
    state.missingArguments.clear();
    QCoreApplication* app = QCoreApplication::instance();
    if (!databaseOpen) QTimer::singleShot(0, app, reportDatabaseUnavailable);
    if (!storage::unusableSettingsReason().empty()) QTimer::singleShot(0, app, reportSettingsUnusable);
    state.startTick = tickNow();
    playlist::Playlist& q = playlist::queue();
    if (!q.empty()) {
        state.startIndex = prepareQueueStart(q.items);
        if (playsBeforeWindow(q.items, state.startIndex)) {
            player::playItem(state.startIndex, true);
            state.startIndex = -1;
        }
    }
    return true;
}

// The rest of the creation sequence, once the window exists.
void finishWindow(MainWindow& window) {
    video::installVideoWindow(window, *window.videoHost(),
                              {[&window](const QPoint& at) { showVideoPopup(window, at); },
                               [&window] { window.startTimer(kTimerHideCursor, 3000); }});
    hotkeys::setMediaPlayerSource(mediaPlayerState);
    hotkeys::registerHotkeys();
    window.setShuffleChecked(storage::settings().playback.shuffle);
    window.translateMenus();
    window.startTimer(kTimerStatus, 250);
    window.startTimer(kTimerScheduler, 60000);
    if (state.startIndex >= 0) player::playItem(state.startIndex, true);
    state.startIndex = -1;
    if (!state.databaseExisted)
        QTimer::singleShot(0, &window, [] {
            if (!openDatabase()) reportDatabaseUnavailable();
        });
    refreshWindowTitle();
    refreshStatusBar();
}

void restorePlaybackState() {
    const auto saved = storage::restorePlaybackState();
    if (!saved) return;
    playlist::Playlist& q = playlist::queue();
    q.replaceItems({saved->items.begin(), saved->items.end()});
    q.currentIndex = saved->currentIndex;
    state.restoreIndex = q.currentIndex;
    state.restorePosition = saved->position;
    const bool opened =
        engine::openMedia(q.items[q.currentIndex].location, q.count() >= 2) == engine::OpenResult::kOpened;
    if (opened) state.restoreIndex = -1;
    if (!opened || engine::engine().isLive) return;
    if (saved->position > 0) engine::seekTo(saved->position);
}

// The destruction sequence; `withDisplay` is false when the display is gone (nothing is asked
// of it). Runs once, whichever way the program ends.
void runExitSequence(bool withDisplay) {
    if (state.exitDone) return;
    state.exitDone = true;
    state.pendingOpen.clear();
    MainWindow* w = mainWindow();
    if (w) {
        for (int id : {kTimerStatus, kTimerScheduler, kTimerSchedulerEnd}) w->stopTimer(id);
        if (withDisplay) w->removeTrayIcon();
    }
    // Unfinished episode downloads are cancelled and nothing queued starts; their threads end
    // (removing their partial files) with the other owned threads below.
    podcasts::cancelAllDownloads();
    if (withDisplay) hotkeys::unregisterHotkeys();
    const playlist::Playlist& q = playlist::queue();
    double position = engine::currentPosition();
    if (engine::backend().loaded() && q.validIndex(q.currentIndex)) player::hooks().saveResumePosition();
    else if (state.restoreIndex >= 0 && state.restoreIndex == q.currentIndex) position = state.restorePosition;
    youtube::cleanLeftovers();
    recording::stopRecording();
    storage::savePlaybackState(playlist::locations(q.items), q.currentIndex, position);
    if (!storage::saveSettings()) logger::log("APP", "The settings were not saved at exit");
    closeDatabase();
    video::shutdownVideo(video::releasePicture);
    logger::stop();
    // The program's threads stop here, in this order: the audio layer's (update, URL readers,
    // encoder writers, output, syncs), the speech connection's, then the owned helpers (waits'
    // and subsystems' workers, episode downloads, keyring calls, a speech connection still
    // held by its server).
    engine::shutdownAudioEngine();
    speech::shutdownSpeech();
    threads::stopAll();
}

void closeOnceUnwound() {
    const bool unwound = unwindNestedLoops();
    // During start-up runApplication closes the window once startMainWindow has returned.
    if (!state.mainLoopRunning) return;
    MainWindow* w = mainWindow();
    if (!unwound || !w) {
        QTimer::singleShot(10, QCoreApplication::instance(), closeOnceUnwound);
        return;
    }
    w->close();
}

// exit() called by a library (Qt's X11 connection, lost with its display, ends the process
// this way): the session is saved as File > Exit saves it. Statics this reads were all made
// during start-up, before the hook was registered, so they are still alive here.
void exitSequenceAtExit() {
    if (state.exitDone) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        logger::log("APP", "exit() called off the UI thread: the session is not saved");
        return;
    }
    logger::log("APP", "The program is ending without its window (display lost?): saving the session");
    runExitSequence(false);
    threads::endProcessIfThreadsLeft(EXIT_FAILURE);
}

}  // namespace

playlist::Items expandArguments(const std::vector<std::string>& args, std::vector<std::string>* missing) {
    playlist::Items out;
    for (const std::string& a : args) {
        if (pathExists(a)) appendExpanded(absoluteArgument(a), out);
        else if (missing) missing->push_back(a);
    }
    return out;
}

void restoreMainWindow() {
    if (MainWindow* w = mainWindow()) w->restore();
}

void onHandoff(int kind, const std::string& path) {
    if (kind == kActivate) {
        restoreMainWindow();
        return;
    }
    if (!pathExists(path)) return;
    MainWindow* w = mainWindow();
    const bool noDelay = storage::settings().advanced.disableBatchDelay;
    playlist::Playlist& q = playlist::queue();
    if (!noDelay && tickNow() - state.startTick < kBatchWindowMs && !q.empty()) {
        playlist::Items items;
        appendExpanded(path, items);
        q.appendItems(items);
        return;
    }
    appendExpanded(path, state.pendingOpen);
    if (w) w->startTimer(kTimerBatchOpen, noDelay ? 0 : int(kBatchWindowMs));
}

void flushPendingOpen() {
    MainWindow* w = mainWindow();
    if (w) w->stopTimer(kTimerBatchOpen);
    if (state.pendingOpen.empty()) return;
    // An open under way (a stream connecting, a failure box up) runs the event loop, so the
    // timer can fire inside it: the batch waits for that open to finish instead of replacing
    // the queue under it.
    const engine::PlaybackEngine& e = engine::engine();
    if (e.playItemBusy || e.opening) {
        if (w) w->startTimer(kTimerBatchOpen, int(kBatchWindowMs));
        return;
    }
    const int start = prepareQueueStart(std::move(state.pendingOpen));
    state.pendingOpen.clear();
    player::playItem(start, true);
    if (w && storage::settings().playback.bringToFront) {
        if (!w->isVisible()) restoreMainWindow();
        else w->restore();
    }
}

bool unwindNestedLoops() {
    if (waitingForWork()) cancelWork();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
    return !waitingForWork() && !QApplication::activeModalWidget() && QThread::currentThread()->loopLevel() <= 1;
}

void onMainWindowDestroy() { runExitSequence(true); }

void requestExit() {
    if (state.exitDone) return;
    logger::log("APP", "Closing on a signal");
    state.exitRequested = true;
    closeOnceUnwound();
}

bool exitRequested() { return state.exitRequested; }

std::unique_ptr<MainWindow> startMainWindow(const std::vector<std::string>& args) {
    state = ShellState {};
    threads::reopen();
    storage::loadSettings();
    youtube::resolveToolPath();
    auto& language = storage::settings().general.language;
    if (language.empty()) language = i18n::defaultLanguage();
    i18n::setLanguage(language);
    dialogkit::applyQtTranslation();
    dialogkit::installFocusReturn();
    if (storage::settings().playback.registerFileTypes) filetypes::applyFileTypeSetting(true);
    hotkeys::loadHotkeys();

    state.missingArguments.clear();
    playlist::queue().appendItems(expandArguments(args, &state.missingArguments));

    if (!startBeforeWindow()) {
        state.exitDone = true;
        setMessageReceiver(nullptr);
        dialogkit::showMessage(nullptr, QMessageBox::Critical, "Vireon", qtr("Failed to create window."));
        return nullptr;
    }
    auto window = std::make_unique<MainWindow>();
    finishWindow(*window);
    window->show();
    if (storage::settings().playback.checkForUpdates) update::startAutomaticUpdateCheck();
    youtube::startToolUpdate();
    if (playlist::queue().empty()) restorePlaybackState();
    storage::IniFile::forgetLastLoad();
    return window;
}

int runApplication(int argc, char** argv) {
    installShutdownSignals();
    logger::start();
    QApplication app(argc, argv);
    watchShutdownSignals(requestExit);
    // Numbers in files, settings and typed times always use a '.' whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Vireon");
    QApplication::setApplicationVersion(build::version());
    // Desktops match the windows to the installed vireon.desktop by this name (Wayland's app id).
    QApplication::setDesktopFileName("vireon");
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<std::string> existing;
    for (const std::string& a : args)
        if (pathExists(a)) existing.push_back(absoluteArgument(a));

    SingleInstance instance;
    const bool first = instance.acquire();
    const bool handOff = !readAllowMultipleInstances() || !existing.empty();
    if (!first && handOff && instance.handOff(existing)) return 0;
    // Listening starts now so that launches made while the window is being created wait for it
    // instead of starting instances of their own; their paths are read once the event loop runs,
    // when the window exists.
    if (first) instance.listen();

    std::unique_ptr<MainWindow> window = startMainWindow(args);
    if (!window) {
        logger::stop();
        return 1;
    }
    std::atexit(exitSequenceAtExit);
    if (state.exitRequested) {
        // A signal came during start-up; what it interrupted has returned.
        window->close();
        return 0;
    }
    // What only starting needed (the loader's tables, start-up code) leaves the resident set,
    // off the UI thread: the window answers meanwhile.
    threads::start(threads::Kind::kWorker, [] { memory::releaseStartupPages(); });
    state.mainLoopRunning = true;
    const int code = app.exec();
    state.mainLoopRunning = false;
    return code;
}

}  // namespace shell
