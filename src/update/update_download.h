// Downloading the chosen release file and checking it before anything uses it: the release's
// SHA256SUMS must list the file's exact name with the SHA-256 of what arrived, and an archive
// may hold nothing that would land outside the program folder (archive_check.h). The file goes
// to a fixed name in the temporary folder, created anew for this user alone; no part of its
// name comes from the release. Any failure removes it.
#pragma once

#include "net/cancel_token.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace update {

inline constexpr int kMaxRedirects = 5;
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t(1) << 30;
inline constexpr std::size_t kMaxSumsBytes = 64 * 1024;

// Shared by the download thread (writes) and the progress dialog (reads).
struct DownloadProgress {
    std::atomic<std::uint64_t> totalBytes {0};
    std::atomic<std::uint64_t> receivedBytes {0};
    net::CancelToken cancel;
};

struct DownloadRequest {
    std::string url;        // the release file
    std::string assetName;  // its name as SHA256SUMS lists it
    std::string sumsUrl;    // the release's SHA256SUMS
    bool archive = true;    // false: an AppImage
};

enum class DownloadOutcome { kVerified, kFailed, kCancelled };

// Where a download of this kind goes: the temporary folder + "/vireon-update-<uid>.tar" or
// ".AppImage".
std::string downloadTarget(bool archive);

// Blocking (a worker thread). On kVerified the file is at downloadTarget(request.archive);
// otherwise nothing is left there. `reason` receives a line for the log.
DownloadOutcome downloadUpdate(const DownloadRequest& request, DownloadProgress& progress, std::string& reason);

}  // namespace update
