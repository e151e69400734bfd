// The file-type filters offered by the Open dialog, in their order (the first is selected),
// and the filters of the Save Playlist dialog. Labels are shown untranslated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace playlist {

struct FileFilter {
    std::string_view label;     // "All Supported"
    std::string_view patterns;  // "*.mp3;*.mp2;..." (semicolon-separated)
};

const std::vector<FileFilter>& openFileFilters();
const std::vector<FileFilter>& savePlaylistFilters();

// One filter as a Qt file-dialog name filter: "Label (*.a *.b)". A label that already ends
// with its patterns in parentheses ("All Files (*.*)") is used as it stands.
std::string qtNameFilter(const FileFilter& filter);

}  // namespace playlist
