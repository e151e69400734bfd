// The recently opened local files: at most ten, most recent first, no duplicates ignoring case,
// URLs never recorded.
#pragma once

#include <string>
#include <vector>

namespace engine {

constexpr std::size_t kMaxRecentFiles = 10;

void addRecentFile(std::vector<std::string>& list, const std::string& path);

// The menu text of entry i: "&<(i+1) mod 10> <file name>".
std::string recentMenuText(std::size_t index, const std::string& path);

}  // namespace engine
