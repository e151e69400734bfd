/*
 * Keeps downloaded YouTube audio as yt-<id>.<ext> files in the cache folder, along with yt-<id>.v2
 * markers and yt-<id>.refresh.<ext> replacements. It also saves Download-button copies under a
 * cleaned title. Each id passes isValidVideoId before it becomes part of a path. Downloads run the
 * external tool and block. A refresh runs the tool on a worker and leaves its file waiting until
 * applyPendingRefresh swaps it in and writes the marker.
 */
#include "youtube/cache.h"

#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/text_clean.h"
#include "platform/utf8.h"
#include "youtube/addresses.h"
#include "youtube/tool_arguments.h"
#include "youtube/tool_path.h"
#include "youtube/tool_run.h"
#include "youtube/workers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace youtube {
namespace {

namespace fs = std::filesystem;

// Searched in this order, so when several files exist the earlier extension wins. Refreshes are
// looked for only among the first four.
constexpr std::array<const char*, 6> kAudioExtensions {".m4a", ".mp4", ".aac", ".mp3", ".webm", ".opus"};
constexpr std::array<const char*, 4> kRefreshExtensions {".m4a", ".mp4", ".aac", ".mp3"};
// A saved title is cut to 150 characters and then to 200 bytes, whichever is shorter.
constexpr std::size_t kTitleChars = 150;
constexpr std::size_t kTitleBytes = 200;

bool isFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Example: id 'abc' gives <cache>/YouTubeCache/yt-abc, with no extension yet.
std::string entryStem(const std::string& id) { return cacheFolder() + "/yt-" + id; }

template <std::size_t N>
std::string firstExisting(const std::string& stem, const std::array<const char*, N>& extensions) {
    for (const char* ext : extensions)
        if (isFile(stem + ext)) return stem + ext;
    return {};
}

std::string findRefreshed(const std::string& id) { return firstExisting(entryStem(id) + ".refresh", kRefreshExtensions); }

bool isCacheEntry(const fs::directory_entry& e) {
    std::error_code ec;
    // rfind at position 0 is a prefix test. Markers and waiting refresh files also start with
    // 'yt-', so they count too.
    return e.is_regular_file(ec) && e.path().filename().string().rfind("yt-", 0) == 0;
}

void logRunFailure(const char* what, const RunResult& run) {
    // Only a finished run with exit 0 goes unlogged. The errors are cut to 500 bytes, with control
    // characters made visible.
    if (run.status == RunStatus::kFinished && run.exitCode == 0) return;
    logger::log("YT", std::string(what) + " failed (exit " + std::to_string(run.exitCode) + "): " +
                          textclean::visibleControls(run.errors.substr(0, 500)));
}

}  // namespace

std::string cacheFolder() { return paths::cacheDir() + "/YouTubeCache"; }
std::string downloadFolder() { return paths::downloadsDir() + "/YouTube"; }

std::string findCachedAudio(const std::string& id) {
    if (!isValidVideoId(id)) return {};
    return firstExisting(entryStem(id), kAudioExtensions);
}

void markCurrent(const std::string& id) {
    if (!isValidVideoId(id)) return;
    // Append mode creates an empty marker or leaves an existing one unchanged, and the stream
    // closes at the end of the statement.
    std::ofstream(entryStem(id) + ".v2", std::ios::binary | std::ios::app);
}

std::string ensureCachedAudio(const std::string& id, const net::CancelToken& cancel) {
    if (!isValidVideoId(id)) return {};
    std::string found = findCachedAudio(id);
    if (!found.empty()) return found;
    // A cached file is returned even without the tool; only a download needs the tool and the
    // folder.
    if (!isToolAvailable() || !paths::ensureDir(cacheFolder())) return {};
    const RunResult run = runTool(downloadArguments(DownloadUse::kCache, cacheFolder(), "yt-" + id, id), kDownloadLimits, cancel);
    logRunFailure("Cache download", run);
    // Any status other than finished stops here, but a finished run with a nonzero exit is still
    // searched for a file.
    if (run.status != RunStatus::kFinished) return {};
    found = findCachedAudio(id);
    // A fresh download is marked at once, so startCacheRefresh will not fetch it again.
    if (!found.empty()) markCurrent(id);
    return found;
}

void applyPendingRefresh(const std::string& id) {
    if (!isValidVideoId(id)) return;
    const std::string refreshed = findRefreshed(id);
    if (refreshed.empty()) return;
    const std::string ext = fs::path(refreshed).extension().string();
    const std::string target = entryStem(id) + ext;
    const std::string old = findCachedAudio(id);
    std::error_code ec;
    // Example: with yt-abc.webm cached and yt-abc.refresh.m4a waiting, the .webm is removed and
    // the refresh becomes yt-abc.m4a. When the old file already has the target's name, the rename
    // replaces it.
    if (!old.empty() && old != target) fs::remove(old, ec);
    fs::rename(refreshed, target, ec);
    // The marker is written only when the rename succeeded; after a failed rename the refresh
    // stays waiting for the next call.
    if (!ec) markCurrent(id);
}

void startCacheRefresh(const std::string& id) {
    // A refresh is not started for an entry already marked, or for one whose earlier refresh has
    // not yet been applied.
    if (!isValidVideoId(id) || isFile(entryStem(id) + ".v2") || !findRefreshed(id).empty()) return;
    if (!isToolAvailable()) return;
    const Arguments args = downloadArguments(DownloadUse::kCacheRefresh, cacheFolder(), "yt-" + id + ".refresh", id);
    // args is copied into the worker, which outlives this call, and the worker's stop token
    // cancels the tool.
    startWorker([args](const net::CancelToken& stop) {
        logRunFailure("Cache refresh", runTool(args, kDownloadLimits, stop));
    });
}

std::uint64_t cacheSizeBytes() {
    std::uint64_t total = 0;
    std::error_code ec;
    // If the folder is missing, ec is set and the loop runs zero times, giving 0.
    for (const auto& e : fs::directory_iterator(cacheFolder(), ec)) {
        if (!isCacheEntry(e)) continue;
        std::error_code sizeError;
        const auto size = e.file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

int clearCache(const std::string& keep) {
    int removed = 0;
    std::error_code ec;
    std::vector<fs::path> entries;
    // Paths are collected first and removed afterwards, so the directory is not changed while it
    // is iterated.
    for (const auto& e : fs::directory_iterator(cacheFolder(), ec))
        if (isCacheEntry(e)) entries.push_back(e.path());
    for (const fs::path& p : entries) {
        std::error_code same;
        // An empty keep removes everything. equivalent compares the actual files, so another
        // spelling of the playing file's path still matches, and an error counts as no match.
        if (!keep.empty() && fs::equivalent(p, keep, same)) continue;
        std::error_code removeError;
        if (fs::remove(p, removeError)) ++removed;
    }
    return removed;
}

void cleanLeftovers() {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec) / "Vireon";
    if (ec) return;
    struct stat st {};
    // lstat: a link named Vireon (to anything) is not ours to empty.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
    bool found = false;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (isCacheEntry(e) && !e.is_symlink(ec)) entries.push_back(e.path());
    for (const fs::path& p : entries) {
        found = true;
        std::error_code removeError;
        fs::remove(p, removeError);
    }
    if (found) fs::remove(folder, ec);  // only when empty
}

std::string safeTitle(const std::string& title) {
    std::string cleaned;
    for (unsigned char c : title) {
        // Bytes 0-31 and 127 are dropped, while bytes 128 and above pass, so UTF-8 sequences stay
        // whole.
        if (c < 32 || c == 127) continue;
        // The listed characters become blanks rather than being dropped, so the words stay apart.
        cleaned.push_back(std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) == std::string_view::npos ? static_cast<char>(c) : ' ');
    }
    cleaned = textclean::plainText(cleaned);
    const std::size_t first = cleaned.find_first_not_of(" \t");
    // A title that is empty or holds only blanks and tabs gives 'video'.
    if (first == std::string::npos) return "video";
    cleaned = cleaned.substr(first, cleaned.find_last_not_of(" \t") - first + 1);
    // firstChars cuts by characters, then the loop cuts by bytes at whole sequences. Example: 150
    // three-byte characters are 450 bytes, so the loop stops after 66 characters at 198 bytes,
    // because a 67th would reach 201.
    std::string_view cut = textclean::firstChars(cleaned, kTitleChars);
    std::size_t bytes = 0;
    while (bytes < cut.size()) {
        // A length of 0 counts as 1, so the loop always moves forward.
        const std::size_t n = std::max<std::size_t>(1, utf8::sequenceLength(cut, bytes));
        if (bytes + n > kTitleBytes) break;
        bytes += n;
    }
    std::string out(cut.substr(0, bytes));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "video" : out;
}

std::string downloadResult(const SearchResult& r, const net::CancelToken& cancel) {
    if (!isValidVideoId(r.videoId) || !isToolAvailable()) return {};
    const std::string folder = downloadFolder();
    if (!paths::ensureDir(folder)) return {};
    const std::string stem = safeTitle(r.title);
    const RunResult run = runTool(downloadArguments(DownloadUse::kDownloadButton, folder, stem, r.videoId), kDownloadLimits, cancel);
    logRunFailure("Download", run);
    if (run.status != RunStatus::kFinished) return {};
    // The saved file is found by its stem and the extension order, not from the tool's output.
    return firstExisting(folder + "/" + stem, kAudioExtensions);
}

}  // namespace youtube
