// The Internet Radio dialog: the Favorites tab (play, edit, remove, reorder, import, export,
// copy a URL) and the Search tab (the three directories, play, copy, add to favorites).
#pragma once

#include "net/cancel_token.h"
#include "radio/radio_hooks.h"
#include "radio/station.h"
#include "storage/database.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace radio {

class RadioDialog : public QDialog {
public:
    RadioDialog(QWidget* owner, RadioHooks hooks);
    ~RadioDialog() override;

    void reject() override;

private:
    // Reloads the favorites; `caret` is the row to make current (the current one when -2).
    void fillFavorites(int caret = -2);
    void fillCountries();
    void applyVisibility();

    // Favorites tab.
    bool playFavorite();
    bool editFavorite();
    bool removeFavorite();
    bool moveSelected(int delta);
    bool copyFavoriteUrl();
    void addFavorite();
    void importFavorites();
    void exportFavorites();

    // Search tab.
    void search();
    // A result's stream URL, asking the user when there are several.
    struct UrlPick {
        enum Status { kFound, kNone, kDismissed, kCancelled } status = kNone;
        std::string url;
    };
    UrlPick resultUrl(int row);
    bool playResult();
    bool copyResultUrl();
    void addResultToFavorites();
    std::string chooseStream(const std::vector<StreamChoice>& choices, int row);

    // Runs `work` off the UI thread; false when cancelled.
    bool wait(const std::function<void(const net::CancelToken&)>& work);

    RadioHooks hooks_;
    std::vector<db::FavoriteStation> favorites_;
    std::vector<StationResult> results_;
    bool waiting_ = false;

    QTabWidget* tabs_;
    QListWidget* favoritesList_;
    QComboBox* source_;
    QLineEdit* query_;
    QPushButton* searchButton_;
    QLabel* countryLabel_;
    QComboBox* country_;
    QListWidget* resultsList_;
};

void openRadioDialog(QWidget* owner, const RadioHooks& hooks);

// Ctrl+D: offers the playing stream for the favorites.
void addCurrentStreamToFavorites(QWidget* owner, const RadioHooks& hooks);

}  // namespace radio
