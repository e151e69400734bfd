// The parts every dialog is built from, so that all of them behave alike for the keyboard and
// the screen reader:
// - the set-up block: translated caption, modal, and when sizes are given resizable with a
//   size grip from a minimum size;
// - labels that are the buddies of their controls (Alt+letter, and the screen reader's
//   labelled-by relation) and give them their accessible names;
// - push buttons that Enter presses when they have the focus (Qt's auto-default buttons; a
//   list that has the focus takes Enter for its own action, see ListKeys). Escape closes the
//   dialog (QDialog's own handling).
#pragma once

#include <QSize>

#include <initializer_list>

class QDialog;
class QString;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace dialogkit {

void setUpDialog(QDialog& dialog, const QString& caption, QSize minimum = {}, QSize initial = {});
// The caption is the translation of `captionKey`.
void setUpDialog(QDialog& dialog, const char* captionKey, QSize minimum = {}, QSize initial = {});

// A label with the translation of `key` (mnemonic kept) for `control`, whose accessible name
// becomes the label's text without the "&".
QLabel* buddyLabel(const char* key, QWidget* control, QWidget* parent);

// A push button with the translation of `key`.
QPushButton* button(const char* key, QWidget* parent);

// The layout of a dialog made of tab pages: `tabs` above a "Close" button at the right, which
// rejects the dialog (as Escape does). Returns the button.
QPushButton* tabsWithClose(QDialog& dialog, QTabWidget* tabs);

// The layout of a dialog made of one list: `label` above `list`, which takes the height, and
// below them the `actions` at the left and `close` at the right. Tab goes from the list through
// the actions to `close`.
void listWithButtons(QDialog& dialog, QWidget* label, QWidget* list, std::initializer_list<QPushButton*> actions,
                     QPushButton* close);

}  // namespace dialogkit
