#include "youtube/playback.h"

#include "engine/media_open.h"
#include "engine/playback_engine.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "storage/settings.h"
#include "youtube/addresses.h"
#include "youtube/cache.h"
#include "youtube/tool_path.h"
#include "youtube/tool_wait.h"

#include <filesystem>
#include <memory>

namespace youtube {
namespace {

using i18n::tr;

std::string lastCacheFile;

engine::OpenResult openCached(const std::string& file) {
    const engine::OpenResult result = engine::openMedia(file);
    if (result == engine::OpenResult::kOpened) lastCacheFile = file;
    return result;
}

// After a cached file opened: its chapters say it is of the current kind; without them a
// fresh download with chapters is fetched in the background for next time.
void checkChapters(const std::string& id) {
    if (!engine::engine().chapters.empty()) markCurrent(id);
    else startCacheRefresh(id);
}

}  // namespace

std::string playingCacheFile() { return engine::engine().outputStream != 0 ? lastCacheFile : std::string(); }

bool playYouTubeVideo(const std::string& id) {
    cleanLeftovers();
    if (!isValidVideoId(id)) {
        speech::speak(tr("Failed to play this video"), true);
        return false;
    }
    if (storage::settings().youTube.videoMode) {
        const bool ok = engine::openUrl(watchUrl(id), true) == engine::OpenResult::kOpened;
        speech::speak(tr(ok ? "Playing video" : "Failed to load video"), true);
        return ok;
    }
    if (!findCachedAudio(id).empty()) {
        applyPendingRefresh(id);
        const std::string file = findCachedAudio(id);
        const engine::OpenResult result = file.empty() ? engine::OpenResult::kFailed : openCached(file);
        if (result == engine::OpenResult::kCancelled) return false;
        if (result == engine::OpenResult::kOpened) {
            speech::speak(tr("Playing from cache"), true);
            checkChapters(id);
            return true;
        }
    }
    speech::speak(tr("Downloading audio"), true);
    auto file = std::make_shared<std::string>();
    if (!waitForTool([id, file](const net::CancelToken& cancel) { *file = ensureCachedAudio(id, cancel); }, ""))
        return false;
    const bool ok = !file->empty() && openCached(*file) == engine::OpenResult::kOpened;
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
