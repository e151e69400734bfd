// The YouTube dialog (Ctrl+Y): a search field, the result list, Load More, Download and Close.
// Modeless, one at a time, owned by the main window. Enter in the field searches (or expands a
// playlist address, or plays a video address); Enter or a double-click in the list plays the
// selected result; the selection reaching the last row loads the next page in the background.
// Tool runs that the user waits for (search, Load More, Download, playing) go to a worker while
// the window keeps painting; Escape cancels them.
#pragma once

#include "youtube/search.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace youtube {

// What a background page load brings back (message 1030 to the dialog).
struct PageLoad {
    std::uint64_t dialogId = 0;  // the dialog that asked
    int selectedIndex = -1;
    SearchPage page;
};

class YouTubeDialog : public QDialog {
public:
    explicit YouTubeDialog(QWidget* parent);
    ~YouTubeDialog() override;

    std::uint64_t id() const { return id_; }
    // Message 1030: appends a background page (when it is this dialog's).
    void pageLoaded(const PageLoad& load);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void loadMore();
    void startBackgroundLoad();
    void download();
    bool playSelected();
    void showRows();
    void appendRows(const SearchResults& rows);
    SearchRequest nextRequest() const;
    const SearchResult* selected() const;

    const std::uint64_t id_;
    SearchResults results_;
    std::string query_;
    std::string nextPageToken_;
    int toolCount_ = 0;
    bool playlistMode_ = false;
    std::string playlistId_;
    bool loadingMore_ = false;

    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* loadMore_ = nullptr;
    QPushButton* download_ = nullptr;
};

// Command 105: brings the open dialog forward, or opens one when the tool is available (a
// warning box otherwise).
void openYouTubeDialog(QWidget* owner);
// The open dialog, or nullptr.
YouTubeDialog* youTubeDialog();
// Message 1030's handler: gives the page to the dialog that asked, if it is still open.
void onPageLoaded(const PageLoad& load);

}  // namespace youtube
