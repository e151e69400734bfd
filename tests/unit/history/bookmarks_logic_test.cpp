// Adding bookmarks, the dialog's views and selection, and what a jump does to the queue.
#include "history/bookmarks.h"
#include "history_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace historytest {
namespace {

using BookmarksLogicTest = HistoryTest;

// Builds a queue from the given paths and then sets the current index unchecked, so cases can use
// -1 or an index past the end.
playlist::Playlist queueOf(std::vector<std::string> items, int current) {
    playlist::Playlist q;
    q.replaceItems({items.begin(), items.end()});
    q.currentIndex = current;
    return q;
}

TEST_F(BookmarksLogicTest, AddBookmarkAtTheCurrentEntry) {
    struct Case {
        const char* what;
        int current;
        bool added;
    };
    // Only the third case adds a bookmark, so within this test the list holds at most one bookmark
    // and front() is that one.
    const Case cases[] = {
        {"no current entry", -1, false},
        {"index beyond the queue", 5, false},
        {"current entry", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counting before and after each call shows whether a row was written, whatever earlier
        // cases left behind.
        const auto before = db::ListBookmarks().size();
        // A position of 61.5 seconds gives the label "b.mp3 @ 1:01": the file name, then whole
        // minutes and seconds.
        EXPECT_EQ(history::addBookmark(queueOf({"/a.mp3", "/b.mp3"}, c.current), 61.5), c.added);
        EXPECT_EQ(db::ListBookmarks().size(), before + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_THAT(takeSpoken(), ElementsAre("i:Bookmark added"));
            EXPECT_EQ(db::ListBookmarks().front().path, "/b.mp3");
            EXPECT_EQ(db::ListBookmarks().front().label, "b.mp3 @ 1:01");
        } else {
            EXPECT_TRUE(takeSpoken().empty());
        }
    }
}

// A plain TEST with no fixture. The database is closed first so none is open, and takeSpoken()
// drops announcements still in the log.
TEST(BookmarksLogicNoDatabase, AddingSaysNothing) {
    db::CloseDatabase();
    takeSpoken();
    EXPECT_FALSE(history::addBookmark(queueOf({"/a.mp3"}, 0), 1));
    EXPECT_TRUE(takeSpoken().empty());
}

TEST(BookmarkViews, InitialViewAndFilter) {
    EXPECT_EQ(history::initialView(""), history::BookmarkView::kAll);
    EXPECT_EQ(history::initialView("/a.mp3"), history::BookmarkView::kCurrentFile);

    std::vector<db::Bookmark> all;
    int id = 0;
    // Ids run from 1 to 5 in this order. The list mixes a case-only twin, a longer path with the
    // same start, and accented upper and lower case.
    for (const char* p : {"/Music/Book.mp3", "/other.mp3", "/music/book.MP3", "/Music/Book.mp3.bak", "/ÉTÉ/Été.mp3"})
        all.push_back({++id, p, 1.0, "", 0});
    auto ids = [](const std::vector<db::Bookmark>& list) {
        std::vector<int> out;
        for (const auto& b : list) out.push_back(b.id);
        return out;
    };
    EXPECT_THAT(ids(history::shownBookmarks(all, history::BookmarkView::kAll, "")), ElementsAre(1, 2, 3, 4, 5));
    // The current-file view compares whole paths ignoring case, accented letters included. Ids 2
    // and 4 (".bak") are left out, and the list keeps its order.
    EXPECT_THAT(ids(history::shownBookmarks(all, history::BookmarkView::kCurrentFile, "/music/BOOK.mp3")),
                ElementsAre(1, 3));
    EXPECT_THAT(ids(history::shownBookmarks(all, history::BookmarkView::kCurrentFile, "/été/ÉTÉ.MP3")),
                ElementsAre(5));
    // With no current path, the current-file view shows nothing.
    EXPECT_TRUE(history::shownBookmarks(all, history::BookmarkView::kCurrentFile, "").empty());
}

TEST(BookmarkViews, SelectionAfterRemoval) {
    struct Case {
        int removed, remaining, selected;
    };
    const Case cases[] = {
        {0, 2, 0},   // first of three: the next one moves up into place
        {1, 2, 1},   // middle
        {2, 2, 1},   // last: the new last
        {0, 0, -1},  // the only one: nothing left to select
        {5, 3, 2},   // beyond the end: the last
    };
    // The cases fit min(removed, remaining - 1): the removed row's index if a row still sits
    // there, else the new last row, and -1 when none remain.
    for (const Case& c : cases)
        EXPECT_EQ(history::selectionAfterRemoval(c.removed, c.remaining), c.selected) << c.removed << "/" << c.remaining;
}

TEST(BookmarkJump, PlaysTheRightEntryThenSeeks) {
    struct Case {
        const char* what;
        std::vector<std::string> queue;
        int current;
        std::string bookmarkPath;
        std::vector<std::string> calls;          // what the player was asked, in order
        std::vector<std::string> queueAfter;
    };
    const Case cases[] = {
        {"already playing: only a seek", {"/a.mp3", "/b.mp3"}, 1, "/b.mp3", {"seek 90"}, {"/a.mp3", "/b.mp3"}},
        {"in the queue: play it, then seek", {"/a.mp3", "/b.mp3"}, 0, "/b.mp3", {"play 1", "seek 90"},
         {"/a.mp3", "/b.mp3"}},
        {"found ignoring case", {"/a.mp3", "/B.MP3"}, 0, "/b.mp3", {"play 1", "seek 90"}, {"/a.mp3", "/B.MP3"}},
        {"first match wins", {"/x.mp3", "/b.mp3", "/b.mp3"}, -1, "/b.mp3", {"play 1", "seek 90"},
         {"/x.mp3", "/b.mp3", "/b.mp3"}},
        {"not in the queue: it becomes the queue", {"/a.mp3"}, 0, "/gone.mp3", {"play 0", "seek 90"}, {"/gone.mp3"}},
        {"empty queue", {}, -1, "/gone.mp3", {"play 0", "seek 90"}, {"/gone.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        playlist::Playlist q = queueOf(c.queue, c.current);
        std::vector<std::string> calls;
        // Stands in for the player. Play must be asked to start, and it moves the queue's current
        // index as a playing player would.
        history::PlayerControl player{
            [&](int index, bool start) {
                EXPECT_TRUE(start);
                calls.push_back("play " + std::to_string(index));
                q.currentIndex = index;
            },
            [&](double s) { calls.push_back("seek " + std::to_string(static_cast<int>(s))); }};
        // The bookmark is always id 1 at 90 seconds; only its path changes between cases.
        history::jumpToBookmark({1, c.bookmarkPath, 90.0, "", 0}, q, player);
        EXPECT_THAT(calls, ElementsAreArray(c.calls));
        // When the path is not in the queue, or the queue is empty, the queue becomes that one
        // path and index 0 is played.
        EXPECT_THAT(q.items, ElementsAreArray(c.queueAfter));
    }
}

}  // namespace
}  // namespace historytest
