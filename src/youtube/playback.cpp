#include "youtube/playback.h"

#include "engine/media_open.h"
#include "engine/playback_backend.h"
#include "engine/playback_engine.h"
#include "engine/transport.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "playlist/playlist.h"
#include "storage/settings.h"
#include "youtube/addresses.h"
#include "youtube/cache.h"
#include "youtube/tool_path.h"
#include "youtube/tool_wait.h"
#include "youtube/video_entry.h"
#include "youtube/workers.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace youtube {
namespace {

using i18n::tr;

std::string lastCacheFile;
StreamPlayer streamPlayer;

// The video whose sound streams while its audio downloads. `active` is cleared by the next
// video chosen, so that the first one's download, when it ends, changes nothing.
struct Streaming {
    SearchResult video;
    std::string url;
    bool active = false;
};
Streaming streaming;

// What opened becomes the queue's one entry, current, as any other way of starting media
// leaves the queue: the Playlist Manager, the caption and the track commands name the video
// by its title, and the end of its audio does not go on to what was queued before.
void enterQueue(const SearchResult& video, const std::string& location) {
    playlist::Playlist& q = playlist::queue();
    q.replaceItems({queueEntry(video, location)});
    q.currentIndex = 0;
    ui::postToMainWindow(ui::kMsgCurrentItemChanged, 0, 0);
    engine::hooks().refreshWindowTitle();
}

engine::OpenResult openCached(const std::string& file, const SearchResult& video) {
    const engine::OpenResult result = engine::openMedia(file, playlist::queue().count() >= 2);
    if (result == engine::OpenResult::kOpened) {
        lastCacheFile = file;
        enterQueue(video, file);
    }
    return result;
}

// After a cached file opened: its chapters say it is of the current kind; without them a
// fresh download with chapters is fetched in the background for next time.
void checkChapters(const std::string& id) {
    if (!engine::engine().chapters.empty()) markCurrent(id);
    else startCacheRefresh(id);
}

// The sound of `video` streams through the video engine at once, and its audio downloads into
// the cache on a worker, which posts message 1029 with the id when the file is there.
bool startStreaming(const SearchResult& video) {
    if (!streamPlayer.available || !streamPlayer.play || !streamPlayer.available()) return false;
    const std::string url = watchUrl(video.videoId);
    if (!streamPlayer.play(url)) return false;
    enterQueue(video, url);
    speech::speak(tr("Streaming, effects will activate shortly"), true);
    streaming = {video, url, true};
    const std::string id = video.videoId;
    startWorker([id](const net::CancelToken& stop) {
        if (!ensureCachedAudio(id, stop).empty()) ui::postPayloadToMainWindow(ui::kMsgYoutubeReady, 0, id);
    });
    return true;
}

}  // namespace

void setStreamPlayer(StreamPlayer player) { streamPlayer = std::move(player); }

double switchPosition(double streamPosition) {
    // Written so that an unknown position (NaN) starts from the beginning too.
    return streamPosition > 1.0 && std::isfinite(streamPosition) ? streamPosition : 0.0;
}

void switchToCachedAudio(const std::string& id) {
    if (!streaming.active || streaming.video.videoId != id) return;
    streaming.active = false;
    // Only while the stream is still what is loaded: an item opened since (from the queue, a
    // file, Stop) is left as it is.
    const playlist::QueueEntry* item = playlist::queue().currentItem();
    if (engine::engine().mode != engine::kModeVideo || !item || item->location != streaming.url) return;
    const std::string file = findCachedAudio(id);
    if (file.empty()) return;
    const double position = switchPosition(engine::currentPosition());
    const bool wasPlaying = engine::backend().playing();
    if (openCached(file, streaming.video) != engine::OpenResult::kOpened) return;
    if (position > 0) engine::seekTo(position);
    // A stream the user paused stays paused in its new form.
    if (!wasPlaying) engine::backend().pause();
    speech::speak(tr("Effects activated"));
}

std::string playingCacheFile() { return engine::engine().outputStream != 0 ? lastCacheFile : std::string(); }

bool playYouTubeVideo(SearchResult video) {
    const std::string& id = video.videoId;
    cleanLeftovers();
    streaming.active = false;
    if (!isValidVideoId(id)) {
        speech::speak(tr("Failed to play this video"), true);
        return false;
    }
    if (storage::settings().youTube.videoMode) {
        const std::string url = watchUrl(id);
        const bool ok = engine::openUrl(url, true) == engine::OpenResult::kOpened;
        if (ok) enterQueue(video, url);
        speech::speak(tr(ok ? "Playing video" : "Failed to load video"), true);
        return ok;
    }
    if (!findCachedAudio(id).empty()) {
        applyPendingRefresh(id);
        const std::string file = findCachedAudio(id);
        const engine::OpenResult result = file.empty() ? engine::OpenResult::kFailed : openCached(file, video);
        if (result == engine::OpenResult::kCancelled) return false;
        if (result == engine::OpenResult::kOpened) {
            speech::speak(tr("Playing from cache"), true);
            checkChapters(id);
            return true;
        }
    }
    if (startStreaming(video)) return true;
    speech::speak(tr("Downloading audio"), true);
    auto file = std::make_shared<std::string>();
    if (!waitForTool([id, file](const net::CancelToken& cancel) { *file = ensureCachedAudio(id, cancel); }, ""))
        return false;
    const bool ok = !file->empty() && openCached(*file, video) == engine::OpenResult::kOpened;
    speech::speak(tr(ok ? "Playing" : "Failed to play this video"), !ok);
    return ok;
}

bool downloadWithAnnouncements(const SearchResult& r) {
    if (r.videoId.empty()) {
        speech::speak(tr("Cannot download this item"), true);
        return false;
    }
    speech::speak(tr("Downloading"), true);
    auto saved = std::make_shared<std::string>();
    if (!waitForTool([r, saved](const net::CancelToken& cancel) { *saved = downloadResult(r, cancel); }, ""))
        return false;
    if (saved->empty()) {
        speech::speak(tr("Download failed"), true);
        return false;
    }
    speech::speak(tr("Downloaded: ") + std::filesystem::path(*saved).filename().string(), true);
    return true;
}

}  // namespace youtube
