/*
 * A modal list editor over the shared queue: each key or button handler runs one playlist edit on
 * the queue, then refresh() rebuilds every row from it, so the list and the queue stay in step. A
 * handler returns false when it cannot act, and ListKeys then passes the key on to the list. The
 * open dialog is remembered in activeDialog, so that notifyPlaylistDialog can later move the caret
 * to the playing entry through the event loop.
 */
#include "playlist/ui/playlist_manager_dialog.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "playlist/manager_list.h"
#include "playlist/open_filters.h"
#include "playlist/playlist_file.h"
#include "playlist/ui/clipboard_reader.h"

namespace playlist {

namespace {

// A QPointer becomes null on its own when the dialog is destroyed, so active() never hands out a
// destroyed dialog.
QPointer<PlaylistManagerDialog> activeDialog;

}  // namespace

PlaylistManagerDialog::PlaylistManagerDialog(Playlist& queue, PlaylistManagerOptions options, QWidget* parent)
    : QDialog(parent), queue_(queue), options_(std::move(options)) {
    // Callers may supply their own clipboard and save-path sources; any left unset fall back to
    // the system clipboard and the file dialog.
    if (!options_.clipboardMedia) options_.clipboardMedia = mediaFromClipboard;
    if (!options_.askSavePath) options_.askSavePath = askPlaylistSavePath;

    dialogkit::setUpDialog(*this, "Playlist Manager", QSize(350, 200), QSize(480, 360));

    list_ = new dialogkit::ListWidget(this);
    list_->setObjectName(QStringLiteral("playlistList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setUniformItemSizes(true);  // long queues stay quick to draw
    auto* label = dialogkit::buddyLabel("&Playlist:", list_, this);
    auto* help = new QLabel(
        dialogkit::qtr("Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close"), this);
    help->setWordWrap(true);
    list_->setAccessibleDescription(help->text());

    auto* saveButton = dialogkit::button("&Save...", this);
    saveButton->setObjectName(QStringLiteral("saveButton"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(saveButton);
    bottom->addWidget(help, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    setTabOrder(list_, saveButton);

    // Keys that cannot act (Enter on an empty list, Alt+Up at the top, Delete without a
    // selection) go on to the list's own handling.
    auto* keys = new dialogkit::ListKeys(list_);
    keys->onEnter([this] { return playCaretLine(); });
    keys->on(Qt::Key_Delete, Qt::NoModifier, [this] { return removeSelection(); });
    keys->on(Qt::Key_A, Qt::ControlModifier, [this] {
        list_->selectAll();
        return true;
    });
    keys->on(Qt::Key_V, Qt::ControlModifier, [this] {
        pasteAfterCaret();
        return true;
    });
    keys->on(Qt::Key_Up, Qt::AltModifier, [this] { return moveSelection(-1); });
    keys->on(Qt::Key_Down, Qt::AltModifier, [this] { return moveSelection(1); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { playCaretLine(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    // The caret starts on the entry being played.
    refresh(queue_.currentIndex);
    list_->setFocus();
    activeDialog = this;
}

PlaylistManagerDialog::~PlaylistManagerDialog() {
    // The slot is cleared only while it still names this dialog, so a dialog registered after this
    // one stays registered.
    if (activeDialog == this) activeDialog = nullptr;
}

PlaylistManagerDialog* PlaylistManagerDialog::active() { return activeDialog.data(); }

void PlaylistManagerDialog::refresh(int caret, const std::vector<int>& selected) {
    QStringList lines;
    lines.reserve(queue_.count());
    for (int i = 0; i < queue_.count(); ++i) {
        lines << QString::fromStdString(managerLine(i, queue_.items[static_cast<std::size_t>(i)]));
    }
    dialogkit::showRows(list_, lines, caret, selected);
}

std::vector<int> PlaylistManagerDialog::selectedLines() const {
    std::vector<int> lines;
    // Selected rows arrive in selection order, so they are sorted before being passed to the
    // edits.
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) lines.push_back(index.row());
    std::sort(lines.begin(), lines.end());
    return lines;
}

void PlaylistManagerDialog::currentItemChanged() {
    // The row check covers a queue that has grown past the rows shown since the last refresh.
    if (options_.followPlayback && queue_.validIndex(queue_.currentIndex) && queue_.currentIndex < list_->count()) {
        list_->setCurrentRow(queue_.currentIndex, QItemSelectionModel::ClearAndSelect);
    }
}

bool PlaylistManagerDialog::playCaretLine() {
    const int caret = list_->currentRow();
    // An invalid caret, e.g. on an empty list, returns false so that Enter falls through to the
    // list.
    if (!queue_.validIndex(caret)) return false;
    if (options_.playItem) options_.playItem(caret);
    // accept() ends exec() and closes the dialog after the play request.
    accept();
    return true;
}

bool PlaylistManagerDialog::removeSelection() {
    const RemoveOutcome out = removeSelected(queue_, selectedLines());
    // When nothing was removed this returns false, so Delete goes on to the list.
    if (out.removed == 0) return false;
    refresh(out.caret);
    speech::speak(i18n::countText(out.removed, "ONE_REMOVED", "removed"), true);
    return true;
}

void PlaylistManagerDialog::pasteAfterCaret() {
    const Items entries = options_.clipboardMedia();
    if (entries.empty()) return;
    // The caret is placed on the position that insertAfterCaret returns.
    const int position = insertAfterCaret(queue_, list_->currentRow(), entries);
    refresh(position);
    speech::speak(i18n::countText(static_cast<long long>(entries.size()), "ONE_FILE_PASTED", "files pasted"), true);
}

bool PlaylistManagerDialog::moveSelection(int delta) {
    const MoveOutcome out = moveSelected(queue_, selectedLines(), delta);
    if (!out.moved) return false;
    // The caret and selection come from moveSelected, so the selection follows the moved entries.
    refresh(out.caret, out.selected);
    return true;
}

void PlaylistManagerDialog::save() {
    // An empty queue is reported before any save dialog opens.
    if (queue_.empty()) {
        ui::messageBox(i18n::tr("Playlist is empty."), ui::Icon::kInformation, i18n::tr("Save Playlist"));
        return;
    }
    const std::string path = options_.askSavePath(this);
    // An empty path means the user cancelled.
    if (path.empty()) return;
    if (savePlaylistM3u(path, queue_.items)) {
        speech::speak(i18n::tr("Playlist saved"), true);
    } else {
        ui::messageBox(i18n::tr("Failed to save playlist."), ui::Icon::kError, i18n::tr("Error"));
    }
}

void showPlaylistManager(QWidget* owner, PlaylistManagerOptions options) {
    // exec() blocks until the dialog closes, and the dialog lives on this stack frame.
    PlaylistManagerDialog dialog(queue(), std::move(options), owner);
    dialog.exec();
}

void notifyPlaylistDialog() {
    if (PlaylistManagerDialog* dialog = PlaylistManagerDialog::active()) {
        QPointer<PlaylistManagerDialog> target(dialog);
        // The update runs on a later event-loop pass; the QPointer check skips it if the dialog
        // has closed in the meantime.
        QTimer::singleShot(0, dialog, [target] {
            if (target) target->currentItemChanged();
        });
    }
}

std::string askPlaylistSavePath(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromStdString(i18n::tr("Save Playlist")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With this option off, the dialog asks before overwriting an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A name typed without an extension gets .m3u added.
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    QStringList filters;
    for (const FileFilter& f : savePlaylistFilters()) filters << QString::fromStdString(qtNameFilter(f));
    dialog.setNameFilters(filters);
    dialog.selectFile(QStringLiteral("playlist.m3u"));
    // Cancel, or no selected file, gives an empty string, which save() treats as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace playlist
