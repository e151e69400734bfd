// The dialog kit on Qt's offscreen platform: what the screen reader is given (the accessibility
// events Qt would pass to AT-SPI, caught in-process), which key does what, and the texts of
// standard buttons.
#include "dialogkit/announce.h"
#include "dialogkit/boxes.h"
#include "dialogkit/dialog_setup.h"
#include "dialogkit/list_keys.h"
#include "dialogkit/list_rows.h"
#include "dialogkit/list_widget.h"
#include "dialogkit/qt_translation.h"
#include "dialogkit/text.h"
#include "platform/localization.h"
#include "support/qt_application.h"

#include <QAccessible>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("dialogkit_tests"));

// The focus events a screen reader would be given, as "list" (the list itself) or the text of
// the item that got the focus.
std::vector<QString>* focusLog = nullptr;

void recordFocus(QAccessibleEvent* event) {
    if (!focusLog || event->type() != QAccessible::Focus) return;
    QAccessibleInterface* iface = event->accessibleInterface();
    const bool item = event->child() >= 0;
    focusLog->push_back(item && iface ? iface->text(QAccessible::Name) : QStringLiteral("list"));
}

class DialogKit : public ::testing::Test {
protected:
    void SetUp() override {
        // The AT-SPI bridge switches accessibility on once it has reached the bus.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000));
        previous = QAccessible::installUpdateHandler(recordFocus);
        focusLog = &focus;
    }
    void TearDown() override {
        focusLog = nullptr;
        QAccessible::installUpdateHandler(previous);
        i18n::setLanguage("en");
    }
    // Lets queued work run (the announcements follow the focus events on the next turn).
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::vector<QString> focus;
    QAccessible::UpdateHandler previous = nullptr;
};

// Shown and given the keyboard (there is no window manager to do it).
void showActive(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// A dialog with a list of four lines and a button after it.
struct ListDialog {
    QDialog dialog;
    QListWidget* list = new dialogkit::ListWidget(&dialog);
    QPushButton* button = dialogkit::button("Close", &dialog);
    ListDialog() {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(button);
        list->addItems({"1. a", "2. b", "3. c", "4. d"});
        list->setCurrentRow(1);
        list->setFocus();
    }
};

TEST_F(DialogKit, AListThatGetsTheFocusIsFollowedByItsCurrentItem) {
    ListDialog d;
    showActive(d.dialog);
    settle();
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), "2. b") << "on opening";

    d.button->setFocus(Qt::TabFocusReason);
    focus.clear();
    d.list->setFocus(Qt::BacktabFocusReason);
    settle();
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), "2. b") << "after Shift+Tab back";
}

TEST_F(DialogKit, RowsChangedInPlaceAnnounceOnlyTheNewCurrentRow) {
    ListDialog d;
    showActive(d.dialog);
    settle();
    QListWidgetItem* first = d.list->item(0);

    struct Case {
        const char* what;
        QStringList lines;
        int caret;
        std::vector<QString> heard;
    };
    const Case cases[] = {
        {"line 2 moved down", {"1. a", "2. c", "3. b", "4. d"}, 2, {"3. b"}},
        {"the current line removed", {"1. a", "2. c", "3. d"}, 2, {"3. d"}},
        {"nothing changed", {"1. a", "2. c", "3. d"}, 2, {}},
        {"lines appended", {"1. a", "2. c", "3. d", "4. e", "5. f"}, 3, {"4. e"}},
        {"the last lines removed, caret before them", {"1. a", "2. c"}, 1, {"2. c"}},
    };
    for (const Case& c : cases) {
        focus.clear();
        dialogkit::showRows(d.list, c.lines, c.caret);
        settle();
        QStringList shown;
        for (int i = 0; i < d.list->count(); ++i) shown << d.list->item(i)->text();
        EXPECT_EQ(shown, c.lines) << c.what;
        EXPECT_EQ(d.list->currentRow(), c.caret) << c.what;
        EXPECT_EQ(focus, c.heard) << c.what;
    }
    EXPECT_EQ(d.list->item(0), first) << "rows are kept, not rebuilt";
}

TEST_F(DialogKit, AShiftSelectionAfterRowsChangedStartsAtTheNewCaret) {
    // A line moved down twice (as Alt+Down moves it), then Shift+Up: the selection is the moved
    // line and the one above it, not a range from where the line was before the moves.
    ListDialog d;
    d.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    showActive(d.dialog);
    QTest::keyClick(d.list, Qt::Key_Up);  // the user's own move to the first line
    dialogkit::showRows(d.list, {"1. b", "2. a", "3. c", "4. d"}, 1);
    dialogkit::showRows(d.list, {"1. b", "2. c", "3. a", "4. d"}, 2);
    QTest::keyClick(d.list, Qt::Key_Up, Qt::ShiftModifier);
    std::vector<int> selected;
    for (const QModelIndex& index : d.list->selectionModel()->selectedRows()) selected.push_back(index.row());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int> {1, 2}));
    EXPECT_EQ(d.list->currentRow(), 1);
}

TEST_F(DialogKit, EnterPressesTheFocusedButtonAndDoesTheListsActionInTheList) {
    ListDialog d;
    int listActions = 0, clicks = 0;
    auto* keys = new dialogkit::ListKeys(d.list);
    keys->onEnter([&] {
        ++listActions;
        return true;
    });
    QObject::connect(d.button, &QPushButton::clicked, [&] { ++clicks; });
    showActive(d.dialog);

    QTest::keyClick(d.list, Qt::Key_Return);
    EXPECT_EQ(listActions, 1);
    EXPECT_EQ(clicks, 0);
    d.button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.button, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(listActions, 1);
    EXPECT_TRUE(d.dialog.isVisible());
    QTest::keyClick(d.button, Qt::Key_Escape);
    EXPECT_FALSE(d.dialog.isVisible()) << "Escape closes";
}

TEST_F(DialogKit, AListKeyThatCannotActGoesOnToTheList) {
    ListDialog d;
    auto* keys = new dialogkit::ListKeys(d.list);
    keys->on(Qt::Key_Down, Qt::AltModifier, [] { return false; });
    keys->on(Qt::Key_Up, Qt::NoModifier, [] { return false; });
    showActive(d.dialog);
    QTest::keyClick(d.list, Qt::Key_Up);
    EXPECT_EQ(d.list->currentRow(), 0) << "the list moved its caret itself";
}

TEST_F(DialogKit, StandardButtonsUseTheStringTable) {
    for (const char* language : {"en", "fr"}) {
        i18n::setLanguage(language);
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        dialogkit::translateButtons(&buttons);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), dialogkit::qtr("BTN_OK"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), dialogkit::qtr("BTN_CANCEL"));

        QMessageBox box(QMessageBox::Question, "q", "q", QMessageBox::Yes | QMessageBox::No);
        dialogkit::translateButtons(box);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), std::string(language) == "fr" ? "&Oui" : "&Yes");
        EXPECT_EQ(box.button(QMessageBox::No)->text(), std::string(language) == "fr" ? "&Non" : "&No");
    }
}

// Menus show an item's key in the words of Qt's translation; the texts that name keys (the
// Playlist Manager's help line) use the same words.
TEST_F(DialogKit, FrenchTextsNameKeysAsQtsTranslationDoes) {
    i18n::setLanguage("fr");
    ASSERT_TRUE(dialogkit::applyQtTranslation());
    const QString help =
        dialogkit::qtr("Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close");
    for (const QKeySequence& key : {QKeySequence(Qt::AltModifier | Qt::Key_Up), QKeySequence(Qt::Key_Down),
                                   QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Enter),
                                   QKeySequence(Qt::ControlModifier | Qt::Key_V), QKeySequence(Qt::Key_Escape)}) {
        const QString name = key.toString(QKeySequence::NativeText);
        EXPECT_TRUE(help.contains(name)) << name.toStdString() << " in " << help.toStdString();
    }
    EXPECT_EQ(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText), "Espace") << "Play/Pause shows it";
    i18n::setLanguage("en");
    ASSERT_TRUE(dialogkit::applyQtTranslation());
    EXPECT_EQ(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText), "Space");
}

TEST(DialogText, MnemonicsAreDroppedFromNames) {
    EXPECT_EQ(dialogkit::withoutMnemonic("&Show:"), "Show:");
    EXPECT_EQ(dialogkit::withoutMnemonic("C&lear"), "Clear");
    EXPECT_EQ(dialogkit::withoutMnemonic("Rock && Roll"), "Rock & Roll");
    EXPECT_EQ(dialogkit::withoutMnemonic("Trailing&"), "Trailing&");
}

}  // namespace
