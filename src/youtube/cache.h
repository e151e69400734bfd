// The per-user YouTube audio cache (cacheDir()/YouTubeCache/yt-<id>.<ext>), the Download
// button's copies (downloadsDir()/YouTube/<safe title>.<ext>) and the leftovers of older
// versions in the temporary folder. Ids are checked (isValidVideoId) before they reach a path:
// an invalid id finds nothing and downloads nothing.
#pragma once

#include "net/cancel_token.h"
#include "youtube/search_result.h"

#include <cstdint>
#include <string>

namespace youtube {

std::string cacheFolder();
std::string downloadFolder();

// The cached audio of `id`: the first of yt-<id>.m4a, .mp4, .aac, .mp3, .webm, .opus; or empty.
std::string findCachedAudio(const std::string& id);
// Finds the cached audio, or downloads it with the tool (blocking: call it from a worker) and
// marks it as of the current kind. Empty on failure (no tool, the run failed, no file).
std::string ensureCachedAudio(const std::string& id, const net::CancelToken& cancel);

// The marker yt-<id>.v2 says the cached audio has its chapters.
void markCurrent(const std::string& id);
// A refreshed download waiting (yt-<id>.refresh.<ext>) replaces the cached audio (UI thread,
// before the cached file is opened).
void applyPendingRefresh(const std::string& id);
// After a cached file without chapters was opened: without the marker and without a refresh
// already waiting, downloads the audio again in the background (with chapters embedded).
void startCacheRefresh(const std::string& id);

// Total size of the cache's files (yt-*).
std::uint64_t cacheSizeBytes();
// Deletes the cache's files except `keep` (the file playing); returns how many went.
int clearCache(const std::string& keep);
// In the temporary folder, a "Vireon" folder that is a real folder owned by this user: its
// yt-* files are deleted and, when there were any, the folder too.
void cleanLeftovers();

// The name a downloaded title is saved under: '"' * / : < > ? \ | become blanks, control
// characters go, blanks at either end go, at most 150 characters and 200 UTF-8 bytes (never a
// character cut in two); an empty result is "video".
std::string safeTitle(const std::string& title);

// The Download button: saves the audio of `r` in downloadFolder() (blocking). Returns the saved
// file's path, empty on failure. With the tool's --no-overwrites, the same title twice gives
// the first file again.
std::string downloadResult(const SearchResult& r, const net::CancelToken& cancel);

}  // namespace youtube
