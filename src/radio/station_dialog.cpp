/*
 * Implements the station dialog as two length-limited line edits stacked above an example hint and
 * OK/Cancel. In edit mode OK simply closes, and the caller reads the stripped name() and url(). In
 * add mode OK validates the fields and stores the favorite itself, closing only when the database
 * accepts it. addStation runs add mode modally.
 */
#include "radio/station_dialog.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/text.h"
#include "platform/string_table.h"
#include "storage/database.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace radio {
namespace {

// The longest texts each mode takes, in characters.
constexpr int kAddNameChars = 255;
constexpr int kAddUrlChars = 511;
constexpr int kEditNameChars = 511;
constexpr int kEditUrlChars = 4095;

// Trims only spaces and tabs, so "  Jazz\t" gives "Jazz" while newlines and other whitespace stay.
std::string stripped(const QString& text) {
    int from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    return text.mid(from, to - from).toStdString();
}

}  // namespace

StationDialog::StationDialog(QWidget* owner, Mode mode, const std::string& name, const std::string& url)
    : QDialog(owner), mode_(mode) {
    dialogkit::setUpDialog(*this, mode == Mode::kAdd ? "Add Radio Station" : "Edit Station");
    name_ = new QLineEdit(dialogkit::qs(name), this);
    name_->setObjectName("stationName");
    name_->setMaxLength(mode == Mode::kAdd ? kAddNameChars : kEditNameChars);
    url_ = new QLineEdit(dialogkit::qs(url), this);
    url_->setObjectName("stationUrl");
    url_->setMaxLength(mode == Mode::kAdd ? kAddUrlChars : kEditUrlChars);
    auto* hint = new QLabel(dialogkit::qtr(i18n::kStationUrlExampleHint), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    dialogkit::translateButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogkit::buddyLabel("Station &name:", name_, this));
    layout->addWidget(name_);
    layout->addWidget(dialogkit::buddyLabel("Stream &URL:", url_, this));
    layout->addWidget(url_);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // Selecting the prefilled name lets typing replace it, and focus starts on the name even when
    // addStation prefills the URL.
    name_->selectAll();
    name_->setFocus();
}

std::string StationDialog::name() const { return stripped(name_->text()); }
std::string StationDialog::url() const { return stripped(url_->text()); }

void StationDialog::accept() {
    // In edit mode this method checks and saves nothing; it only closes the dialog as accepted.
    if (mode_ == Mode::kEdit) {
        QDialog::accept();
        return;
    }
    const QString caption = dialogkit::qtr("Add Station");
    // The emptiness checks look at the raw text, and AddFavorite below also receives the text as
    // typed, not the stripped name() and url().
    if (name_->text().isEmpty()) {
        dialogkit::showMessage(this, QMessageBox::Warning, caption, dialogkit::qtr("Please enter a station name."));
        name_->setFocus();
        return;
    }
    if (url_->text().isEmpty()) {
        dialogkit::showMessage(this, QMessageBox::Warning, caption, dialogkit::qtr("Please enter a stream URL."));
        url_->setFocus();
        return;
    }
    // A negative result from AddFavorite counts as failure; the dialog then stays open with the
    // typed values, so the user can retry or cancel.
    if (db::AddFavorite(name_->text().toStdString(), url_->text().toStdString()) < 0) {
        dialogkit::showMessage(this, QMessageBox::Critical, caption, dialogkit::qtr("Failed to add station."));
        return;
    }
    QDialog::accept();
}

// Returns true only after AddFavorite succeeded, since add mode's accept closes the dialog on no
// other path.
bool addStation(QWidget* owner, const std::string& initialUrl) {
    StationDialog dialog(owner, StationDialog::Mode::kAdd, "", initialUrl);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace radio
