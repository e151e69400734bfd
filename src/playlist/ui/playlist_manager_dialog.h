// The Playlist Manager (Ctrl+P): the play queue as a numbered list, edited in place. Enter (or
// a double-click) plays the caret line and closes, Delete removes the selected lines, Alt+Up
// and Alt+Down move them, Ctrl+V inserts media from the clipboard after the caret line, Ctrl+A
// selects all, Save writes the queue as M3U, Escape closes. Modal and resizable; while it is
// open the main window tells it when another item starts (message 1028) so that the selection
// can follow playback.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "playlist/playlist.h"

class QListWidget;

namespace playlist {

struct PlaylistManagerOptions {
    // playItem(index, true) of the engine.
    std::function<void(int index)> playItem;
    // Where Ctrl+V finds media; the system clipboard unless replaced.
    std::function<Items()> clipboardMedia;
    // Asks where to save; "" after Cancel. The system save dialog unless replaced.
    std::function<std::string(QWidget* owner)> askSavePath;
    // The PlaylistFollow setting.
    bool followPlayback = true;
};

class PlaylistManagerDialog : public QDialog {
public:
    PlaylistManagerDialog(Playlist& queue, PlaylistManagerOptions options, QWidget* parent = nullptr);
    ~PlaylistManagerDialog() override;

    // Message 1028: another item started; the selection follows it when following is on.
    void currentItemChanged();

    // The open dialog, or nullptr.
    static PlaylistManagerDialog* active();

    // The list's line texts and the selected lines, in order (for checks).
    QListWidget* list() const { return list_; }

private:
    // Brings the list to the queue, makes `caret` the current line and selects `selected`
    // (the caret alone when empty); the screen reader hears only the new current line.
    void refresh(int caret, const std::vector<int>& selected = {});
    std::vector<int> selectedLines() const;
    // False when the caret line is no item.
    bool playCaretLine();
    bool removeSelection();
    void pasteAfterCaret();
    bool moveSelection(int delta);
    void save();

    Playlist& queue_;
    PlaylistManagerOptions options_;
    QListWidget* list_ = nullptr;
};

// Runs the dialog modally (command 111).
void showPlaylistManager(QWidget* owner, PlaylistManagerOptions options);

// Tells the open dialog, if any, that the current item changed. Safe to call at any time on
// the UI thread; the dialog handles it after the caller returns, as a posted message would be.
void notifyPlaylistDialog();

// The system save dialog for playlists: "playlist.m3u", M3U/M3U8/All Files, overwrite prompt.
std::string askPlaylistSavePath(QWidget* owner);

}  // namespace playlist
