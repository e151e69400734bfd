// The Podcasts dialog (Ctrl+Shift+P): the subscriptions and their episodes, the description of
// the episode under the caret, playing and downloading episodes, OPML export; on the Search
// tab the iTunes directory, preview, subscribing, OPML import and adding a feed by URL.
// Network work runs off the UI thread through the shell's wait (Escape cancels it).
#pragma once

#include "engine/tags/chapter.h"
#include "net/cancel_token.h"
#include "playlist/queue_entry.h"
#include "podcasts/episode.h"
#include "podcasts/itunes_search.h"
#include "storage/database.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace podcasts {

// What the dialog needs from the program around it.
struct PodcastServices {
    // Runs `work` on a worker thread while the window stays readable; false when the user
    // cancelled (then `cancel` has been called and the work may still be running).
    std::function<bool(std::function<void()> work, std::function<void()> cancel, const std::string& startedText)>
        waitForWork;
    // Replaces the queue with `entries` and plays the first, with `chapters` installed for it.
    std::function<void(const playlist::Items& entries, const std::vector<tags::Chapter>& chapters)> play;
    // The read-only text window.
    std::function<void(QWidget* owner, const QString& caption, const QString& text)> showText;
    // The directory's base URL.
    std::string directoryUrl;
};

class PodcastsDialog : public QDialog {
public:
    PodcastsDialog(PodcastServices services, QWidget* parent = nullptr);

    // Message 32780: show the description of episode `index` (an invalid index empties it).
    static const int kShowDescription = 32780;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Runs `work` off the UI thread; false when cancelled.
    bool runWork(std::function<void(const net::CancelToken&)> work);

    void fillSubscriptions(int selectId = -1);
    const db::PodcastSubscription* selectedSubscription() const;
    void loadEpisodes(const std::string& feedUrl);
    void openSelectedSubscription();
    void refresh();
    bool unsubscribe();
    bool moveSubscription(int delta);
    void playSelected();
    void playCaretEpisode();
    void play(const std::vector<Episode>& episodes, const std::string& feedName,
              const std::vector<tags::Chapter>& chapters);
    void describeCaret();
    void showDescription(int index);
    void download(bool all);
    void exportOpml();
    void search();
    void preview();
    void subscribe();
    void addUrl();
    void importOpml();

    PodcastServices services_;
    std::vector<db::PodcastSubscription> subscriptions_;
    std::vector<Episode> episodes_;
    std::string feedName_;  // the channel title of the episodes listed
    std::vector<PodcastSearchResult> results_;
    int currentPodcastId_ = -1;
    int lastDescribedIndex_ = -1;

    QTabWidget* tabs_ = nullptr;
    QListWidget* subscriptionList_ = nullptr;
    QListWidget* episodeList_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QListWidget* resultList_ = nullptr;
};

void openPodcastDialog(QWidget* parent, PodcastServices services);

}  // namespace podcasts
