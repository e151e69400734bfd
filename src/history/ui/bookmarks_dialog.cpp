/*
 * Shows a modal list of bookmarks that the user can jump to or delete, filtered by a combo box
 * between the current file and all bookmarks. The constructor reads every bookmark once into all_.
 * fill derives shown_ from all_ for the chosen view and rebuilds the list, so list row i is always
 * shown_[i]. Removal deletes the bookmark from the database, from both vectors and from the list,
 * so switching views afterwards does not bring it back. A jump hands a copy of the chosen bookmark
 * to the caller's JumpAction and then accepts the dialog.
 */
#include "history/ui/bookmarks_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "history/bookmarks.h"
#include "platform/speech_queue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace history {

BookmarksDialog::BookmarksDialog(const std::string& currentPath, JumpAction jump, QWidget* parent)
    : QDialog(parent), currentPath_(currentPath), jump_(std::move(jump)), all_(db::ListBookmarks()) {
    dialogkit::setUpDialog(*this, "Bookmarks", QSize(300, 200), QSize(420, 320));

    view_ = new QComboBox(this);
    view_->setObjectName("bookmarkView");
    // fill casts the combo index straight to BookmarkView, so these two items must stay in the
    // order of that enum's values.
    view_->addItem(dialogkit::qtr("Current file"));
    view_->addItem(dialogkit::qtr("All bookmarks"));
    auto* showLabel = dialogkit::buddyLabel("&Show:", view_, this);

    list_ = new dialogkit::ListWidget(this);
    list_->setObjectName("bookmarkList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* hint = new QLabel(dialogkit::qtr("Enter = jump, Delete = remove, Escape = close"), this);
    hint->setBuddy(list_);
    list_->setAccessibleName(dialogkit::qtr("Bookmarks"));
    list_->setAccessibleDescription(hint->text());

    auto* close = dialogkit::button("Close", this);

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

    // This is set before currentIndexChanged is connected, so the first choice does not trigger
    // fill. fill runs once, explicitly, just below.
    view_->setCurrentIndex(static_cast<int>(initialView(currentPath_)));
    dialogkit::exposeComboValue(view_);
    fill();

    auto* keys = new dialogkit::ListKeys(list_);
    keys->onEnter([this] { return jumpToSelected(); });
    keys->on(Qt::Key_Delete, Qt::NoModifier, [this] { return removeSelected(); });
    // The focus stays on the combo box, where the user changes the view.
    connect(view_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { jumpToSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus();
}

void BookmarksDialog::fill() {
    list_->clear();
    shown_ = shownBookmarks(all_, static_cast<BookmarkView>(view_->currentIndex()), currentPath_);
    for (const db::Bookmark& b : shown_) list_->addItem(QString::fromStdString(b.label));
    if (!shown_.empty()) list_->setCurrentRow(0);
}

bool BookmarksDialog::jumpToSelected() {
    const int row = list_->currentRow();
    // currentRow is -1 when the list is empty or nothing is selected. Returning false reports that
    // no bookmark was acted on.
    if (row < 0 || row >= static_cast<int>(shown_.size())) return false;
    const db::Bookmark chosen = shown_[static_cast<std::size_t>(row)];
    // An empty JumpAction is allowed; the dialog then just closes.
    if (jump_) jump_(chosen);
    accept();
    return true;
}

bool BookmarksDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return false;
    const int id = shown_[static_cast<std::size_t>(row)].id;
    db::DeleteBookmark(id);
    // Erasing the same row from shown_ and from the list keeps row i aligned with shown_[i].
    // Erasing by id from all_ keeps the deletion when the view changes.
    shown_.erase(shown_.begin() + row);
    std::erase_if(all_, [id](const db::Bookmark& b) { return b.id == id; });
    delete list_->takeItem(row);
    const int next = selectionAfterRemoval(row, list_->count());
    // Only a non-negative row is selected; after a negative result nothing is selected.
    if (next >= 0) list_->setCurrentRow(next);
    speech::speak(i18n::tr("Bookmark removed"), true);
    return true;
}

void openBookmarksDialog(QWidget* parent, const std::string& currentPath, JumpAction jump) {
    // The dialog lives on the stack; exec blocks until it closes, and the dialog is destroyed on
    // return.
    BookmarksDialog dialog(currentPath, std::move(jump), parent);
    dialog.exec();
}

}  // namespace history
