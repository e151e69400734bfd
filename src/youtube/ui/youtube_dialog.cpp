/*
 * Implements the single, modeless YouTube dialog. A search, a playlist expansion or Load More
 * waits on a worker through waitForPage. Reaching the last row instead starts a background search,
 * whose page comes back as a message through onPageLoaded and pageLoaded. The dialog id stamped on
 * each request lets pages from a dialog that has since closed be dropped. results_ always mirrors
 * the list's rows in order, and the list's row index is used to look up results_.
 */
#include "youtube/ui/youtube_dialog.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "platform/ui_bridge.h"
#include "storage/settings.h"
#include "youtube/addresses.h"
#include "youtube/playback.h"
#include "youtube/tool_path.h"
#include "youtube/tool_wait.h"
#include "youtube/workers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace youtube {
namespace {


constexpr int kMaxQueryChars = 512;

// The pointer becomes null when the dialog deletes itself on close, so a new one can be opened
// after that.
QPointer<YouTubeDialog> openDialog;
// Each new dialog takes the next id, so a page addressed to an earlier dialog never matches a
// later one.
std::atomic<std::uint64_t> lastDialogId {0};

std::string moreLoadedText(std::size_t n) {
    return i18n::countText(static_cast<long long>(n), "ONE_MORE_LOADED", "more loaded");
}

// Runs a search request on a worker while the user waits; nullopt-like `ok == false` with
// `cancelled` set when Escape stopped it.
bool waitForPage(const SearchRequest& request, bool playlist, const std::string& playlistId, SearchPage& out) {
    // The page is shared with the worker, which may still be writing after a cancel. It is copied
    // out only when the run finished.
    auto page = std::make_shared<SearchPage>();
    const bool finished = waitForTool(
        [request, playlist, playlistId, page](const net::CancelToken& cancel) {
            *page = playlist ? expandPlaylist(playlistId, cancel) : searchYouTube(request, cancel);
        },
        "");
    if (finished) out = *page;
    return finished;
}

}  // namespace

// The id is taken before anything else, so every request this dialog makes carries it.
YouTubeDialog::YouTubeDialog(QWidget* parent) : QDialog(parent), id_(++lastDialogId) {
    dialogkit::setUpDialog(*this, "YouTube", QSize(400, 300), QSize(560, 420));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    edit_ = new QLineEdit(this);
    edit_->setObjectName("youTubeSearch");
    edit_->setMaxLength(kMaxQueryChars);
    auto* editLabel = dialogkit::buddyLabel("&Search or paste URL:", edit_, this);

    list_ = new dialogkit::ListWidget(this);
    list_->setObjectName("youTubeResults");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* listLabel = dialogkit::buddyLabel("&Results:", list_, this);

    loadMore_ = dialogkit::button("&Load More", this);
    download_ = dialogkit::button("&Download", this);
    auto* close = dialogkit::button("Close", this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loadMore_);
    buttons->addWidget(download_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editLabel);
    layout->addWidget(edit_);
    layout->addWidget(listLabel);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setTabOrder(edit_, list_);
    setTabOrder(list_, loadMore_);
    setTabOrder(loadMore_, download_);
    setTabOrder(download_, close);

    // The filter catches Enter in the field, so it searches instead of pressing a default button.
    edit_->installEventFilter(this);
    auto* keys = new dialogkit::ListKeys(list_);
    keys->onEnter([this] { return playSelected(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { playSelected(); });
    // Moving onto the last row starts a background load. startBackgroundLoad ignores the request
    // while a load is running or when there is no next page.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row == list_->count() - 1) startBackgroundLoad();
    });
    connect(loadMore_, &QPushButton::clicked, this, [this] { loadMore(); });
    connect(download_, &QPushButton::clicked, this, [this] { download(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    showRows();
    edit_->setFocus();
}

YouTubeDialog::~YouTubeDialog() = default;

bool YouTubeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter counts with no modifier apart from the keypad flag, so Shift+Enter and the like
        // are passed on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            search();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every row already held is sent as known, so the next page can leave them out. The token and tool
// count carry over from the previous page.
SearchRequest YouTubeDialog::nextRequest() const {
    SearchRequest r;
    r.query = query_;
    r.pageToken = nextPageToken_;
    r.toolCount = toolCount_;
    r.apiKey = storage::youTubeApiKey();
    r.knownIds.reserve(results_.size());
    for (const SearchResult& row : results_) r.knownIds.push_back(row.videoId);
    return r;
}

// All state is reset and the list emptied before any network work, so an earlier query's rows
// never mix with this one.
void YouTubeDialog::search() {
    const std::string text = dialogkit::u8(edit_->text().left(kMaxQueryChars));
    if (text.empty()) return;
    query_ = text;
    results_.clear();
    nextPageToken_.clear();
    toolCount_ = 0;
    playlistMode_ = false;
    showRows();

    // A playlist address is expanded in place, and a video address is played at once without
    // listing anything. Any other address falls through to a plain search.
    if (looksLikeYouTubeAddress(text)) {
        const ParsedAddress address = parseYouTubeAddress(text);
        if (address.kind == AddressKind::kPlaylist) {
            playlistMode_ = true;
            playlistId_ = address.id;
            SearchPage page;
            // On a cancel the dialog keeps the cleared list and says nothing more.
            if (!waitForPage({}, true, playlistId_, page)) return;
            results_ = std::move(page.rows);
            showRows();
            speech::speak(i18n::tr("Playlist loaded"), true);
            return;
        }
        if (address.kind == AddressKind::kVideo) {
            playYouTubeVideo(SearchResult {address.id, {}, {}, {}});
            return;
        }
    }

    speech::speak(i18n::tr("Searching"), true);
    SearchPage page;
    if (!waitForPage(nextRequest(), false, {}, page)) return;
    results_ = std::move(page.rows);
    nextPageToken_ = page.nextPageToken;
    toolCount_ = page.toolCount;
    showRows();
    if (page.ok) speech::speak(i18n::countText(static_cast<long long>(results_.size()), "ONE_RESULT", "results"));
    else speech::speak(i18n::tr("No results or search failed"));
}

// Refused while a background load runs, so the same page is never fetched twice at once.
void YouTubeDialog::loadMore() {
    if (nextPageToken_.empty() || loadingMore_) return;
    speech::speak(i18n::tr("Loading more"), true);
    SearchPage page;
    if (!waitForPage(nextRequest(), false, {}, page)) return;
    nextPageToken_ = page.nextPageToken;
    toolCount_ = page.toolCount;
    appendRows(page.rows);
    speech::speak(moreLoadedText(page.rows.size()));
}

void YouTubeDialog::startBackgroundLoad() {
    if (loadingMore_ || nextPageToken_.empty()) return;
    loadingMore_ = true;
    speech::speak(i18n::tr("Loading more"), true);
    const SearchRequest request = nextRequest();
    // The worker captures the dialog id, the current row and a copy of the request, never `this`,
    // because the dialog may close before the page arrives.
    const bool started = startWorker([dialogId = id_, row = list_->currentRow(), request](const net::CancelToken& stop) {
        ui::postPayloadToMainWindow(ui::kMsgYouTubePageLoaded, 0, PageLoad {dialogId, row, searchYouTube(request, stop)});
    });
    // If no worker started, the flag is cleared, so a later move can try again.
    if (!started) loadingMore_ = false;
}

void YouTubeDialog::pageLoaded(const PageLoad& load) {
    // A page meant for an earlier dialog is dropped without touching this one's state.
    if (load.dialogId != id_) return;
    loadingMore_ = false;
    nextPageToken_ = load.page.nextPageToken;
    toolCount_ = load.page.toolCount;
    SearchResults fresh;
    for (const SearchResult& r : load.page.rows) {
        // Rows whose video id is already listed are skipped, so a page that overlaps earlier
        // results adds only new rows.
        const bool known = std::any_of(results_.begin(), results_.end(), [&](const SearchResult& k) { return k.videoId == r.videoId; });
        if (!known) fresh.push_back(r);
    }
    appendRows(fresh);
    // The row saved at request time is restored only when the list now has no current row and that
    // row still exists.
    if (load.selectedIndex >= 0 && load.selectedIndex < list_->count() && list_->currentRow() < 0)
        list_->setCurrentRow(load.selectedIndex);
    if (!fresh.empty()) speech::speak(moreLoadedText(fresh.size()));
}

void YouTubeDialog::download() {
    const SearchResult* r = selected();
    if (!r) return;
    downloadWithAnnouncements(*r);
}

bool YouTubeDialog::playSelected() {
    const SearchResult* r = selected();
    if (!r) return false;
    playYouTubeVideo(*r);
    return true;
}

const SearchResult* YouTubeDialog::selected() const {
    const int row = list_->currentRow();
    // The row is checked against results_ as well as against -1, so a mismatch between the list
    // and results_ gives nullptr instead of a bad index.
    if (row < 0 || row >= static_cast<int>(results_.size())) return nullptr;
    return &results_[static_cast<std::size_t>(row)];
}

void YouTubeDialog::showRows() {
    list_->clear();
    for (const SearchResult& r : results_) list_->addItem(dialogkit::qs(resultLine(r)));
    // The first row becomes current, and Load More is enabled only while a next-page token exists.
    if (!results_.empty()) list_->setCurrentRow(0);
    loadMore_->setEnabled(!nextPageToken_.empty());
}

// Because the list's signals are blocked, adding rows cannot emit currentRowChanged and so cannot
// start another background load.
void YouTubeDialog::appendRows(const SearchResults& rows) {
    // Only the new rows are added: the selection and what the reader said stay as they were.
    const QSignalBlocker quiet(list_);
    for (const SearchResult& r : rows) {
        results_.push_back(r);
        list_->addItem(dialogkit::qs(resultLine(r)));
    }
    loadMore_->setEnabled(!nextPageToken_.empty());
}

void openYouTubeDialog(QWidget* owner) {
    // Only one dialog exists at a time: a second command brings the open one forward.
    if (openDialog) {
        openDialog->raise();
        openDialog->activateWindow();
        return;
    }
    if (!isToolAvailable()) {
        dialogkit::showMessage(owner, QMessageBox::Warning, dialogkit::qtr("YouTube"),
                               dialogkit::qtr("yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab."));
        return;
    }
    openDialog = new YouTubeDialog(owner);
    openDialog->show();
    // A window that is not modal gets the keyboard only when asked for (without a window
    // manager, never by itself).
    openDialog->activateWindow();
}

YouTubeDialog* youTubeDialog() { return openDialog.data(); }

// The page is ignored when no dialog is open, and pageLoaded also drops it when the ids differ.
void onPageLoaded(const PageLoad& load) {
    if (openDialog) openDialog->pageLoaded(load);
}

}  // namespace youtube
