/*
 * Shows a modal list of captured song titles read from the database, with Copy, Clear and Close
 * buttons. fill reloads entries_ from the database and rebuilds the list, so row i is always
 * entries_[i], and the list is only as current as the last fill. Copying takes the selected row's
 * title through titleToCopy and puts it on the system clipboard. Clearing asks through
 * confirmClear_, which the caller can supply, and refills only after the database has been
 * cleared.
 */
#include "history/ui/song_history_dialog.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "history/song_history.h"
#include "history/ui/tab_column_delegate.h"
#include "platform/speech_queue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace history {

namespace {

// This is the default ConfirmClear; clearAll acts only on its true result.
bool askToClear(QWidget* dialog) {
    return dialogkit::askYesNo(dialog, dialogkit::qtr("Song History"), dialogkit::qtr("Clear all song history?"));
}

}  // namespace

SongHistoryDialog::SongHistoryDialog(QWidget* parent, ConfirmClear confirmClear)
    : QDialog(parent), confirmClear_(confirmClear ? std::move(confirmClear) : askToClear) {
    dialogkit::setUpDialog(*this, "Song History", QSize(300, 200), QSize(520, 360));

    list_ = new dialogkit::ListWidget(this);
    list_->setObjectName("songList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles on the left, capture times lined up in a column about 65 characters in.
    list_->setItemDelegate(new TabColumnDelegate(65, list_));
    auto* label = dialogkit::buddyLabel("Recent songs captured from stream metadata (Ctrl+C to copy):", list_, this);
    label->setWordWrap(true);

    auto* copy = dialogkit::button("&Copy", this);
    auto* clear = dialogkit::button("C&lear", this);
    auto* close = dialogkit::button("Close", this);

    dialogkit::listWithButtons(*this, label, list_, {copy, clear}, close);

    fill();
    auto* keys = new dialogkit::ListKeys(list_);
    // Ctrl+C in the list goes through the same copySelected as the Copy button.
    keys->on(QKeySequence::Copy, [this] { return copySelected(); });
    connect(copy, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus();
}

void SongHistoryDialog::fill() {
    list_->clear();
    entries_ = db::ListSongHistory();
    for (const db::SongHistoryEntry& e : entries_) list_->addItem(QString::fromStdString(songHistoryRow(e)));
    if (!entries_.empty()) list_->setCurrentRow(0);
}

bool SongHistoryDialog::copySelected() {
    const auto title = titleToCopy(entries_, list_->currentRow());
    // When the current row has no title, for example -1 on an empty list, nothing is copied and
    // nothing is announced.
    if (!title) return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(*title));
    speech::speak(i18n::tr("Song copied"), true);
    return true;
}

void SongHistoryDialog::clearAll() {
    // A declined question leaves both the database and the list untouched.
    if (!confirmClear_(this)) return;
    db::ClearSongHistory();
    // Refilling reads the database again rather than just clearing the list, so the list shows
    // exactly what is left.
    fill();
    // Focus returns to the list after the question box and the button click.
    list_->setFocus();
}

void openSongHistory(QWidget* parent) {
    SongHistoryDialog dialog(parent);
    dialog.exec();
}

}  // namespace history
