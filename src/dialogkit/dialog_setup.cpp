/*
 * Provides the shared pieces of the program's dialogs: a block for caption, modality and size,
 * buddy labels, auto-default buttons, and two whole-dialog layouts. Every widget is created with a
 * Qt parent, so the dialog owns it. Each layout helper installs the dialog's top-level
 * QVBoxLayout, so a dialog takes only one of them.
 */
#include "dialogkit/dialog_setup.h"

#include "dialogkit/text.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace dialogkit {

void setUpDialog(QDialog& dialog, const QString& caption, QSize minimum, QSize initial) {
    dialog.setWindowTitle(caption);
    dialog.setModal(true);
    // A default QSize is invalid, so no size is imposed. expandedTo keeps the first size at least
    // the minimum: an initial size of 300x200 with a minimum of 400x150 gives 400x200, and a
    // default initial size gives the minimum itself.
    if (minimum.isValid()) {
        dialog.setSizeGripEnabled(true);
        dialog.setMinimumSize(minimum);
        dialog.resize(initial.expandedTo(minimum));
    }
}

void setUpDialog(QDialog& dialog, const char* captionKey, QSize minimum, QSize initial) {
    setUpDialog(dialog, qtr(captionKey), minimum, initial);
}

QLabel* buddyLabel(const char* key, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(qtr(key), parent);
    label->setBuddy(control);
    // The name drops the "&", so the screen reader says "Show:" and not the marker.
    control->setAccessibleName(withoutMnemonic(label->text()));
    return label;
}

QPushButton* button(const char* key, QWidget* parent) {
    auto* b = new QPushButton(qtr(key), parent);
    // With auto-default set, Enter presses whichever of these buttons has the focus.
    b->setAutoDefault(true);
    return b;
}

QPushButton* tabsWithClose(QDialog& dialog, QTabWidget* tabs) {
    auto* close = button("Close", &dialog);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);
    // Close rejects the dialog, the same outcome as Escape.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    return close;
}

void listWithButtons(QDialog& dialog, QWidget* label, QWidget* list, std::initializer_list<QPushButton*> actions,
                     QPushButton* close) {
    auto* buttons = new QHBoxLayout;
    for (QPushButton* action : actions) buttons->addWidget(action);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    // The tab chain runs from the list through the actions in the order given, then to close. With
    // no actions, the list leads straight to close.
    QWidget* previous = list;
    for (QPushButton* action : actions) {
        QWidget::setTabOrder(previous, action);
        previous = action;
    }
    QWidget::setTabOrder(previous, close);
}

}  // namespace dialogkit
