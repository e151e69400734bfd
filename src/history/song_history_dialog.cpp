/*
 * A modal dialog that lists captured song titles, reloaded from the database on each fill.
 * entries_ is kept in list order, so the current row indexes it. Copy puts the selected title on
 * the clipboard. Clear asks through confirmClear_, then empties the database and refills. The copy
 * key and Escape reach these actions through an event filter on the list.
 */
#include "history/song_history_dialog.h"

#include "history/dialog_text.h"
#include "history/song_history.h"
#include "history/tab_column_delegate.h"
#include "platform/speech_queue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace history {

namespace {

bool askToClear(QWidget* dialog) {
    return QMessageBox::question(dialog, uiText("Song History"), uiText("Clear all song history?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QPushButton* button(const char* key, QWidget* parent) {
    auto* b = new QPushButton(uiText(key), parent);
    b->setAutoDefault(false);  // Enter in the list presses nothing
    return b;
}

}  // namespace

SongHistoryDialog::SongHistoryDialog(QWidget* parent, ConfirmClear confirmClear)
    : QDialog(parent), confirmClear_(confirmClear ? std::move(confirmClear) : askToClear) {
    setWindowTitle(uiText("Song History"));
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(300, 200);
    resize(520, 360);

    auto* label = new QLabel(uiText("Recent songs captured from stream metadata (Ctrl+C to copy):"), this);
    label->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName("songList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles on the left, capture times lined up in a column about 65 characters in.
    list_->setItemDelegate(new TabColumnDelegate(65, list_));
    list_->setAccessibleName(withoutMnemonic(label->text()));
    label->setBuddy(list_);

    auto* copy = button("&Copy", this);
    auto* clear = button("C&lear", this);
    auto* close = button("Close", this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setTabOrder(list_, copy);
    setTabOrder(copy, clear);
    setTabOrder(clear, close);

    fill();
    list_->installEventFilter(this);
    connect(copy, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus();
}

void SongHistoryDialog::fill() {
    list_->clear();
    entries_ = db::ListSongHistory();
    // Each row has a tab before the time, and TabColumnDelegate lines the times up at that tab.
    for (const db::SongHistoryEntry& e : entries_) list_->addItem(QString::fromStdString(songHistoryRow(e)));
    if (!entries_.empty()) list_->setCurrentRow(0);
}

void SongHistoryDialog::copySelected() {
    const auto title = titleToCopy(entries_, list_->currentRow());
    // With no selection or an empty title, nothing is copied and nothing is said.
    if (!title) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(*title));
    speech::speak(i18n::tr("Song copied"), true);
}

void SongHistoryDialog::clearAll() {
    // Declining leaves the history untouched. After clearing, the list reloads from the database
    // and focus returns to it.
    if (!confirmClear_(this)) return;
    db::ClearSongHistory();
    fill();
    list_->setFocus();
}

bool SongHistoryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool copyKey = key->matches(QKeySequence::Copy);
    // Escape counts only with no modifier. The copy key is the platform's standard Copy sequence.
    const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    if (!copyKey && !escape) return QDialog::eventFilter(watched, event);
    event->accept();
    // ShortcutOverride only claims the key so that window shortcuts do not take it. The following
    // KeyPress runs the action.
    if (event->type() == QEvent::ShortcutOverride) return true;
    if (copyKey) copySelected();
    else reject();
    return true;
}

void openSongHistory(QWidget* parent) {
    // A dialog on the stack with the default confirmation; exec blocks until the dialog closes.
    SongHistoryDialog dialog(parent);
    dialog.exec();
}

}  // namespace history
