// The Song History dialog (Ctrl+Shift+H): the titles internet streams announced, newest
// first, with their capture times. Copy (or Ctrl+C in the list) puts the selected title on the
// clipboard; Clear empties the history after a Yes/No question; Escape closes. Modal,
// resizable, owned by the main window. Titles captured while it is open show next time.
#pragma once

#include "storage/database.h"

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;

namespace history {

// Asks whether to clear the history; true = yes. The default asks with a question box.
using ConfirmClear = std::function<bool(QWidget* dialog)>;

class SongHistoryDialog : public QDialog {
public:
    explicit SongHistoryDialog(QWidget* parent = nullptr, ConfirmClear confirmClear = {});

private:
    void fill();
    // False when no title is selected.
    bool copySelected();
    void clearAll();

    ConfirmClear confirmClear_;
    std::vector<db::SongHistoryEntry> entries_;  // row i of the list is entries_[i]
    QListWidget* list_ = nullptr;
};

// Command 990: shows the dialog modally; returns when it closes.
void openSongHistory(QWidget* parent);

}  // namespace history
