/*
 * Runs the modal Add Podcast dialog and copies its fields into an AddPodcastRequest. OK is routed
 * through a check, so an empty URL keeps the dialog open. Only a real accept returns true; the
 * request is then read from the edits, which still exist at that point.
 */
#include "podcasts/ui/add_podcast_dialog.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/text.h"
#include "platform/string_table.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace podcasts {
namespace {

// Only spaces and tabs are stripped; any other whitespace, such as a line break, stays. Example:
// "\t feed \t" gives "feed".
QString trimmedBlanks(QString text) {
    auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back())) text.chop(1);
    return text;
}

}  // namespace

bool askAddPodcast(QWidget* owner, AddPodcastRequest& out) {
    QDialog dialog(owner);
    dialogkit::setUpDialog(dialog, "Add Podcast");
    // Every widget is parented to the stack-held dialog, so all of them are destroyed with it when
    // the function returns.
    auto* url = new QLineEdit(&dialog);
    url->setObjectName("feedUrl");
    url->setMaxLength(511);
    auto* user = new QLineEdit(&dialog);
    user->setObjectName("userName");
    user->setMaxLength(127);
    auto* password = new QLineEdit(&dialog);
    password->setObjectName("password");
    password->setMaxLength(127);
    password->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(dialogkit::buddyLabel("Feed &URL:", url, &dialog), url);
    auto* example = new QLabel(dialogkit::qtr(i18n::kFeedUrlExampleHint), &dialog);
    form->addRow(QString(), example);
    // The hint labels' texts double as the accessible descriptions of the URL and username edits.
    url->setAccessibleDescription(example->text());
    form->addRow(dialogkit::buddyLabel("&Username:", user, &dialog), user);
    form->addRow(dialogkit::buddyLabel("&Password:", password, &dialog), password);
    auto* loginHint = new QLabel(dialogkit::qtr("(Leave blank if feed doesn't require authentication)"), &dialog);
    form->addRow(QString(), loginHint);
    user->setAccessibleDescription(loginHint->text());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    dialogkit::translateButtons(buttons);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // accept() is reached only when the trimmed URL is non-empty. Otherwise a warning is shown,
    // focus returns to the URL field and the dialog stays open, so exec cannot return Accepted
    // with a blank URL.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (trimmedBlanks(url->text()).isEmpty()) {
            dialogkit::showMessage(&dialog, QMessageBox::Warning, dialogkit::qtr("Add Podcast"),
                                   dialogkit::qtr("Please enter a feed URL."));
            url->setFocus();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    url->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;
    out.url = dialogkit::u8(trimmedBlanks(url->text()));
    // Unlike the URL, the username and password are taken exactly as typed, untrimmed.
    out.login = {dialogkit::u8(user->text()), dialogkit::u8(password->text())};
    return true;
}

}  // namespace podcasts
