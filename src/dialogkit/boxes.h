// Message boxes and standard buttons in the user's language: the texts of the string table
// (BTN_OK, BTN_YES, ...), not Qt's.
#pragma once

#include <QMessageBox>
#include <QString>

class QDialogButtonBox;

namespace dialogkit {

void translateButtons(QDialogButtonBox* buttons);
void translateButtons(QMessageBox& box);

// A modal box with one OK button, owned by `owner`.
void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text);
// A Yes/No question owned by `owner`; true for Yes.
bool askYesNo(QWidget* owner, const QString& caption, const QString& text);

}  // namespace dialogkit
