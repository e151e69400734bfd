/*
 * A modal dialog that lists bookmarks from a single database read cached in all_. shown_ holds the
 * filtered rows in list order, so a list row indexes it directly. Changing the combo box refills
 * from all_. Enter and double-click jump through the caller's JumpAction and close the dialog.
 * Delete removes the bookmark from the database and both vectors, and Escape closes. The keys
 * reach these actions through an event filter on the list.
 */
#include "history/bookmarks_dialog.h"

#include "history/bookmarks.h"
#include "history/dialog_text.h"
#include "platform/speech_queue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace history {

namespace {

bool isListKey(const QKeyEvent* key) {
    // Any modifier other than the keypad flag disqualifies the key. Keypad Enter carries that flag
    // and still counts.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

BookmarksDialog::BookmarksDialog(const std::string& currentPath, JumpAction jump, QWidget* parent)
    : QDialog(parent), currentPath_(currentPath), jump_(std::move(jump)), all_(db::ListBookmarks()) {
    setWindowTitle(uiText("Bookmarks"));
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(300, 200);
    resize(420, 320);

    auto* showLabel = new QLabel(uiText("&Show:"), this);
    view_ = new QComboBox(this);
    view_->setObjectName("bookmarkView");
    view_->addItem(uiText("Current file"));
    view_->addItem(uiText("All bookmarks"));
    view_->setAccessibleName(withoutMnemonic(showLabel->text()));
    showLabel->setBuddy(view_);

    list_ = new QListWidget(this);
    list_->setObjectName("bookmarkList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(uiText("Bookmarks"));
    auto* hint = new QLabel(uiText("Enter = jump, Delete = remove, Escape = close"), this);
    list_->setAccessibleDescription(hint->text());
    hint->setBuddy(list_);

    auto* close = new QPushButton(uiText("Close"), this);
    close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(showLabel);
    top->addWidget(view_);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    setTabOrder(view_, list_);
    setTabOrder(list_, close);

    // The combo rows were added in BookmarkView order, so the enum value is the row index. The
    // signal is connected only afterwards, so fill runs once, directly.
    view_->setCurrentIndex(static_cast<int>(initialView(currentPath_)));
    fill();

    list_->installEventFilter(this);
    connect(view_, &QComboBox::currentIndexChanged, this, [this] {
        fill();
        list_->setFocus();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { jumpToSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus();
}

void BookmarksDialog::fill() {
    list_->clear();
    // This refills from the cached all_, not the database, so removed bookmarks stay out after a
    // view switch.
    shown_ = shownBookmarks(all_, static_cast<BookmarkView>(view_->currentIndex()), currentPath_);
    for (const db::Bookmark& b : shown_) list_->addItem(QString::fromStdString(b.label));
    if (!shown_.empty()) list_->setCurrentRow(0);
}

void BookmarksDialog::jumpToSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    // The callback gets a copy of the row. The dialog closes even when no callback is set.
    const db::Bookmark chosen = shown_[static_cast<std::size_t>(row)];
    if (jump_) jump_(chosen);
    accept();
}

void BookmarksDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const int id = shown_[static_cast<std::size_t>(row)].id;
    db::DeleteBookmark(id);
    // shown_, all_ and the list item are all removed, which keeps shown_ aligned with the list
    // rows. takeItem gives up ownership, hence the delete.
    shown_.erase(shown_.begin() + row);
    std::erase_if(all_, [id](const db::Bookmark& b) { return b.id == id; });
    delete list_->takeItem(row);
    const int next = selectionAfterRemoval(row, list_->count());
    if (next >= 0) list_->setCurrentRow(next);
    speech::speak(i18n::tr("Bookmark removed"), true);
}

bool BookmarksDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isListKey(key)) return QDialog::eventFilter(watched, event);
    // The list keeps these keys from shortcuts and from the dialog's default handling.
    event->accept();
    // ShortcutOverride is only claimed so that no shortcut takes the key. The action runs on the
    // KeyPress that follows, once per key.
    if (event->type() == QEvent::ShortcutOverride) return true;
    switch (key->key()) {
    case Qt::Key_Delete: removeSelected(); break;
    case Qt::Key_Escape: reject(); break;
    default: jumpToSelected(); break;
    }
    return true;
}

void openBookmarksDialog(QWidget* parent, const std::string& currentPath, JumpAction jump) {
    BookmarksDialog dialog(currentPath, std::move(jump), parent);
    dialog.exec();
}

}  // namespace history
