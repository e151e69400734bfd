// What the Open, Add Folder and Paste commands put in the queue and what they say, apart from
// the dialogs that ask the user (the shell shows those and calls these).
#pragma once

#include <string>
#include <vector>

#include "playlist/playlist.h"

namespace playlist {

struct QueueStart {
    Items items;    // the new queue
    int start = 0;  // the entry to play first
};

// Open with the files chosen in the dialog: several files are taken in order, a playlist file
// contributing its entries; a single playlist file gives its entries; a single other file gives
// the audio files of its folder when `loadFolder` is on (starting at the chosen one), else
// itself. An empty result means nothing to play.
QueueStart planOpen(const std::vector<std::string>& chosen, bool loadFolder);

// Add Folder: the audio files under `folder`, sorted by plain byte order of the whole path
// (so "B/x.mp3" comes before "a.mp3").
Items collectFolder(const std::string& folder);

// "12 files loaded" (Add Folder) and "Pasted 1 item" / "3 items pasted" (Paste), translated.
std::string filesLoadedText(std::size_t count);
std::string pastedText(std::size_t count);

}  // namespace playlist
