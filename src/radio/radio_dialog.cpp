/*
 * Builds the modal Internet Radio dialog, with a Favorites tab backed by the database and a Search
 * tab backed by the station directories. favorites_ and results_ hold the rows shown, index for
 * index. Network work goes through wait(), which hands a lambda to hooks_.waitForWork with a
 * cancel token and blocks the handler until the work ends or is cancelled. The lambdas capture
 * only values and shared pointers, and the dialog copies their results into its members after wait
 * returns. Feedback is spoken through the speech queue, and the file-level functions at the end
 * open the dialog or add the playing stream directly.
 */
#include "radio/radio_dialog.h"

#include "dialogkit/announce.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/text.h"
#include "platform/speech_queue.h"
#include "playlist/open_filters.h"
#include "radio/country_list.h"
#include "radio/directory_client.h"
#include "radio/favorites_file.h"
#include "radio/favorites_list.h"
#include "radio/station_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace radio {
namespace {

using dialogkit::qs;
using dialogkit::qtr;
using dialogkit::u8;

// Caps what the query field accepts.
constexpr int kMaxQueryChars = 255;
// The order must match StationSource, because search() casts the combo index to StationSource and
// applyVisibility compares the index with kRadioBrowser.
const char* const kSourceNames[] = {"RadioBrowser", "TuneIn", "iHeartRadio"};  // names, never translated

void say(const std::string& text) { speech::speak(text, true); }
void sayKey(const char* key) { say(i18n::tr(key)); }

// Each label is translated before the Qt filter text is built. The joined ";;" form is what
// QFileDialog::getOpenFileName takes, and exportFavorites splits it back into a list.
QString filterList(const std::vector<playlist::FileFilter>& filters) {
    QStringList out;
    for (const playlist::FileFilter& f : filters) {
        playlist::FileFilter translated = f;
        const std::string label = i18n::tr(std::string(f.label));
        translated.label = label;
        out << qs(playlist::qtNameFilter(translated));
    }
    return out.join(";;");
}

// Built once, on first use, and shared by every later dialog.
const std::vector<playlist::FileFilter>& importFilters() {
    static const std::vector<playlist::FileFilter> filters = {
        {"Playlist Files", "*.m3u;*.m3u8;*.pls"},
        {"M3U Playlists", "*.m3u;*.m3u8"},
        {"PLS Playlists", "*.pls"},
        {"All Files (*.*)", "*.*"},
    };
    return filters;
}

const std::vector<playlist::FileFilter>& exportFilters() {
    static const std::vector<playlist::FileFilter> filters = {
        {"M3U Playlist", "*.m3u"},
        {"All Files (*.*)", "*.*"},
    };
    return filters;
}

void copyToClipboard(const std::string& url) {
    QApplication::clipboard()->setText(qs(url));
    sayKey("URL copied");
}

}  // namespace

RadioDialog::RadioDialog(QWidget* owner, RadioHooks hooks) : QDialog(owner), hooks_(std::move(hooks)) {
    dialogkit::setUpDialog(*this, "Internet Radio", QSize(300, 200), QSize(560, 420));
    tabs_ = new QTabWidget(this);

    // Favorites tab.
    auto* favoritesPage = new QWidget(tabs_);
    favoritesList_ = new dialogkit::ListWidget(favoritesPage);
    favoritesList_->setObjectName("favoritesList");
    favoritesList_->setAccessibleName(qtr("Favorites"));
    favoritesList_->setAccessibleDescription(qtr("Enter = play, Delete = remove, Escape = close"));
    auto* add = dialogkit::button("&Add...", favoritesPage);
    auto* import = dialogkit::button("&Import...", favoritesPage);
    auto* exportButton = dialogkit::button("&Export...", favoritesPage);
    auto* favoriteButtons = new QHBoxLayout;
    favoriteButtons->addStretch(1);
    favoriteButtons->addWidget(add);
    favoriteButtons->addWidget(import);
    favoriteButtons->addWidget(exportButton);
    auto* favoritesLayout = new QVBoxLayout(favoritesPage);
    favoritesLayout->addWidget(favoritesList_, 1);
    favoritesLayout->addLayout(favoriteButtons);
    tabs_->addTab(favoritesPage, qtr("Favorites"));

    // Search tab.
    auto* searchPage = new QWidget(tabs_);
    source_ = new QComboBox(searchPage);
    source_->setObjectName("source");
    for (const char* name : kSourceNames) source_->addItem(QString::fromLatin1(name));
    query_ = new QLineEdit(searchPage);
    query_->setObjectName("query");
    query_->setMaxLength(kMaxQueryChars);
    searchButton_ = dialogkit::button("&Search", searchPage);
    country_ = new QComboBox(searchPage);
    country_->setObjectName("country");
    resultsList_ = new dialogkit::ListWidget(searchPage);
    resultsList_->setObjectName("resultsList");
    resultsList_->setAccessibleDescription(qtr("Enter = play, Escape = close"));
    auto* addToFavorites = dialogkit::button("Add to &Favorites", searchPage);
    countryLabel_ = dialogkit::buddyLabel("Co&untry:", country_, searchPage);
    auto* grid = new QGridLayout;
    grid->addWidget(dialogkit::buddyLabel("&Source:", source_, searchPage), 0, 0);
    grid->addWidget(source_, 0, 1);
    grid->addWidget(dialogkit::buddyLabel("Search &for:", query_, searchPage), 0, 2);
    grid->addWidget(query_, 0, 3);
    grid->addWidget(searchButton_, 0, 4);
    grid->addWidget(countryLabel_, 1, 0);
    grid->addWidget(country_, 1, 1);
    grid->setColumnStretch(3, 1);
    auto* resultButtons = new QHBoxLayout;
    resultButtons->addStretch(1);
    resultButtons->addWidget(addToFavorites);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(grid);
    searchLayout->addWidget(dialogkit::buddyLabel("S&tations:", resultsList_, searchPage));
    searchLayout->addWidget(resultsList_, 1);
    searchLayout->addLayout(resultButtons);
    tabs_->addTab(searchPage, qtr("Search"));
    setTabOrder(source_, query_);
    setTabOrder(query_, searchButton_);
    setTabOrder(searchButton_, country_);
    setTabOrder(country_, resultsList_);
    setTabOrder(resultsList_, addToFavorites);

    dialogkit::tabsWithClose(*this, tabs_);

    auto* favoriteKeys = new dialogkit::ListKeys(favoritesList_);
    // Each key handler's bool result is returned to ListKeys. Handlers return false only when no
    // valid row is selected.
    favoriteKeys->onEnter([this] { return playFavorite(); });
    favoriteKeys->on(Qt::Key_F2, Qt::NoModifier, [this] { return editFavorite(); });
    favoriteKeys->on(Qt::Key_Delete, Qt::NoModifier, [this] { return removeFavorite(); });
    favoriteKeys->on(Qt::Key_Up, Qt::ControlModifier, [this] { return moveSelected(-1); });
    favoriteKeys->on(Qt::Key_Down, Qt::ControlModifier, [this] { return moveSelected(+1); });
    favoriteKeys->on(QKeySequence::Copy, [this] { return copyFavoriteUrl(); });
    connect(favoritesList_, &QListWidget::itemDoubleClicked, this, [this] { playFavorite(); });
    auto* resultKeys = new dialogkit::ListKeys(resultsList_);
    resultKeys->onEnter([this] { return playResult(); });
    resultKeys->on(QKeySequence::Copy, [this] { return copyResultUrl(); });
    connect(resultsList_, &QListWidget::itemDoubleClicked, this, [this] { playResult(); });

    connect(add, &QPushButton::clicked, this, [this] { addFavorite(); });
    connect(import, &QPushButton::clicked, this, [this] { importFavorites(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportFavorites(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    connect(query_, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(addToFavorites, &QPushButton::clicked, this, [this] { addResultToFavorites(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { applyVisibility(); });
    connect(source_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { applyVisibility(); });
    dialogkit::exposeComboValue(source_);
    dialogkit::exposeComboValue(country_);

    // RadioBrowser's countries: from this run's list, else downloaded once in the background.
    fillCountries();
    // The listener refreshes the combo when a download finishes, and the destructor clears it
    // before the dialog goes away.
    setCountryListener([this] { fillCountries(); });
    // A download starts only when the list is neither loaded nor already loading, so reopening the
    // dialog does not start another one. The loader builds its own client with the loader's token.
    if (!countriesLoaded() && !countriesLoading()) {
        startCountryLoader([](const net::CancelToken& cancel) { return DirectoryClient(directoryUrls(), cancel).countries(); });
    }

    // Selects the first favorite, and the Favorites list gets focus below.
    fillFavorites(0);
    tabs_->setCurrentIndex(0);
    applyVisibility();
    favoritesList_->setFocus();
}

RadioDialog::~RadioDialog() { setCountryListener(nullptr); }

void RadioDialog::reject() {
    // A close while a request runs ends the request first; the waiting call returns, and the
    // dialog is never destroyed beneath it (it lives until the modal loop that owns it ends).
    if (waiting_ && hooks_.cancelWait) hooks_.cancelWait();
    QDialog::reject();
}

void RadioDialog::applyVisibility() {
    // The country filter is shown only for RadioBrowser, the only source that uses it.
    const bool radioBrowser = source_->currentIndex() == int(StationSource::kRadioBrowser);
    countryLabel_->setVisible(radioBrowser);
    country_->setVisible(radioBrowser);
}

void RadioDialog::fillFavorites(int caret) {
    favorites_ = db::ListFavorites();
    QStringList lines;
    for (const db::FavoriteStation& f : favorites_) lines << qs(f.name);
    // A caret of -2 keeps the current row. The caret is clamped to the last row, so 5 favorites
    // with caret 7 select row 4, and an empty list gives -1.
    if (caret == -2) caret = favoritesList_->currentRow();
    dialogkit::showRows(favoritesList_, lines, std::min(caret, int(lines.size()) - 1));
}

void RadioDialog::fillCountries() {
    // The chosen country is remembered by its text across a refill. Index 0 is "(Any)", so a
    // country that is no longer listed falls back to it.
    const QString remembered = country_->currentIndex() > 0 ? country_->currentText() : QString();
    country_->clear();
    country_->addItem(qtr("(Any)"));
    if (countriesLoaded())
        for (const std::string& name : countryNames()) country_->addItem(qs(name));
    const int at = remembered.isEmpty() ? -1 : country_->findText(remembered);
    country_->setCurrentIndex(at > 0 ? at : 0);
}

bool RadioDialog::wait(const std::function<void(const net::CancelToken&)>& work) {
    net::CancelToken token;
    // Without a waitForWork hook, the work runs inline on this thread and always counts as done.
    if (!hooks_.waitForWork) {
        work(token);
        return true;
    }
    // While waiting_ is set, reject() calls cancelWait. The second callback given to waitForWork
    // calls cancel on the token captured beside the work.
    waiting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = hooks_.waitForWork([work, token] { work(token); }, [token] { token.cancel(); });
    QApplication::restoreOverrideCursor();
    waiting_ = false;
    return done;
}

// ---- Favorites tab ----

bool RadioDialog::playFavorite() {
    const int row = favoritesList_->currentRow();
    if (row < 0 || row >= int(favorites_.size())) return false;
    if (hooks_.play) hooks_.play(favorites_[row].url, favorites_[row].name);
    return true;
}

bool RadioDialog::editFavorite() {
    const int row = favoritesList_->currentRow();
    if (row < 0 || row >= int(favorites_.size())) return false;
    // The station is copied because fillFavorites replaces favorites_.
    const db::FavoriteStation station = favorites_[row];
    StationDialog dialog(this, StationDialog::Mode::kEdit, station.name, station.url);
    // A cancel, an empty field or a failed update still returns true, so the key press is consumed
    // without a message.
    if (dialog.exec() != QDialog::Accepted) return true;
    const std::string name = dialog.name(), url = dialog.url();
    if (name.empty() || url.empty() || !db::UpdateFavorite(station.id, name, url)) return true;
    sayKey("Station updated");
    fillFavorites(row);
    return true;
}

bool RadioDialog::removeFavorite() {
    const int row = favoritesList_->currentRow();
    if (row < 0 || row >= int(favorites_.size())) return false;
    if (!db::DeleteFavorite(favorites_[row].id)) return true;
    sayKey("Station removed");
    // favorites_ still holds the removed row, so the new count is its size minus one. Example:
    // removing row 2 of 3 leaves 2 rows and selects row 1.
    fillFavorites(rowAfterRemoval(row, int(favorites_.size()) - 1));
    return true;
}

bool RadioDialog::moveSelected(int delta) {
    // moveFavorite has already stored the new order, so fillFavorites reloads the list in that
    // order.
    const MoveOutcome out = radio::moveFavorite(favorites_, favoritesList_->currentRow(), delta);
    if (!out.moved) return true;  // at an end: the key does nothing
    fillFavorites(out.row);
    say(out.spoken);
    return true;
}

bool RadioDialog::copyFavoriteUrl() {
    const int row = favoritesList_->currentRow();
    if (row < 0 || row >= int(favorites_.size())) return false;
    copyToClipboard(favorites_[row].url);
    return true;
}

void RadioDialog::addFavorite() {
    std::optional<std::string> current = hooks_.currentItem ? hooks_.currentItem() : std::nullopt;
    // The Add dialog is prefilled with the queue's current item only when it is a stream URL.
    const std::string initial = current && isStreamUrl(*current) ? *current : std::string();
    if (!addStation(this, initial)) return;
    fillFavorites();
    sayKey("Station added");
}

void RadioDialog::importFavorites() {
    const QString path = QFileDialog::getOpenFileName(this, dialogkit::withoutMnemonic(qtr("&Import...")), QString(),
                                                      filterList(importFilters()));
    if (path.isEmpty()) return;
    const int added = importFavoritesFile(u8(path));
    // Zero added, from an unreadable file or one without web entries, is announced as nothing
    // found.
    if (added < 1) {
        sayKey("No stations found to import");
        return;
    }
    fillFavorites();
    say(i18n::countFormat(added, "Imported %d station", "Imported %d stations"));
}

void RadioDialog::exportFavorites() {
    if (favorites_.empty()) {
        sayKey("No favorites to export");
        return;
    }
    QFileDialog dialog(this, dialogkit::withoutMnemonic(qtr("&Export...")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Turning this option off makes the dialog ask before overwriting a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    dialog.setNameFilters(filterList(exportFilters()).split(";;"));
    dialog.selectFile(QStringLiteral("radio_favorites.m3u"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file intact.
    QSaveFile file(dialog.selectedFiles().front());
    const std::string bytes = favoritesM3u(favorites_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        sayKey("Failed to write file");
        return;
    }
    say(i18n::countFormat(qint64(favorites_.size()), "Exported %d station", "Exported %d stations"));
}

// ---- Search tab ----

void RadioDialog::search() {
    applyVisibility();
    const auto source = static_cast<StationSource>(source_->currentIndex());
    const std::string query = u8(query_->text());
    // The country counts only for RadioBrowser, and only when something other than "(Any)" is
    // chosen.
    const std::string country =
        source == StationSource::kRadioBrowser && country_->currentIndex() > 0 ? u8(country_->currentText()) : std::string();
    if (query.empty() && country.empty()) {
        sayKey("Enter a search term");
        return;
    }
    // Old results are cleared before the wait, so a cancelled search leaves an empty list rather
    // than stale rows.
    resultsList_->clear();
    results_.clear();
    sayKey("Searching");
    auto found = std::make_shared<std::vector<StationResult>>();
    // The worker lambda captures no this. It fills a shared vector that is copied into results_
    // only after wait returns true.
    if (!wait([found, source, query, country](const net::CancelToken& cancel) {
            *found = DirectoryClient(directoryUrls(), cancel).search(source, query, country);
        }))
        return;
    results_ = *found;
    if (results_.empty()) {
        sayKey("No stations found");
        return;
    }
    for (const StationResult& r : results_) resultsList_->addItem(qs(resultRow(r)));
    say(i18n::countFormat(qint64(results_.size()), "Found %d station", "Found %d stations"));
    resultsList_->setCurrentRow(0);
    resultsList_->setFocus();
}

RadioDialog::UrlPick RadioDialog::resultUrl(int row) {
    UrlPick pick;
    if (row < 0 || row >= int(results_.size())) return pick;
    const StationResult result = results_[row];
    // A RadioBrowser hit resolves to a single URL with no menu. An empty answer leaves the status
    // untouched, and callers report it as kNone.
    if (result.source == StationSource::kRadioBrowser) {
        auto url = std::make_shared<std::string>();
        if (!wait([url, result](const net::CancelToken& cancel) {
                *url = DirectoryClient(directoryUrls(), cancel).resolveStationUrl(result);
            })) {
            pick.status = UrlPick::kCancelled;
        } else if (!url->empty()) {
            pick.status = UrlPick::kFound;
            pick.url = *url;
        }
        return pick;
    }
    auto choices = std::make_shared<std::vector<StreamChoice>>();
    if (!wait([choices, result](const net::CancelToken& cancel) {
            *choices = DirectoryClient(directoryUrls(), cancel).streamChoices(result);
        })) {
        pick.status = UrlPick::kCancelled;
        return pick;
    }
    // No choices leaves the status untouched, which callers report as a failure to get a URL.
    if (choices->empty()) return pick;
    pick.url = chooseStream(*choices, row);
    // A menu closed without a choice yields "", which is reported as kDismissed so callers stay
    // silent.
    pick.status = pick.url.empty() ? UrlPick::kDismissed : UrlPick::kFound;
    return pick;
}

std::string RadioDialog::chooseStream(const std::vector<StreamChoice>& choices, int row) {
    if (choices.empty()) return {};
    // A single choice is returned without a menu.
    if (choices.size() == 1) return choices[0].url;
    QMenu menu(this);
    std::vector<QAction*> actions;
    for (const StreamChoice& c : choices) actions.push_back(menu.addAction(qs(c.label)));
    // Screen readers announce a popup menu only once an item is active.
    menu.setActiveAction(actions.front());
    QListWidgetItem* item = resultsList_->item(row);
    const QRect rect = item ? resultsList_->visualItemRect(item) : QRect();
    // The menu opens at the bottom-left corner of the result's row, or at the list's origin when
    // the row has no item. The chosen action is matched back to its choice by index.
    QAction* chosen = menu.exec(resultsList_->viewport()->mapToGlobal(rect.bottomLeft()), actions.front());
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen) return choices[i].url;
    return {};
}

bool RadioDialog::playResult() {
    const int row = resultsList_->currentRow();
    if (row < 0 || row >= int(results_.size())) return false;
    const std::string name = results_[row].name;
    const UrlPick pick = resultUrl(row);
    if (pick.status == UrlPick::kFound) {
        if (hooks_.play) hooks_.play(pick.url, name);
    } else if (pick.status == UrlPick::kNone) {
        sayKey("Could not get stream URL");
    }
    return true;
}

bool RadioDialog::copyResultUrl() {
    const int row = resultsList_->currentRow();
    if (row < 0 || row >= int(results_.size())) return false;
    const UrlPick pick = resultUrl(row);
    if (pick.status == UrlPick::kFound) copyToClipboard(pick.url);
    else if (pick.status != UrlPick::kCancelled) sayKey("Could not get stream URL");
    return true;
}

void RadioDialog::addResultToFavorites() {
    const int row = resultsList_->currentRow();
    if (row < 0 || row >= int(results_.size())) {
        sayKey("Select a station first");
        return;
    }
    const std::string name = results_[row].name;
    const UrlPick pick = resultUrl(row);
    if (pick.status == UrlPick::kNone) {
        sayKey("Could not get stream URL");
    } else if (pick.status == UrlPick::kFound) {
        // A negative id from AddFavorite means the row was not stored.
        if (db::AddFavorite(name, pick.url) < 0) {
            sayKey("Failed to add station");
            return;
        }
        fillFavorites();
        sayKey("Added to favorites");
    }
}

void openRadioDialog(QWidget* owner, const RadioHooks& hooks) {
    // exec runs a modal loop, so the dialog outlives any wait it starts, which reject() relies on.
    RadioDialog dialog(owner, hooks);
    dialog.exec();
}

void addCurrentStreamToFavorites(QWidget* owner, const RadioHooks& hooks) {
    const std::optional<std::string> current = hooks.currentItem ? hooks.currentItem() : std::nullopt;
    // An empty refusal means current is set, non-empty and a stream URL, so it can be dereferenced
    // below.
    const std::string refusal = addStreamRefusal(current ? &*current : nullptr, db::ListFavorites());
    if (!refusal.empty()) {
        say(refusal);
        return;
    }
    if (addStation(owner, *current)) sayKey("Station added");
}

}  // namespace radio
