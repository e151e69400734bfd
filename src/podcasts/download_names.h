// Where downloaded episodes go: safe file names made from episode titles and URLs, and the
// choice of jobs for a set of episodes.
#pragma once

#include "podcasts/episode.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace podcasts {

// The longest file name most file systems take, in bytes; a download's temporary name
// (the name and ".part") stays within it.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::string_view kPartSuffix = ".part";

// `text` as a file name: \ / : * ? " < > | and control characters become "_", trailing
// spaces and full stops are removed. May be empty.
std::string sanitizeFileName(std::string_view text);

// The extension of the URL's path (".m4a"), when it is 1 to 8 letters or digits; else ".mp3".
std::string urlExtension(std::string_view url);

struct DownloadJob {
    std::string title;
    std::string path;
    std::string url;

    bool operator==(const DownloadJob&) const = default;
};

struct DownloadPlan {
    std::vector<DownloadJob> jobs;
    int skipped = 0;  // episodes already on disk or without an audio URL
};

// The jobs that download `episodes` into `folder` (which ends with "/"): one per episode with
// an audio URL whose file does not exist yet (`exists` is asked), named from its title
// ("episode" when that leaves nothing), numbered " (2)", " (3)", ... when the batch already
// uses the name. Names are cut to fit kMaxFileNameBytes with ".part" on a UTF-8 boundary.
DownloadPlan planDownloads(const std::vector<Episode>& episodes, const std::string& folder,
                           const std::function<bool(const std::string&)>& exists);

// The downloads folder for a batch: `base` ending in "/", and the sanitised `feedName` and "/"
// after it when that is not empty (organised by feed). Empty when `base` is.
std::string downloadFolder(const std::string& base, const std::string& feedName);

// True when `path` names a file directly inside `folder` (no "..", no further "/").
bool liesInside(std::string_view path, std::string_view folder);

}  // namespace podcasts
