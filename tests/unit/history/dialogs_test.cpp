// The two dialogs on Qt's offscreen platform, driven by key events sent to the focused control
// as the keyboard would: focus, selection, what the callbacks receive, what is said.
#include "history/ui/bookmarks_dialog.h"
#include "dialogkit/text.h"
#include "history/ui/song_history_dialog.h"
#include "history_fixture.h"
#include "support/qt_application.h"

#include <gmock/gmock.h>

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using ::testing::ElementsAre;

namespace historytest {
namespace {

// Registers one Qt application for the whole test program. The variable only forces this
// registration at start-up, hence [[maybe_unused]].
[[maybe_unused]] ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new testsupport::QtApplication("history_tests"));

// Sends one key stroke to the dialog's focused control, shortcut check included.
void press(QDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = dialog.focusWidget();
    // An ASSERT in a void helper ends only this helper; the calling test goes on.
    ASSERT_NE(target, nullptr);
    testsupport::sendKeyStroke(target, key, modifiers);
}

QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Every control a user can reach has a name a screen reader can say.
void expectAccessibleNames(QDialog& dialog) {
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* w : controls) {
        // Only combo boxes, lists and push buttons are checked; labels and other widgets are
        // skipped.
        if (!qobject_cast<QComboBox*>(w) && !qobject_cast<QListWidget*>(w) && !qobject_cast<QPushButton*>(w)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
        ++checked;
    }
    // Keeps the check from passing trivially when none of those controls is found.
    EXPECT_GT(checked, 0);
}

class BookmarksDialogTest : public HistoryTest {
protected:
    // Four bookmarks: b1 and b4 share one path, b3 differs from it only in case, and b2 is another
    // file. Their positions are 10, 20, 30 and 40 seconds.
    void SetUp() override {
        HistoryTest::SetUp();
        b1 = db::AddBookmark("/book/Part1.mp3", 10);
        b2 = db::AddBookmark("/other.mp3", 20);
        b3 = db::AddBookmark("/book/part1.MP3", 30);
        b4 = db::AddBookmark("/book/Part1.mp3", 40);
    }
    int b1 = 0, b2 = 0, b3 = 0, b4 = 0;
};

TEST_F(BookmarksDialogTest, CurrentFileViewDeleteSwitchAndJumpWithEnter) {
    std::vector<int> jumped;
    // The callback records the id of each bookmark jumped to.
    history::BookmarksDialog dialog("/book/Part1.mp3", [&](const db::Bookmark& b) { jumped.push_back(b.id); });
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("bookmarkList");
    auto* view = dialog.findChild<QComboBox*>("bookmarkView");
    ASSERT_TRUE(list && view);
    EXPECT_EQ(dialog.focusWidget(), list);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(view->currentText(), dialogkit::qtr("Current file"));
    // The current-file view holds b4, b3 and b1, here in reverse order of adding. Focus starts on
    // the list with row 0 selected.
    EXPECT_EQ(rows(list), QStringList({"Part1.mp3 @ 0:40", "part1.MP3 @ 0:30", "Part1.mp3 @ 0:10"}));
    EXPECT_EQ(list->currentRow(), 0);
    expectAccessibleNames(dialog);

    // Down selects row 1 (b3), and Delete removes it from the database too, leaving three
    // bookmarks.
    press(dialog, Qt::Key_Down);
    press(dialog, Qt::Key_Delete);
    EXPECT_EQ(rows(list), QStringList({"Part1.mp3 @ 0:40", "Part1.mp3 @ 0:10"}));
    EXPECT_EQ(list->currentRow(), 1);  // the row that moved into place
    EXPECT_THAT(takeSpoken(), ElementsAre("i:Bookmark removed"));
    EXPECT_EQ(db::ListBookmarks().size(), 3u);

    // Row 1 is now the last row, so removing it moves the selection to row 0.
    press(dialog, Qt::Key_Delete);  // the last row: the new last is selected
    EXPECT_EQ(rows(list), QStringList({"Part1.mp3 @ 0:40"}));
    EXPECT_EQ(list->currentRow(), 0);
    takeSpoken();

    // Index 1 of the view box is "All bookmarks". It lists b4 and b2, the only bookmarks left.
    view->setCurrentIndex(1);  // All bookmarks; the focus returns to the list
    EXPECT_EQ(rows(list), QStringList({"Part1.mp3 @ 0:40", "other.mp3 @ 0:20"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(dialog.focusWidget(), list);

    press(dialog, Qt::Key_Down);
    // Return on row 1 jumps to b2, accepts the dialog and hides it.
    press(dialog, Qt::Key_Return);
    EXPECT_THAT(jumped, ElementsAre(b2));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BookmarksDialogTest, NoCurrentItemShowsAllAndEscapeCloses) {
    bool jumped = false;
    // An empty current path opens the all-bookmarks view, so all four bookmarks are listed.
    history::BookmarksDialog dialog("", [&](const db::Bookmark&) { jumped = true; });
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("bookmarkList");
    EXPECT_EQ(dialog.findChild<QComboBox*>("bookmarkView")->currentText(), dialogkit::qtr("All bookmarks"));
    EXPECT_EQ(list->count(), 4);
    press(dialog, Qt::Key_Escape);
    EXPECT_FALSE(jumped);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BookmarksDialogTest, RemovingTheOnlyBookmarkLeavesNoSelection) {
    // No callback is given. Only b2 matches this path, and the Return pressed later on the empty
    // list neither jumps nor closes the dialog.
    history::BookmarksDialog dialog("/other.mp3", {});
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("bookmarkList");
    ASSERT_EQ(list->count(), 1);
    press(dialog, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_THAT(takeSpoken(), ElementsAre("i:Bookmark removed"));
    // With nothing selected, Delete and Return do nothing: there is no announcement, the dialog
    // stays open and the database keeps three bookmarks.
    press(dialog, Qt::Key_Delete);  // nothing left: nothing happens
    press(dialog, Qt::Key_Return);
    EXPECT_TRUE(takeSpoken().empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(db::ListBookmarks().size(), 3u);
}

class SongHistoryDialogTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        // Three titles: one has double quotes, one has a non-ASCII dash and accent. The last one
        // added is listed first.
        for (const char* t : {"First", "Second \"quoted\"", "Third – é"}) db::AddSongTitle(t);
    }
};

TEST_F(SongHistoryDialogTest, CopyClearAndEscape) {
    int asked = 0;
    bool answer = false;
    // The confirm callback stands in for the clear question. It counts each time it is asked and
    // returns the answer set by the test.
    history::SongHistoryDialog dialog(nullptr, [&](QWidget*) {
        ++asked;
        return answer;
    });
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("songList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(dialog.focusWidget(), list);
    ASSERT_EQ(list->count(), 3);
    // Each row is the title, a tab, then more text, and the list opens on the newest title.
    // fromUtf8 keeps the non-ASCII characters intact for the comparison.
    EXPECT_TRUE(list->item(0)->text().startsWith(QString::fromUtf8("Third – é\t")));
    EXPECT_EQ(list->currentRow(), 0);
    expectAccessibleNames(dialog);

    press(dialog, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies only the title, without the tab and what follows it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Third – é"));
    EXPECT_THAT(takeSpoken(), ElementsAre("i:Song copied"));
    press(dialog, Qt::Key_Down);
    press(dialog, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Second \"quoted\"");
    takeSpoken();

    QPushButton* clear = nullptr;
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->text() == dialogkit::qtr("C&lear")) clear = b;
    ASSERT_NE(clear, nullptr);
    clear->click();  // answered No
    EXPECT_EQ(list->count(), 3);
    answer = true;
    // This second click is answered Yes. Both clicks asked, but only this one empties the list and
    // the stored history, and focus returns to the list.
    clear->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(db::ListSongHistory().empty());
    EXPECT_EQ(dialog.focusWidget(), list);

    press(dialog, Qt::Key_C, Qt::ControlModifier);  // nothing selected: nothing copied or said
    // The clipboard still holds the title copied before the clear.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Second \"quoted\"");
    EXPECT_TRUE(takeSpoken().empty());

    press(dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace historytest
