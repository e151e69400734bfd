// The Bookmarks dialog (Ctrl+M): lists the bookmarks of the current file or all of them,
// newest first. Enter (or a double-click) jumps to the selected one and closes, Delete removes
// it, Escape closes. Modal, resizable, owned by the main window.
#pragma once

#include "storage/database.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

namespace history {

// Called with the chosen bookmark; the shell plays it (see jumpToBookmark in bookmarks.h).
using JumpAction = std::function<void(const db::Bookmark&)>;

class BookmarksDialog : public QDialog {
public:
    // `currentPath` is the current queue entry, empty when there is none. The bookmarks are
    // read once, here.
    BookmarksDialog(const std::string& currentPath, JumpAction jump, QWidget* parent = nullptr);

private:
    void fill();
    // Both false when no bookmark is selected.
    bool jumpToSelected();
    bool removeSelected();

    std::string currentPath_;
    JumpAction jump_;
    std::vector<db::Bookmark> all_;
    std::vector<db::Bookmark> shown_;  // row i of the list is shown_[i]
    QComboBox* view_ = nullptr;
    QListWidget* list_ = nullptr;
};

// Shows the dialog modally; returns when it closes.
void openBookmarksDialog(QWidget* parent, const std::string& currentPath, JumpAction jump);

}  // namespace history
