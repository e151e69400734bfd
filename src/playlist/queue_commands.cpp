/*
 * Builds the queue contents and the spoken messages for Open, Add Folder and Paste from paths and
 * counts alone, without any dialog work.
 */
#include "playlist/queue_commands.h"

#include <algorithm>

#include "platform/localization.h"
#include "playlist/folder_scan.h"
#include "playlist/media_types.h"
#include "playlist/playlist_file.h"

namespace playlist {

QueueStart planOpen(const std::vector<std::string>& chosen, bool loadFolder) {
    QueueStart plan;
    // Only a single non-playlist file with loadFolder set is widened to its folder, and only this
    // case takes start from loadFolderOfFile; in every other case start stays 0.
    if (chosen.size() == 1 && !isPlaylistFile(chosen.front()) && loadFolder) {
        plan.start = loadFolderOfFile(chosen.front(), plan.items);
        return plan;
    }
    for (const std::string& path : chosen) {
        if (isPlaylistFile(path)) {
            const Items entries = loadPlaylistFile(path);
            plan.items.insert(plan.items.end(), entries.begin(), entries.end());
        } else {
            // A path that is not a playlist file is queued as given, with no check that it exists.
            plan.items.push_back(path);
        }
    }
    return plan;
}

Items collectFolder(const std::string& folder) {
    Items items;
    scanFolder(folder, items, 0);
    // The sort uses QueueEntry's ordering, which compares locations byte by byte.
    std::sort(items.begin(), items.end());
    return items;
}

std::string filesLoadedText(std::size_t count) {
    return i18n::countText(static_cast<long long>(count), "ONE_FILE_LOADED", "files loaded");
}

std::string pastedText(std::size_t count) {
    return count == 1 ? i18n::tr("Pasted 1 item") : std::to_string(count) + " " + i18n::tr("items pasted");
}

}  // namespace playlist
