/*
 * Fills the playback queue from a user's choice: the file dialog, a folder, or the clipboard. Each
 * path replaces the queue and starts playing through playNewQueue, and spoken messages report
 * counts or the lack of media. The Playlist Manager is opened with a callback that plays a chosen
 * index and with the follow-playback setting.
 */
#include "shell/queue_commands.h"

#include "player/queue_player.h"
#include "platform/speech_queue.h"
#include "playlist/open_filters.h"
#include "playlist/playlist.h"
#include "playlist/queue_commands.h"
#include "playlist/ui/clipboard_reader.h"
#include "playlist/ui/playlist_manager_dialog.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "storage/settings.h"

#include <QFileDialog>
#include <QStringList>

namespace shell {
namespace {

// Replaces the queue and starts it.
void playNewQueue(playlist::Items items, int start) {
    playlist::queue().replaceItems(std::move(items));
    // An empty queue still replaces the old one, but playback is only started when items arrived.
    if (!playlist::queue().empty()) player::playItem(start, true);
}

}  // namespace

void openCommand() {
    QStringList filters;
    // Qt expects several name filters joined by ";;".
    for (const auto& f : playlist::openFileFilters()) filters << qs(playlist::qtNameFilter(f));
    const QStringList chosen = QFileDialog::getOpenFileNames(mainWindow(), qtr("Open"), QString(), filters.join(";;"));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& c : chosen) paths.push_back(u8(c));
    // planOpen decides the items and the start index from the chosen paths and the load-folder
    // setting.
    playlist::QueueStart plan = playlist::planOpen(paths, storage::settings().playback.loadFolder);
    playNewQueue(std::move(plan.items), plan.start);
}

void addFolderCommand() {
    const QString folder = QFileDialog::getExistingDirectory(mainWindow(), qtr("Select folder to add to playlist"));
    if (folder.isEmpty()) return;
    playlist::Items items = playlist::collectFolder(u8(folder));
    // With no items found, the current queue is left as it is.
    if (items.empty()) {
        speech::speak(i18n::tr("No audio files found"), true);
        return;
    }
    // The count is taken before the items are moved into the queue.
    const std::size_t count = items.size();
    playNewQueue(std::move(items), 0);
    speech::speak(playlist::filesLoadedText(count), true);
}

void pasteCommand() {
    playlist::Items items = playlist::mediaFromClipboard();
    if (items.empty()) {
        speech::speak(i18n::tr("No media in clipboard"), false);
        return;
    }
    const std::size_t count = items.size();
    playNewQueue(std::move(items), 0);
    speech::speak(playlist::pastedText(count), true);
}

void playlistManagerCommand() {
    playlist::PlaylistManagerOptions options;
    options.playItem = [](int index) { player::playItem(index, true); };
    // The follow setting is read once, when the manager opens.
    options.followPlayback = storage::settings().playback.playlistFollow;
    playlist::showPlaylistManager(mainWindow(), std::move(options));
}

// Only tells the playlist dialog to refresh.
void currentItemChanged() { playlist::notifyPlaylistDialog(); }

}  // namespace shell
