#include "shell/dialogs.h"

#include "shell/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {
namespace {

constexpr int kMaxUrlChars = 2047;
constexpr int kMaxPresetNameChars = 127;

// A dialog with one labelled line edit and OK/Cancel.
class LineDialog : public QDialog {
public:
    LineDialog(QWidget* owner, const char* caption, const char* prompt, const QString& text, int maxChars = kMaxUrlChars)
        : QDialog(owner) {
        setWindowTitle(qtr(caption));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(qtr(prompt), this);
        edit = new QLineEdit(text, this);
        edit->setMaxLength(maxChars);
        label->setBuddy(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(qtr("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(qtr("Cancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(buttons);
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
    d.setWindowTitle(label);
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QPlainTextEdit(value, &d);
    edit->setReadOnly(true);
    edit->setAccessibleName(label);
    edit->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    buttons->button(QDialogButtonBox::Ok)->setText(qtr("OK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->selectAll();
    edit->setFocus();
    d.exec();
}

}  // namespace shell
