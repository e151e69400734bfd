/*
 * Replaces the texts of standard buttons with string-table entries looked up by qtr, and builds
 * modal message boxes that use them. Both translateButtons overloads walk the same table and skip
 * any button the box lacks.
 */
#include "dialogkit/boxes.h"

#include "dialogkit/text.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace dialogkit {
namespace {

// Yes and No answer by their first letter, as Qt's own texts do.
struct ButtonText {
    QDialogButtonBox::StandardButton button;
    const char* key;
    bool mnemonic;
};
constexpr ButtonText kButtonTexts[] = {
    {QDialogButtonBox::Ok, "BTN_OK", false},       {QDialogButtonBox::Cancel, "BTN_CANCEL", false},
    {QDialogButtonBox::Close, "BTN_CLOSE", false}, {QDialogButtonBox::Save, "BTN_SAVE", false},
    {QDialogButtonBox::Yes, "BTN_YES", true},      {QDialogButtonBox::No, "BTN_NO", true},
};

// Entries with a mnemonic get a leading &, so a text such as Yes becomes &Yes and Alt+Y presses
// it.
QString buttonText(const ButtonText& t) { return t.mnemonic ? u'&' + qtr(t.key) : qtr(t.key); }

}  // namespace

void translateButtons(QDialogButtonBox* buttons) {
    for (const ButtonText& t : kButtonTexts)
        if (QPushButton* b = buttons->button(t.button)) b->setText(buttonText(t));
}

void translateButtons(QMessageBox& box) {
    for (const ButtonText& t : kButtonTexts)
        if (QAbstractButton* b = box.button(QMessageBox::StandardButton(int(t.button)))) b->setText(buttonText(t));
}

void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    translateButtons(box);
    // The texts are set before exec(), which blocks until the box is closed.
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    translateButtons(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace dialogkit
