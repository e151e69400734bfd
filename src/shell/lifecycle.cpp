#include "shell/lifecycle.h"

#include "dialogkit/boxes.h"
#include "dialogkit/focus_return.h"
#include "dialogkit/qt_translation.h"
#include "effects/convolution.h"
#include "effects/effect_walk.h"
#include "engine/audio_engine.h"
#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/build_info.h"
#include "platform/localization.h"
#include "platform/logger.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "playlist/folder_scan.h"
#include "playlist/media_types.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"
#include "shell/app_wiring.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/shutdown_signals.h"
#include "shell/single_instance.h"
#include "shell/status_refresh.h"
#include "storage/ini_file.h"
#include "storage/settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <filesystem>

namespace shell {
namespace {

constexpr std::uint32_t kBatchWindowMs = 300;

struct ShellState {
    std::uint32_t startTick = 0;
    playlist::Items pendingOpen;
    std::vector<std::string> missingArguments;  // named on the command line, not found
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
        start = playlist::loadFolderOfFile(items.front(), folder);
        items = std::move(folder);
    }
    q.replaceItems(std::move(items));
    return start;
}

bool readAllowMultipleInstances() {
    const storage::IniFile ini = storage::IniFile::load(storage::locateSettingsFile());
    return ini.getInt("Playback", "AllowMultipleInstances", 0) != 0;
}

// The creation sequence; false refuses the window.
bool onMainWindowCreate(MainWindow& window) {
    installUiHooks();
    installEffectHooks();
    if (!engine::initAudioEngine()) return false;
    const bool databaseOpen = openDatabase();
    storage::loadEffectSettings();
    effects::applyEffectSettings();
    effects::loadConvolutionSetting();
    speech::startSpeech();
    for (const std::string& name : state.missingArguments) speech::speak(i18n::tr("File not found: ") + name);
    state.missingArguments.clear();
    if (!databaseOpen) QTimer::singleShot(0, &window, reportDatabaseUnavailable);
    window.setShuffleChecked(storage::settings().playback.shuffle);
    window.translateMenus();
    window.startTimer(kTimerStatus, 250);
    window.startTimer(kTimerScheduler, 60000);
    state.startTick = tickNow();
    playlist::Playlist& q = playlist::queue();
    if (!q.empty()) {
        const int start = prepareQueueStart(q.items);
        engine::playItem(start, true);
    }
    refreshStatusBar();
    return true;
}

void restorePlaybackState() {
    const auto saved = storage::restorePlaybackState();
    if (!saved) return;
    playlist::Playlist& q = playlist::queue();
    q.replaceItems(saved->items);
    q.currentIndex = saved->currentIndex;
    if (engine::openMedia(q.items[q.currentIndex]) != engine::OpenResult::kOpened || engine::engine().isLive) return;
    if (saved->position > 0) engine::seekTo(saved->position);
}

}  // namespace

std::vector<std::string> expandArguments(const std::vector<std::string>& args, std::vector<std::string>* missing) {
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
    engine::playItem(start, true);
    if (w && storage::settings().playback.bringToFront) {
        if (!w->isVisible()) restoreMainWindow();
        else w->restore();
    }
}

void onMainWindowDestroy() {
    state.pendingOpen.clear();
    MainWindow* w = mainWindow();
    if (w) {
        for (int id : {kTimerStatus, kTimerScheduler, kTimerSchedulerEnd}) w->stopTimer(id);
        w->removeTrayIcon();
    }
    engine::PlaybackEngine& e = engine::engine();
    const playlist::Playlist& q = playlist::queue();
    if (e.outputStream != 0 && q.validIndex(q.currentIndex)) engine::callHook(engine::hooks().saveResumePosition);
    storage::savePlaybackState(q.items, q.currentIndex, engine::currentPosition());
    storage::saveSettings();
    closeDatabase();
    logger::stop();
    engine::shutdownAudioEngine();
    speech::shutdownSpeech();
}

std::unique_ptr<MainWindow> startMainWindow(const std::vector<std::string>& args) {
    storage::loadSettings();
    auto& language = storage::settings().general.language;
    if (language.empty()) language = i18n::defaultLanguage();
    i18n::setLanguage(language);
    dialogkit::applyQtTranslation();
    dialogkit::installFocusReturn();

    state.missingArguments.clear();
    playlist::queue().appendItems(expandArguments(args, &state.missingArguments));

    auto window = std::make_unique<MainWindow>();
    if (!onMainWindowCreate(*window)) {
        dialogkit::showMessage(nullptr, QMessageBox::Critical, "Vireon", qtr("Failed to create window."));
        return nullptr;
    }
    window->show();
    if (playlist::queue().empty()) restorePlaybackState();
    return window;
}

int runApplication(int argc, char** argv) {
    logger::start();
    QApplication app(argc, argv);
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
    installShutdownSignals(*window);
    return app.exec();
}

}  // namespace shell
