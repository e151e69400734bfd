/*
 * Provides the Podcasts dialog: a Subscriptions tab (subscription list, episode list, description
 * box) and a Search tab (directory search, results, subscribe, OPML import, add by URL).
 * subscriptions_, episodes_ and results_ hold the data behind each list, row for row, and
 * fillSubscriptions reloads the first from the database after every change. Each network step goes
 * through runWork, and a false return means the work was abandoned, so the caller drops its
 * result. The description box is filled from a posted ShowDescriptionEvent, and every outcome is
 * announced through the speech queue.
 */
#include "podcasts/ui/podcasts_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "platform/speech_queue.h"
#include "podcasts/download_manager.h"
#include "podcasts/episode_entry.h"
#include "podcasts/feed_fetch.h"
#include "podcasts/feed_text.h"
#include "podcasts/opml.h"
#include "podcasts/ui/add_podcast_dialog.h"
#include "storage/settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

namespace podcasts {
namespace {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

// Every announcement passes true as the second argument; importOpml alone passes false after a
// cancel, so that its summary follows what was already said.
void say(const std::string& text) { speech::speak(text, true); }
void sayKey(const char* key) { say(i18n::tr(key)); }

// Message 32780 inside the dialog.
class ShowDescriptionEvent : public QEvent {
public:
    // The custom event type is registered once, through a function-local static, and reused;
    // event() compares incoming events against it.
    static QEvent::Type eventType() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    // Carries the row to describe; a row outside episodes_, including -1 for an empty list, makes
    // showDescription clear the box.
    explicit ShowDescriptionEvent(int index) : QEvent(eventType()), index(index) {}
    const int index;
};

// Enter in a line edit runs its action and goes no further (no button is pressed).
class EnterKey : public QObject {
public:
    // The filter is a child of the widget, so it is deleted with it; it installs itself, so
    // creating it is the only call needed.
    EnterKey(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    // Only plain or keypad Enter is taken; with Shift, Ctrl or Alt held the key goes on. Returning
    // true swallows the event, so the dialog's keyPressEvent never sees it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

// The description box puts its caret at the start whenever it gets the focus.
class CaretAtStart : public QObject {
public:
    explicit CaretAtStart(QPlainTextEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Returns false, so the focus event still reaches the edit after the caret has been moved.
        if (e->type() == QEvent::FocusIn) edit_->moveCursor(QTextCursor::Start);
        return false;
    }

private:
    QPlainTextEdit* edit_;
};

// The rows are sorted, so episodes are played or downloaded in list order whatever order they were
// selected in.
std::vector<int> selectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

PodcastsDialog::PodcastsDialog(PodcastServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    dialogkit::setUpDialog(*this, "Podcasts", QSize(400, 250), QSize(720, 480));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("podcastTabs");

    // Subscriptions tab.
    auto* subsPage = new QWidget(tabs_);
    subscriptionList_ = new dialogkit::ListWidget(subsPage);
    subscriptionList_->setObjectName("subscriptionList");
    subscriptionList_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* subsLabel = dialogkit::buddyLabel("&Subscriptions:", subscriptionList_, subsPage);
    episodeList_ = new dialogkit::ListWidget(subsPage);
    episodeList_->setObjectName("episodeList");
    episodeList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* episodesLabel = dialogkit::buddyLabel("&Episodes:", episodeList_, subsPage);
    description_ = new QPlainTextEdit(subsPage);
    description_->setObjectName("episodeDescription");
    description_->setReadOnly(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    description_->setAccessibleName(qtr("Description"));
    new CaretAtStart(description_);
    auto* help = new QLabel(qtr("Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close"), subsPage);
    help->setWordWrap(true);
    subscriptionList_->setAccessibleDescription(help->text());
    episodeList_->setAccessibleDescription(help->text());
    auto* downloadButton = dialogkit::button("&Download", subsPage);
    auto* downloadAllButton = dialogkit::button("Download &All", subsPage);
    auto* exportButton = dialogkit::button("&Export OPML...", subsPage);
    auto* refreshButton = dialogkit::button("&Refresh", subsPage);

    auto* left = new QVBoxLayout;
    left->addWidget(subsLabel);
    left->addWidget(subscriptionList_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(episodesLabel);
    // Stretch factors 55 and 45 split the right column's height between the episode list and the
    // description box; the left column gets one third of the width.
    right->addWidget(episodeList_, 55);
    right->addWidget(description_, 45);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    auto* subsButtons = new QHBoxLayout;
    subsButtons->addWidget(exportButton);
    subsButtons->addStretch(1);
    subsButtons->addWidget(downloadButton);
    subsButtons->addWidget(downloadAllButton);
    subsButtons->addWidget(refreshButton);
    auto* subsLayout = new QVBoxLayout(subsPage);
    subsLayout->addLayout(lists, 1);
    subsLayout->addWidget(help);
    subsLayout->addLayout(subsButtons);
    tabs_->addTab(subsPage, qtr("Subscriptions"));

    // Search tab.
    auto* searchPage = new QWidget(tabs_);
    searchEdit_ = new QLineEdit(searchPage);
    searchEdit_->setObjectName("searchTerm");
    searchEdit_->setMaxLength(255);
    auto* searchLabel = dialogkit::buddyLabel("&Search iTunes:", searchEdit_, searchPage);
    auto* searchButton = dialogkit::button("&Search", searchPage);
    resultList_ = new dialogkit::ListWidget(searchPage);
    resultList_->setObjectName("searchResults");
    resultList_->setSelectionMode(QAbstractItemView::SingleSelection);
    resultList_->setAccessibleName(qtr("Search"));
    auto* searchHelp = new QLabel(qtr("Enter = preview, Escape = close"), searchPage);
    resultList_->setAccessibleDescription(searchHelp->text());
    auto* subscribeButton = dialogkit::button("S&ubscribe", searchPage);
    auto* importButton = dialogkit::button("&Import OPML...", searchPage);
    auto* addUrlButton = dialogkit::button("&Add URL...", searchPage);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(searchEdit_, 1);
    searchRow->addWidget(searchButton);
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(searchHelp, 1);
    searchButtons->addWidget(subscribeButton);
    searchButtons->addWidget(importButton);
    searchButtons->addWidget(addUrlButton);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(resultList_, 1);
    searchLayout->addLayout(searchButtons);
    tabs_->addTab(searchPage, qtr("Search"));

    dialogkit::tabsWithClose(*this, tabs_);

    // Each tab page has its own chain of tab order, one starting at the subscription list and the
    // other at the search field.
    setTabOrder(subscriptionList_, episodeList_);
    setTabOrder(episodeList_, description_);
    setTabOrder(description_, exportButton);
    setTabOrder(exportButton, downloadButton);
    setTabOrder(downloadButton, downloadAllButton);
    setTabOrder(downloadAllButton, refreshButton);
    setTabOrder(searchEdit_, searchButton);
    setTabOrder(searchButton, resultList_);
    setTabOrder(resultList_, subscribeButton);
    setTabOrder(subscribeButton, importButton);
    setTabOrder(importButton, addUrlButton);

    auto* subsKeys = new dialogkit::ListKeys(subscriptionList_);
    subsKeys->onEnter([this] {
        openSelectedSubscription();
        return true;
    });
    // The Delete handler returns unsubscribe's result, which is false only when no subscription is
    // selected; the Ctrl+Up and Ctrl+Down handlers always return true.
    subsKeys->on(Qt::Key_Delete, Qt::NoModifier, [this] { return unsubscribe(); });
    subsKeys->on(Qt::Key_Up, Qt::ControlModifier, [this] { return moveSubscription(-1); });
    subsKeys->on(Qt::Key_Down, Qt::ControlModifier, [this] { return moveSubscription(+1); });
    subsKeys->on(Qt::Key_F5, Qt::NoModifier, [this] {
        refresh();
        return true;
    });
    auto* episodeKeys = new dialogkit::ListKeys(episodeList_);
    episodeKeys->onEnter([this] {
        playSelected();
        return true;
    });
    episodeKeys->on(Qt::Key_F5, Qt::NoModifier, [this] {
        refresh();
        return true;
    });
    auto* resultKeys = new dialogkit::ListKeys(resultList_);
    resultKeys->onEnter([this] {
        preview();
        return true;
    });
    new EnterKey(searchEdit_, [this] { search(); });

    connect(subscriptionList_, &QListWidget::itemDoubleClicked, this, [this] { openSelectedSubscription(); });
    // A double-click plays only the caret row, without chapters, while Enter plays the whole
    // selection through playSelected.
    connect(episodeList_, &QListWidget::itemDoubleClicked, this, [this] { playCaretEpisode(); });
    connect(episodeList_, &QListWidget::currentRowChanged, this, [this] { describeCaret(); });
    connect(resultList_, &QListWidget::itemDoubleClicked, this, [this] { subscribe(); });
    connect(downloadButton, &QPushButton::clicked, this, [this] { download(false); });
    connect(downloadAllButton, &QPushButton::clicked, this, [this] { download(true); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportOpml(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(subscribeButton, &QPushButton::clicked, this, [this] { subscribe(); });
    connect(importButton, &QPushButton::clicked, this, [this] { importOpml(); });
    connect(addUrlButton, &QPushButton::clicked, this, [this] { addUrl(); });

    // With no caret yet, the previous row is -1 and clamps to 0, so the first subscription starts
    // out current.
    fillSubscriptions();
    tabs_->setCurrentIndex(0);
    subscriptionList_->setFocus();
}

bool PodcastsDialog::event(QEvent* e) {
    // This handles the description event posted by loadEpisodes and describeCaret; all other
    // events go to QDialog.
    if (e->type() == ShowDescriptionEvent::eventType()) {
        showDescription(static_cast<ShowDescriptionEvent*>(e)->index);
        return true;
    }
    return QDialog::event(e);
}

void PodcastsDialog::keyPressEvent(QKeyEvent* e) {
    // Enter acts on the focused control alone: a focused button presses itself, lists and the
    // search field take it first; anywhere else it does nothing (no default button).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The same token is captured by both the job and the cancel action. Without waitForWork, the job
// runs at once on the calling thread and cannot be cancelled, so true is returned.
bool PodcastsDialog::runWork(std::function<void(const net::CancelToken&)> work) {
    net::CancelToken token;
    auto job = [work = std::move(work), token] { work(token); };
    if (!services_.waitForWork) {
        job();
        return true;
    }
    return services_.waitForWork(job, [token] { token.cancel(); }, std::string());
}

// The row to select is chosen in this order: the row whose id equals selectId, else the previous
// row clamped to the new size, else none when the list is empty. Example: with row 4 of 5 deleted,
// clamp(4, 0, 3) selects row 3.
void PodcastsDialog::fillSubscriptions(int selectId) {
    const int previous = subscriptionList_->currentRow();
    subscriptions_ = db::ListSubscriptions();
    QStringList rows;
    int caret = -1;
    for (std::size_t i = 0; i < subscriptions_.size(); ++i) {
        rows << qs(subscriptions_[i].name);
        if (subscriptions_[i].id == selectId) caret = int(i);
    }
    if (caret < 0 && !subscriptions_.empty()) caret = std::clamp(previous, 0, int(subscriptions_.size()) - 1);
    dialogkit::showRows(subscriptionList_, rows, caret);
}

const db::PodcastSubscription* PodcastsDialog::selectedSubscription() const {
    const int row = subscriptionList_->currentRow();
    // The caret row must also be selected; with a caret on an unselected row, every action that
    // needs a subscription does nothing.
    if (row < 0 || row >= int(subscriptions_.size()) || !subscriptionList_->currentItem()->isSelected()) return nullptr;
    return &subscriptions_[std::size_t(row)];
}

void PodcastsDialog::loadEpisodes(const std::string& feedUrl) {
    episodeList_->clear();
    // The lists are cleared first, so a failed or cancelled fetch leaves them empty rather than
    // showing the previous feed.
    episodes_.clear();
    description_->clear();
    sayKey("Loading episodes");
    // The result is shared with the job, so it stays alive wherever waitForWork runs it.
    auto result = std::make_shared<FeedResult>();
    if (!runWork([result, feedUrl](const net::CancelToken& c) { *result = fetchFeed(feedUrl, {}, c); })) return;
    if (!result->ok) {
        sayKey("Failed to load episodes");
        if (services_.showText)
            services_.showText(this, qtr("Podcast Load Failed"), qs(feedReport(feedUrl, result->diagnostics)));
        return;
    }
    episodes_ = std::move(result->episodes);
    feedName_ = result->channelTitle;
    QStringList rows;
    for (const Episode& e : episodes_) rows << qs(episodeRowText(e));
    lastDescribedIndex_ = -1;
    {
        // The blocker stops currentRowChanged from reaching describeCaret while rows are filled.
        // Row 0 is then described through one event posted here, and lastDescribedIndex_ = 0 makes
        // describeCaret skip a later move to row 0.
        const QSignalBlocker quiet(episodeList_);
        dialogkit::showRows(episodeList_, rows, 0);
    }
    lastDescribedIndex_ = 0;
    QCoreApplication::postEvent(this, new ShowDescriptionEvent(0));
    say(i18n::countFormat(static_cast<long long>(episodes_.size()), "%d episode", "%d episodes"));
}

void PodcastsDialog::openSelectedSubscription() {
    const db::PodcastSubscription* s = selectedSubscription();
    if (!s) return;
    // currentPodcastId_ is set before loading and is later used by download to pick the feed's
    // folder name.
    currentPodcastId_ = s->id;
    const std::string url = s->feedUrl;
    loadEpisodes(url);
    if (!episodes_.empty()) episodeList_->setFocus();
}

void PodcastsDialog::refresh() {
    const db::PodcastSubscription* s = selectedSubscription();
    if (!s) return;
    const int id = s->id;
    // The id and URL are copied out of subscriptions_ before the fetch runs.
    const std::string url = s->feedUrl;
    loadEpisodes(url);
    // The subscription is marked updated whatever the fetch's outcome, including when it was
    // cancelled.
    db::MarkSubscriptionUpdated(id);
}

bool PodcastsDialog::unsubscribe() {
    const db::PodcastSubscription* s = selectedSubscription();
    if (!s) return false;
    // The subscription is copied before the question is asked. A "No" answer also returns true.
    const db::PodcastSubscription chosen = *s;
    const QString question = qtr("Unsubscribe from \"") + qs(chosen.name) + "\"?";
    if (!dialogkit::askYesNo(this, qtr("Unsubscribe"), question)) return true;
    db::DeleteSubscription(chosen.id);
    if (currentPodcastId_ == chosen.id) currentPodcastId_ = -1;
    fillSubscriptions();
    sayKey("Unsubscribed");
    return true;
}

bool PodcastsDialog::moveSubscription(int delta) {
    const int row = subscriptionList_->currentRow();
    const int target = row + delta;
    // Moving past either end, or with nothing selected, changes nothing but still returns true.
    if (!selectedSubscription() || target < 0 || target >= int(subscriptions_.size())) return true;
    std::vector<db::PodcastSubscription> order = subscriptions_;
    std::swap(order[std::size_t(row)], order[std::size_t(target)]);
    const db::PodcastSubscription moved = order[std::size_t(target)];
    // The whole swapped order is saved, and the list is refilled with the moved subscription
    // selected.
    db::SaveSubscriptionOrder(order);
    fillSubscriptions(moved.id);
    const int now = subscriptionList_->currentRow();
    // The announcement names the row now above the moved one. Example: moving row 2 up places it
    // at row 1, announced as moved below the name at row 0; landing at row 0 says "moved to top".
    if (now > 0) say(moved.name + i18n::tr(" moved below ") + subscriptions_[std::size_t(now - 1)].name);
    else say(moved.name + i18n::tr(" moved to top"));
    return true;
}

void PodcastsDialog::playSelected() {
    std::vector<Episode> chosen;
    for (int row : selectedRows(episodeList_))
        if (row < int(episodes_.size())) chosen.push_back(episodes_[std::size_t(row)]);
    if (chosen.empty()) return;
    auto chapters = std::make_shared<std::vector<tags::Chapter>>();
    // Chapters are fetched only from the first chosen episode's chaptersUrl and passed along with
    // the whole list. Cancelling that fetch plays nothing.
    const std::string chaptersUrl = chosen.front().chaptersUrl;
    if (!chaptersUrl.empty() &&
        !runWork([chapters, chaptersUrl](const net::CancelToken& c) { *chapters = fetchChapters(chaptersUrl, c); }))
        return;
    play(chosen, feedName_, *chapters);
    if (chosen.size() > 1) say(i18n::trNumbers("Playing %d episodes", {static_cast<long long>(chosen.size())}));
    else sayKey("Playing");
}

void PodcastsDialog::playCaretEpisode() {
    const int row = episodeList_->currentRow();
    if (row < 0 || row >= int(episodes_.size())) return;
    play({episodes_[std::size_t(row)]}, feedName_, {});
    sayKey("Playing");
}

void PodcastsDialog::play(const std::vector<Episode>& episodes, const std::string& feedName,
                          const std::vector<tags::Chapter>& chapters) {
    // Nothing happens when no play service was given. Each episode becomes one queue entry,
    // labelled with feedName.
    if (!services_.play) return;
    playlist::Items entries;
    for (const Episode& e : episodes) entries.push_back(queueEntry(e, feedName));
    services_.play(entries, chapters);
}

void PodcastsDialog::describeCaret() {
    const int row = episodeList_->currentRow();
    // No new event is posted when the caret has not moved off the described row.
    if (row == lastDescribedIndex_) return;
    lastDescribedIndex_ = row;
    QCoreApplication::postEvent(this, new ShowDescriptionEvent(row));
}

void PodcastsDialog::showDescription(int index) {
    // An index out of range (-1, or one left over from a list that has since been reloaded) clears
    // the box instead.
    if (index < 0 || index >= int(episodes_.size())) {
        description_->clear();
        return;
    }
    description_->setPlainText(qs(htmlToText(episodes_[std::size_t(index)].description)));
    description_->moveCursor(QTextCursor::Start);
}

void PodcastsDialog::download(bool all) {
    std::vector<Episode> chosen;
    if (all) {
        if (episodes_.empty()) return sayKey("No episodes loaded");
        // Download All takes every loaded episode; otherwise only the selected rows, dropping any
        // past the end of episodes_.
        chosen = episodes_;
    } else {
        for (int row : selectedRows(episodeList_))
            if (row < int(episodes_.size())) chosen.push_back(episodes_[std::size_t(row)]);
        if (chosen.empty()) return sayKey("No episode selected");
    }
    const storage::Settings::Downloads& settings = storage::settings().downloads;
    if (settings.path.empty()) return sayKey("Please set a downloads folder in Options");
    std::string feedName;
    // A feed subfolder name is used only when organizeByFeed is on and currentPodcastId_ matches a
    // subscription; otherwise it stays empty.
    if (settings.organizeByFeed)
        for (const db::PodcastSubscription& s : subscriptions_)
            if (s.id == currentPodcastId_) feedName = s.name;
    const std::string folder = downloadFolder(settings.path, feedName);
    std::error_code ec;
    // Errors from creating the folder are collected in ec and not reported here.
    std::filesystem::create_directories(folder, ec);
    // The existence check lets planDownloads count files already on disk in plan.skipped instead
    // of making jobs for them.
    DownloadPlan plan = planDownloads(chosen, folder, [](const std::string& path) {
        std::error_code e;
        return std::filesystem::exists(path, e);
    });
    // Any job whose path does not lie inside the target folder is removed before anything is
    // queued.
    std::erase_if(plan.jobs, [&](const DownloadJob& j) { return !liesInside(j.path, folder); });
    const long long jobs = static_cast<long long>(plan.jobs.size());
    if (jobs == 0) {
        // "All selected episodes already downloaded" is said only for a selection in which at
        // least one file was skipped.
        sayKey(!all && plan.skipped > 0 ? "All selected episodes already downloaded" : "No episodes to download");
        return;
    }
    // A single job from a selection is queued alone; Download All with one job goes through
    // enqueueDownloads. Example: 5 selected, 2 on disk gives "Downloading 3 episodes, 2 skipped".
    if (jobs == 1 && !all) {
        enqueueDownload(plan.jobs.front());
        return sayKey("Downloading");
    }
    enqueueDownloads(plan.jobs);
    if (plan.skipped > 0) say(i18n::trNumbers("Downloading %d episodes, %d skipped", {jobs, plan.skipped}));
    else say(i18n::countFormat(jobs, "Downloading %d episode", "Downloading %d episodes"));
}

void PodcastsDialog::exportOpml() {
    if (subscriptions_.empty()) return sayKey("No subscriptions to export");
    QFileDialog picker(this, qtr("Export OPML"), QString(), qtr("OPML Files") + " (*.opml);;" + qtr("All Files") + " (*)");
    picker.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix adds ".opml" when the name typed has no extension.
    picker.setDefaultSuffix("opml");
    picker.selectFile("podcasts.opml");
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
    // QSaveFile writes to a temporary file, and commit replaces the target only when every step
    // has succeeded, so a failed export leaves any existing file as it was.
    QSaveFile file(picker.selectedFiles().front());
    const std::string text = opmlText(subscriptions_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        return sayKey("Failed to create file");
    say(i18n::countFormat(static_cast<long long>(subscriptions_.size()), "Exported %d subscription", "Exported %d subscriptions"));
}

void PodcastsDialog::search() {
    const std::string term = u8(searchEdit_->text());
    // Only a truly empty term is ignored; a term of spaces is still sent.
    if (term.empty()) return;
    sayKey("Searching");
    // Old results are cleared before the fetch, so a cancel leaves the list empty.
    resultList_->clear();
    results_.clear();
    auto found = std::make_shared<std::vector<PodcastSearchResult>>();
    const std::string base = services_.directoryUrl;
    if (!runWork([found, base, term](const net::CancelToken& c) { *found = searchItunes(base, term, c); })) return;
    results_ = std::move(*found);
    if (results_.empty()) return sayKey("No results");
    QStringList rows;
    for (const PodcastSearchResult& r : results_) rows << qs(searchResultRowText(r));
    dialogkit::showRows(resultList_, rows, 0);
    resultList_->setFocus();
    say(i18n::countFormat(static_cast<long long>(results_.size()), "%d result", "%d results"));
}

void PodcastsDialog::preview() {
    const int row = resultList_->currentRow();
    if (row < 0 || row >= int(results_.size())) return;
    sayKey("Loading preview");
    auto result = std::make_shared<FeedResult>();
    const std::string url = results_[std::size_t(row)].feedUrl;
    if (!runWork([result, url](const net::CancelToken& c) { *result = fetchFeed(url, {}, c); })) return;
    if (!result->ok) return sayKey("No episodes found");
    // The preview plays the feed's first episode under its channel title, without subscribing.
    play({result->episodes.front()}, result->channelTitle, {});
    sayKey("Playing");
}

void PodcastsDialog::subscribe() {
    const int row = resultList_->currentRow();
    // As with subscriptions, the caret row must also be selected.
    if (row < 0 || row >= int(results_.size()) || !resultList_->currentItem()->isSelected())
        return sayKey("Select a podcast first");
    const PodcastSearchResult& r = results_[std::size_t(row)];
    // A result below 1 from AddSubscription is reported as a duplicate or a failure.
    if (db::AddSubscription(r.name, r.feedUrl, "") < 1) return sayKey("Already subscribed or failed");
    fillSubscriptions();
    sayKey("Subscribed");
}

void PodcastsDialog::addUrl() {
    AddPodcastRequest request;
    if (!askAddPodcast(this, request)) return;
    // The feed is fetched before being added, and its channel title becomes the subscription's
    // name.
    sayKey("Fetching feed");
    auto result = std::make_shared<FeedResult>();
    // The login serves this one request: it is kept nowhere.
    if (!runWork([result, url = request.url, login = request.login](const net::CancelToken& c) {
            *result = fetchFeed(url, login, c);
        }))
        return;
    if (!result->ok) {
        sayKey("Failed to fetch feed");
        if (services_.showText)
            services_.showText(this, qtr("Podcast Fetch Failed"), qs(feedReport(request.url, result->diagnostics)));
        return;
    }
    const std::string title = result->channelTitle.empty() ? i18n::tr("Unknown Podcast") : result->channelTitle;
    // The subscription is stored under the URL as trimmed by the dialog, the same URL that was
    // fetched.
    if (db::AddSubscription(title, request.url, "") < 1) return sayKey("Already subscribed or failed");
    fillSubscriptions();
    sayKey("Podcast added");
}

void PodcastsDialog::importOpml() {
    const QString path = QFileDialog::getOpenFileName(
        this, qtr("Import OPML"), QString(),
        qtr("OPML Files") + " (*.opml *.xml);;" + qtr("All Files") + " (*)", nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty()) return;
    const std::vector<OpmlEntry> entries = readOpmlFile(u8(path));
    if (entries.empty()) return sayKey("No feeds found in file");
    sayKey("Importing feeds");
    long long imported = 0, skipped = 0;
    bool cancelled = false;
    for (const OpmlEntry& entry : entries) {
        if (cancelled) {
            ++skipped;
            continue;
        }
        std::string name = entry.name;
        // Names from the file are used as they are; only nameless entries are fetched, to read the
        // channel title.
        if (name.empty()) {
            auto result = std::make_shared<FeedResult>();
            const std::string url = entry.url;
            // Once one fetch is cancelled, every later entry is counted as skipped without being
            // added, named or not. Example: with 10 entries and a cancel at the third nameless one
            // (the third entry), the result is 2 imported and 8 skipped.
            if (!runWork([result, url](const net::CancelToken& c) { *result = fetchFeed(url, {}, c); })) {
                cancelled = true;
                ++skipped;
                continue;
            }
            // The fetch's ok flag is not checked: whenever the channel title is empty, the name
            // falls back to "Unknown Podcast".
            name = result->channelTitle.empty() ? i18n::tr("Unknown Podcast") : result->channelTitle;
        }
        if (db::AddSubscription(name, entry.url, "") < 1) ++skipped;
        else ++imported;
    }
    fillSubscriptions();
    const std::string summary = skipped > 0 ? i18n::trNumbers("Imported %d feeds, %d skipped", {imported, skipped})
                                            : i18n::countFormat(imported, "Imported %d feed", "Imported %d feeds");
    // After Escape, "Cancelled" has been said: the summary follows it.
    speech::speak(summary, !cancelled);
}

void openPodcastDialog(QWidget* parent, PodcastServices services) {
    // The dialog runs modally on the stack and is destroyed when exec returns.
    PodcastsDialog dialog(std::move(services), parent);
    dialog.exec();
}

}  // namespace podcasts
