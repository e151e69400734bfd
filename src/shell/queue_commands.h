// The commands that fill the queue from the user's choice: Open, Add Folder, Paste, and the
// Playlist Manager.
#pragma once

namespace shell {

void openCommand();
void addFolderCommand();
void pasteCommand();
void playlistManagerCommand();
// Message 1028: the current item changed.
void currentItemChanged();

}  // namespace shell
