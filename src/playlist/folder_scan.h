// Collecting the audio files of a folder. Symbolic links are never followed (neither to
// files nor to folders), so a link loop cannot be entered; folders more than 32 levels below
// the starting one are not visited. Entries come in the order the file system returns them.
#pragma once

#include <string>

#include "playlist/playlist.h"

namespace playlist {

constexpr int kMaxScanDepth = 32;

// Appends the audio files under `folder` (recursively, depth first) to `out`, stopping once
// `out` holds kMaxQueueItems. `depth` is the level of `folder` itself; the starting folder
// is 0. A folder that cannot be read adds nothing.
void scanFolder(const std::string& folder, Items& out, int depth = 0);

// Replaces `out` with the audio files beside `path` (one level, unsorted, at most
// kMaxQueueItems) and returns the
// index of `path` among them (file names compared ignoring case), or 0 when it is not there.
// When the folder cannot be read, or `path` has no folder part, `out` becomes `path` alone.
int loadFolderOfFile(const std::string& path, Items& out);

// `folder` + "/" + `name`, without doubling a separator `folder` already ends with.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace playlist
