/*
 * Builds the main window's small modal dialogs on the stack and runs each with exec. The asking
 * functions return the edited text when the dialog is accepted and an empty QString otherwise, so
 * an accepted empty field looks the same as Cancel. LineDialog serves Open URL, Jump to Time and
 * the preset name. showTagWindow builds a read-only text view with a single OK button. Setup and
 * button translation go through dialogkit.
 */
#include "shell/dialogs.h"

#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "shell/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace shell {
namespace {

// Length caps passed to QLineEdit::setMaxLength: URL and time text are cut at 2047 characters,
// preset names at 127.
constexpr int kMaxUrlChars = 2047;
constexpr int kMaxPresetNameChars = 127;

// A dialog with one labelled line edit and OK/Cancel.
class LineDialog : public QDialog {
public:
    // All widgets are parented to the dialog, so Qt deletes them with it; edit stays public so
    // callers read its text after exec returns.
    LineDialog(QWidget* owner, const char* caption, const char* prompt, const QString& text, int maxChars = kMaxUrlChars)
        : QDialog(owner) {
        dialogkit::setUpDialog(*this, caption);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(text, this);
        edit->setMaxLength(maxChars);
        auto* label = dialogkit::buddyLabel(prompt, edit, this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        dialogkit::translateButtons(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        // Selecting the pre-filled text lets the first keystroke replace it outright.
        edit->selectAll();
        edit->setFocus();
    }
    QLineEdit* edit;
};

}  // namespace

QString urlFromClipboardText(const QString& clipboard) {
    if (clipboard.startsWith("http://", Qt::CaseInsensitive) || clipboard.startsWith("https://", Qt::CaseInsensitive))
        return clipboard;
    return {};
}

QString askOpenUrl(QWidget* owner) {
    LineDialog d(owner, "Open URL", "Enter stream &URL (http/https):", urlFromClipboardText(QApplication::clipboard()->text()));
    return d.exec() == QDialog::Accepted ? d.edit->text() : QString();
}

QString askJumpToTime(QWidget* owner, const QString& current) {
    LineDialog d(owner, "Jump to Time", "Enter &time (mm:ss or hh:mm:ss):", current);
    return d.exec() == QDialog::Accepted ? d.edit->text() : QString();
}

QString askPresetName(QWidget* owner) {
    LineDialog d(owner, "Save Effect Preset", "Preset &name:", QString(), kMaxPresetNameChars);
    return d.exec() == QDialog::Accepted ? d.edit->text() : QString();
}

void showTagWindow(QWidget* owner, const QString& label, const QString& value) {
    QDialog d(owner);
    dialogkit::setUpDialog(d, label);  // the field's label, not translated
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QPlainTextEdit(value, &d);
    edit->setReadOnly(true);
    edit->setAccessibleName(label);
    // Tab moves focus to OK instead of being swallowed by the text view.
    edit->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    dialogkit::translateButtons(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->selectAll();
    edit->setFocus();
    d.exec();
}

}  // namespace shell
