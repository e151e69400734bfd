#include "dialogkit/boxes.h"

#include "dialogkit/text.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace dialogkit {
namespace {

struct ButtonText {
    QDialogButtonBox::StandardButton button;
    const char* key;
};
constexpr ButtonText kButtonTexts[] = {
    {QDialogButtonBox::Ok, "BTN_OK"},       {QDialogButtonBox::Cancel, "BTN_CANCEL"},
    {QDialogButtonBox::Close, "BTN_CLOSE"}, {QDialogButtonBox::Save, "BTN_SAVE"},
    {QDialogButtonBox::Yes, "BTN_YES"},     {QDialogButtonBox::No, "BTN_NO"},
};

}  // namespace

void translateButtons(QDialogButtonBox* buttons) {
    for (const ButtonText& t : kButtonTexts)
        if (QPushButton* b = buttons->button(t.button)) b->setText(qtr(t.key));
}

void translateButtons(QMessageBox& box) {
    for (const ButtonText& t : kButtonTexts)
        if (QAbstractButton* b = box.button(QMessageBox::StandardButton(int(t.button)))) b->setText(qtr(t.key));
}

void showMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    translateButtons(box);
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    translateButtons(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace dialogkit
