#include "engine/recent_files.h"

#include "platform/path_text.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Equal ignoring case: ASCII folding, plus byte equality for the rest of UTF-8.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void addRecentFile(std::vector<std::string>& list, const std::string& path) {
    if (path.empty() || path.find("://") != std::string::npos) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& e) { return equalsIgnoringCase(e, path); }),
               list.end());
    list.insert(list.begin(), path);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

std::string recentMenuText(std::size_t index, const std::string& path) {
    return "&" + std::to_string((index + 1) % 10) + " " + std::string(pathtext::fileName(path));
}

}  // namespace engine
