/*
 * Keeps the recent-files list: a local path moves or is added to the front, case-insensitive
 * duplicates are dropped and the list is cut to the limit.
 */
#include "engine/recent_files.h"

#include "platform/path_text.h"

#include <algorithm>

namespace engine {

void addRecentFile(std::vector<std::string>& list, const std::string& path) {
    // Anything holding "://" counts as a URL and is never recorded.
    if (path.empty() || path.find("://") != std::string::npos) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& e) { return pathtext::equalsNoCase(e, path); }),
               list.end());
    list.insert(list.begin(), path);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

std::string recentMenuText(std::size_t index, const std::string& path) {
    // Entry 9 gets "&0", so ten entries take the keys 1 to 9, then 0.
    return "&" + std::to_string((index + 1) % 10) + " " + std::string(pathtext::fileName(path));
}

}  // namespace engine
