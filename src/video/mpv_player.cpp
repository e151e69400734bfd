/*
 * Runs one libmpv instance behind free functions. startPlayer creates and configures a handle,
 * observes five properties and starts a worker thread running eventLoop, which copies those
 * properties into atomics of a Shared block and settles pending opens; every other call goes
 * straight to libmpv through the handle kept in the static Player. loadMedia marks an open
 * pending, sends loadfile and waits on Shared's condition variable until the event thread reports
 * the file loaded or failed, or a deadline passes. reportEnd fires the end handler at most once
 * per open, from an END_FILE event or from eof-reached turning true. Shared is held through
 * shared_ptr, so the event thread keeps its block even after the Player lets go.
 */
#include "video/mpv_player.h"

#include "engine/playback_engine.h"
#include "platform/logger.h"
#include "platform/owned_threads.h"
#include "platform/paths.h"
#include "storage/settings.h"
#include "video/mpv_library.h"
#include "youtube/tool_path.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace video {
namespace {

using Clock = std::chrono::steady_clock;

// How long shutdownVideo waits for the event thread to set threadEnded.
constexpr auto kEventThreadWait = std::chrono::milliseconds(3000);
// How long an open may take: a local file answers at once, an address has to be resolved.
constexpr auto kFileLoadWait = std::chrono::seconds(15);
// Used for any location containing "://".
constexpr auto kUrlLoadWait = std::chrono::seconds(60);

// kPending is set by loadMedia; kLoaded or kFailed by the event thread or a cancel; loadMedia
// reads the outcome and puts it back to kNone.
enum class LoadOutcome { kNone, kPending, kLoaded, kFailed };

// What the event thread and the UI thread share; the event thread holds its own reference.
struct Shared {
    // eventLoop's loop condition; cleared by shutdownVideo, by the thread's stop callback, or on
    // MPV_EVENT_SHUTDOWN.
    std::atomic<bool> running {false};
    std::atomic<double> timePos {0.0};
    std::atomic<double> duration {0.0};
    std::atomic<bool> paused {true};
    std::atomic<bool> idleActive {true};
    std::atomic<bool> eofReached {false};
    // Cleared by loadMedia and set by the first reportEnd after it, so an END_FILE of reason EOF
    // and eof-reached turning true together fire onEnd once.
    std::atomic<bool> endReported {false};

    // Guards load, threadEnded and onEnd; `changed` is notified whenever load or threadEnded
    // changes.
    std::mutex lock;
    std::condition_variable changed;
    LoadOutcome load = LoadOutcome::kNone;
    bool threadEnded = false;
    std::function<void()> onEnd;

    // Only a pending open is settled: once kLoaded is stored, a later cancel cannot turn it into
    // kFailed, and the reverse holds too.
    void settleLoad(LoadOutcome outcome) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (load != LoadOutcome::kPending) return;
            load = outcome;
        }
        changed.notify_all();
    }

    // The handler is copied under the lock and called outside it, so it may call setEndHandler
    // without deadlocking, and one cleared by shutdownVideo is either copied before that or not at
    // all.
    void reportEnd() {
        if (endReported.exchange(true)) return;
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> g(lock);
            handler = onEnd;
        }
        if (handler) handler();
    }
};

// A null handle means there is no player, and the video functions check it. Until startPlayer
// replaces it, `shared` is a placeholder that only carries onEnd. frameNoted true means no open is
// waiting for its first-frame log line.
struct Player {
    mpv_handle* handle = nullptr;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    bool drawsPicture = false;
    Clock::time_point loadStarted;
    bool frameNoted = true;
};

Player& player() {
    static Player instance;
    return instance;
}

void onPropertyChange(Shared& s, const mpv_event_property& p) {
    // Only the five observed names are handled; any other name is ignored.
    if (p.format == MPV_FORMAT_NONE || !p.data) {
        // A property that no longer has a value (no file loaded).
        if (std::strcmp(p.name, "time-pos") == 0) s.timePos = 0.0;
        else if (std::strcmp(p.name, "duration") == 0) s.duration = 0.0;
        return;
    }
    if (p.format == MPV_FORMAT_DOUBLE) {
        const double v = *static_cast<const double*>(p.data);
        if (std::strcmp(p.name, "time-pos") == 0) s.timePos = v;
        else if (std::strcmp(p.name, "duration") == 0) s.duration = v;
    } else if (p.format == MPV_FORMAT_FLAG) {
        // libmpv delivers MPV_FORMAT_FLAG data as an int.
        const bool v = *static_cast<const int*>(p.data) != 0;
        if (std::strcmp(p.name, "pause") == 0) {
            s.paused = v;
        } else if (std::strcmp(p.name, "idle-active") == 0) {
            s.idleActive = v;
        } else if (std::strcmp(p.name, "eof-reached") == 0) {
            // exchange catches only the false-to-true edge, so repeated true reports do not fire
            // the end again.
            const bool was = s.eofReached.exchange(v);
            if (v && !was) s.reportEnd();
        }
    }
}

// The 0.1 s timeout of waitEvent makes the loop recheck `running` about ten times a second, so
// shutdownVideo's flag is seen promptly even when no events arrive.
void eventLoop(mpv_handle* h, std::shared_ptr<Shared> s) {
    const MpvApi& m = mpv();
    while (s->running) {
        const mpv_event* ev = m.waitEvent(h, 0.1);
        switch (ev->event_id) {
        case MPV_EVENT_SHUTDOWN: s->running = false; break;
        case MPV_EVENT_FILE_LOADED: s->settleLoad(LoadOutcome::kLoaded); break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(ev->data);
            if (!end) break;
            // An error while an open is pending means the open failed: it is settled as kFailed,
            // and the break leaves the switch without reporting an end.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                std::lock_guard<std::mutex> g(s->lock);
                if (s->load == LoadOutcome::kPending) {
                    s->load = LoadOutcome::kFailed;
                    s->changed.notify_all();
                    break;
                }
            }
            // An item that stops playing on its own (its end, or an error while it played)
            // moves on to the next one.
            if (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR) s->reportEnd();
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            if (ev->data) onPropertyChange(*s, *static_cast<const mpv_event_property*>(ev->data));
            break;
        default: break;
        }
    }
    {
        // threadEnded is what shutdownVideo waits for before it destroys the handle.
        std::lock_guard<std::mutex> g(s->lock);
        s->threadEnded = true;
        // A wait for an open ends with the thread.
        if (s->load == LoadOutcome::kPending) s->load = LoadOutcome::kFailed;
    }
    s->changed.notify_all();
}

// Exact, case-sensitive comparison; an unset variable matches nothing.
bool envIs(const char* name, std::initializer_list<const char*> values) {
    const char* v = std::getenv(name);
    if (!v) return false;
    for (const char* x : values)
        if (std::strcmp(v, x) == 0) return true;
    return false;
}

// A refused option is only logged, and libmpv keeps its default for it.
void setOption(mpv_handle* h, const char* name, const std::string& value) {
    const int rc = mpv().setOptionString(h, name, value.c_str());
    if (rc < 0) logger::logFormat("MPV", "option %s=%s refused: %s", name, value.c_str(), mpv().errorString(rc));
}

// libmpv's address resolver runs our yt-dlp, and runs it first: the only addresses given to
// the player are YouTube pages, which are never media themselves (opening one directly would
// only cost a connection to the web site before the resolver is asked). A map node keeps a
// path with ',' or '=' whole, which the "key=value,key=value" text form would split.
void setScriptOptions(mpv_handle* h, const std::string& toolPath) {
    // keys and values own the text that the mpv_node entries point into, so they must stay alive
    // until the setOption call below; `list` and `map` are only borrowed for that call.
    std::vector<std::string> keys {"ytdl_hook-try_ytdl_first"};
    std::vector<std::string> values {"yes"};
    if (!toolPath.empty()) {
        keys.push_back("ytdl_hook-ytdl_path");
        values.push_back(toolPath);
    }
    std::vector<mpv_node> entries(keys.size());
    std::vector<char*> keyTexts(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entries[i].format = MPV_FORMAT_STRING;
        entries[i].u.string = values[i].data();
        keyTexts[i] = keys[i].data();
    }
    mpv_node_list list {};
    list.num = static_cast<int>(entries.size());
    list.values = entries.data();
    list.keys = keyTexts.data();
    mpv_node map {};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    const int rc = mpv().setOption(h, "script-opts", MPV_FORMAT_NODE, &map);
    if (rc < 0) logger::logFormat("MPV", "script-opts refused: %s", mpv().errorString(rc));
}

// Every observation uses reply id 0, and eventLoop tells them apart by property name.
void observe(mpv_handle* h) {
    const MpvApi& m = mpv();
    m.observeProperty(h, 0, "time-pos", MPV_FORMAT_DOUBLE);
    m.observeProperty(h, 0, "duration", MPV_FORMAT_DOUBLE);
    m.observeProperty(h, 0, "pause", MPV_FORMAT_FLAG);
    m.observeProperty(h, 0, "idle-active", MPV_FORMAT_FLAG);
    m.observeProperty(h, 0, "eof-reached", MPV_FORMAT_FLAG);
}

// Does nothing without a player; libmpv's status is ignored.
void setFlag(const char* name, bool on) {
    Player& p = player();
    if (!p.handle) return;
    int v = on ? 1 : 0;
    mpv().setProperty(p.handle, name, MPV_FORMAT_FLAG, &v);
}

// One decimal, e.g. 12.345 becomes "12.3" and a volume of 400 becomes "400.0"; the decimal point
// follows LC_NUMERIC, which startPlayer sets to "C".
std::string secondsText(double s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// The values of an idle player with nothing loaded; onEnd and endReported are left as they are.
void resetState(Shared& s) {
    s.timePos = 0.0;
    s.duration = 0.0;
    s.paused = true;
    s.idleActive = true;
    s.eofReached = false;
}

}  // namespace

PlayerOptions currentPlayerOptions() {
    const auto& s = storage::settings();
    PlayerOptions o;
    // Any value other than "null" becomes "libmpv".
    o.videoOutput = s.video.videoOutput == "null" ? "null" : "libmpv";
    o.hwdec = s.video.hardwareDecoding ? "auto" : "no";
    // Tests and machines without sound run the audio layer on SDL's disk or dummy driver.
    if (envIs("SDL_AUDIODRIVER", {"disk", "dummy"})) o.audioOutput = "null";
    o.volumeMax = s.playback.allowAmplify ? 400 : 100;
    o.toolPath = youtube::toolPath();
    o.screenshotDir = paths::screenshotsDir();
    return o;
}

// The settings are read only when a player has to be created.
bool startPlayer() { return hasPlayer() || startPlayer(currentPlayerOptions()); }

bool startPlayer(const PlayerOptions& o) {
    Player& p = player();
    if (p.handle) return true;
    if (!isLibmpvAvailable()) return false;
    const MpvApi& m = mpv();
    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = m.create();
    if (!h) return false;
    setOption(h, "vo", o.videoOutput);
    setOption(h, "hwdec", o.hwdec);
    if (!o.audioOutput.empty()) setOption(h, "ao", o.audioOutput);
    // Options must be set before initialize; each refusal is only logged and the start goes on.
    setOption(h, "keep-open", "yes");
    setOption(h, "input-default-bindings", "no");
    setOption(h, "input-vo-keyboard", "no");
    setOption(h, "osd-level", "1");
    setOption(h, "ytdl", "yes");
    setScriptOptions(h, o.toolPath);
    // Addresses are read ahead into memory, up to the cap; a local file is read as it plays
    // ("yes" would copy up to the cap of any file into memory, 20 MB of a 30-second 1080p
    // clip within seconds, for nothing).
    setOption(h, "cache", "auto");
    setOption(h, "demuxer-max-bytes", "150MiB");
    setOption(h, "sub-auto", "fuzzy");
    setOption(h, "volume-max", secondsText(o.volumeMax));
    setOption(h, "screenshot-directory", o.screenshotDir);
    // destroy rather than terminateDestroy, since no event thread is running yet.
    if (m.initialize(h) < 0) {
        m.destroy(h);
        return false;
    }
    observe(h);
    // Each player gets a new Shared, so an event thread left behind by an earlier shutdown keeps
    // its own block.
    auto shared = std::make_shared<Shared>();
    shared->running = true;
    // The stop callback clears `running` so the thread module can end the loop. If the thread
    // cannot start, the handle is destroyed and nothing is stored.
    if (!threads::start(threads::Kind::kWorker, [h, shared] { eventLoop(h, shared); },
                        [shared] { shared->running = false; })) {
        m.terminateDestroy(h);
        return false;
    }
    {
        // Carries a handler set before the player existed from the placeholder block into the new
        // one; this is the only place that holds two Shared locks, taken old then new.
        std::lock_guard<std::mutex> g(p.shared->lock);
        std::lock_guard<std::mutex> g2(shared->lock);
        shared->onEnd = p.shared->onEnd;
    }
    p.shared = shared;
    // The handle is stored last, so hasPlayer turns true only once the thread runs and the block
    // is in place.
    p.handle = h;
    p.drawsPicture = o.videoOutput == "libmpv";
    return true;
}

bool hasPlayer() { return player().handle != nullptr; }
mpv_handle* playerHandle() { return player().handle; }
bool drawsPicture() { return player().handle && player().drawsPicture; }

bool loadMedia(const std::string& location) {
    Player& p = player();
    if (!p.handle) return false;
    std::shared_ptr<Shared> s = p.shared;
    // Flags of the previous item are cleared before loadfile, so its eof-reached or idle state is
    // not read as this item's.
    s->eofReached = false;
    s->idleActive = false;
    s->endReported = false;
    {
        std::lock_guard<std::mutex> g(s->lock);
        // Set before the command, so a FILE_LOADED that arrives right after it is settled.
        s->load = LoadOutcome::kPending;
    }
    p.loadStarted = Clock::now();
    p.frameNoted = false;
    const char* args[] = {"loadfile", location.c_str(), nullptr};
    // A refused command leaves nothing pending and no first-frame line awaited.
    if (mpv().command(p.handle, args) != 0) {
        std::lock_guard<std::mutex> g(s->lock);
        s->load = LoadOutcome::kNone;
        p.frameNoted = true;
        return false;
    }
    const bool isUrl = location.find("://") != std::string::npos;
    const auto deadline = Clock::now() + (isUrl ? kUrlLoadWait : kFileLoadWait);
    // Returns when the open settles or at the deadline; a timeout leaves kPending, which counts as
    // not loaded below.
    auto wait = [s, deadline] {
        std::unique_lock<std::mutex> g(s->lock);
        s->changed.wait_until(g, deadline, [&] { return s->load != LoadOutcome::kPending; });
    };
    auto cancel = [s] { s->settleLoad(LoadOutcome::kFailed); };
    // The engine's hook runs the wait while keeping the window alive and can call `cancel`;
    // without the hook the calling thread simply blocks.
    const auto& waitForWork = engine::hooks().waitForWork;
    if (waitForWork) waitForWork(wait, cancel, std::string());
    else wait();
    bool loaded = false;
    {
        std::lock_guard<std::mutex> g(s->lock);
        loaded = s->load == LoadOutcome::kLoaded;
        // Back to kNone, so later events of this open no longer settle it.
        s->load = LoadOutcome::kNone;
    }
    // The end of the last item paused the player (keep-open), possibly after this load began:
    // a new item plays. Its length is read now, not when the event thread hears of it, so that
    // whoever opened it can place it at once (a remembered position).
    if (loaded) {
        videoResume();
        double length = 0.0;
        if (mpv().getProperty(p.handle, "duration", MPV_FORMAT_DOUBLE, &length) >= 0) s->duration = length;
    }
    // A failed open writes no first-frame line.
    if (!loaded) p.frameNoted = true;
    return loaded;
}

void videoPause() { setFlag("pause", true); }
void videoResume() { setFlag("pause", false); }
// Toggles from the copied value, which can trail libmpv by an event not yet handled.
void videoTogglePause() { setFlag("pause", !player().shared->paused); }

void videoSeekRelative(double seconds) {
    const std::string t = secondsText(seconds);
    runCommand({"seek", t.c_str(), "relative"});
}

bool videoSeekAbsolute(double seconds) {
    const std::string t = secondsText(seconds);
    return runCommand({"seek", t.c_str(), "absolute"}) == 0;
}

void videoStopPlayer() {
    Player& p = player();
    if (!p.handle) return;
    runCommand({"stop"});
    // The copied values are cleared at once instead of waiting for the event thread.
    p.shared->timePos = 0.0;
    p.shared->duration = 0.0;
    p.shared->idleActive = true;
}

void videoSetVolume(float volume) {
    Player& p = player();
    if (!p.handle) return;
    // For example, 1.0 becomes 100.0 and 2.5 becomes 250.0.
    double v = double(volume) * 100.0;
    mpv().setProperty(p.handle, "volume", MPV_FORMAT_DOUBLE, &v);
}

void videoSetMute(bool muted) { setFlag("mute", muted); }

// "no" deselects the video track; "auto" lets libmpv choose one again.
void videoSetPictureEnabled(bool enabled) { setPropertyText("vid", enabled ? "auto" : "no"); }

double videoPosition() { return hasPlayer() ? player().shared->timePos.load() : 0.0; }
double videoDuration() { return hasPlayer() ? player().shared->duration.load() : 0.0; }

bool videoIsPaused() {
    const Shared& s = *player().shared;
    // An idle player counts as neither paused nor playing.
    return hasPlayer() && s.paused && !s.idleActive;
}

bool videoIsPlaying() {
    const Shared& s = *player().shared;
    return hasPlayer() && !s.paused && !s.idleActive;
}

bool videoIsLoaded() { return hasPlayer() && !player().shared->idleActive; }

std::string videoMediaTitle() { return propertyText("media-title"); }

std::string propertyText(const char* name) {
    Player& p = player();
    if (!p.handle) return {};
    // libmpv's string is copied and then freed with mpv_free.
    char* v = mpv().getPropertyString(p.handle, name);
    if (!v) return {};
    std::string out = v;
    mpv().free(v);
    return out;
}

bool setPropertyText(const char* name, const char* value) {
    Player& p = player();
    return p.handle && mpv().setPropertyString(p.handle, name, value) >= 0;
}

int runCommand(std::initializer_list<const char*> args) {
    Player& p = player();
    if (!p.handle) return -1;
    std::vector<const char*> argv(args);
    // mpv_command needs a null-terminated argument list.
    argv.push_back(nullptr);
    return mpv().command(p.handle, argv.data());
}

void setEndHandler(std::function<void()> onEnd) {
    // Stored on the current block; startPlayer copies it from the placeholder, and shutdownVideo
    // clears it, so it must be set again after a shutdown.
    Shared& s = *player().shared;
    std::lock_guard<std::mutex> g(s.lock);
    s.onEnd = std::move(onEnd);
}

void noteFrameDrawn() {
    Player& p = player();
    // Plain fields, touched from the UI thread only.
    if (p.frameNoted) return;
    p.frameNoted = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p.loadStarted).count();
    logger::logFormat("MPV", "first frame drawn %lld ms after the open began", static_cast<long long>(ms));
}

void shutdownVideo(const std::function<void()>& beforeDestroy) {
    Player& p = player();
    if (!p.handle) return;
    std::shared_ptr<Shared> s = p.shared;
    // Lets the loop end within one 0.1 s wait.
    s->running = false;
    bool ended = false;
    {
        std::unique_lock<std::mutex> g(s->lock);
        // ended stays false if the thread has not finished within 3 s.
        ended = s->changed.wait_for(g, kEventThreadWait, [&] { return s->threadEnded; });
        // Cleared under the lock so no end is reported during or after exit.
        s->onEnd = nullptr;
    }
    if (beforeDestroy) beforeDestroy();
    // A thread still inside libmpv keeps the player: leaving it is safer than pulling it away.
    if (ended) mpv().terminateDestroy(p.handle);
    else logger::log("MPV", "event thread did not stop; the player is left");
    // The handle is forgotten either way, so the next startPlayer creates a new player.
    p.handle = nullptr;
    p.drawsPicture = false;
    // s is still p.shared, so reads after shutdown return idle values.
    resetState(*s);
}

}  // namespace video
