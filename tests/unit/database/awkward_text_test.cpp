// Texts with quotes, Unicode, SQL fragments and format characters are values, never SQL: they
// come back byte for byte and leave the schema alone. Also: every operation without a
// connection returns its failure value.
#include "database_fixture.h"
#include "raw_sqlite.h"

#include <gmock/gmock.h>

namespace dbtest {
namespace {

// Each entry tries a different way text could be taken as SQL or altered on the way through:
// nested quote characters, statements that would close a literal and run DROP or DELETE, a
// condition that is always true, multi-byte UTF-8 from several scripts, raw byte escapes, printf
// and SQLite parameter syntax such as ?1, :name, @x and $y, control characters, and a 5004-byte
// string.
const std::vector<std::string> kAwkward = {
    "O'Brien's \"Greatest\" Hits",
    "'); DROP TABLE bookmarks; --",
    "x' OR '1'='1",
    "Robert\"); DELETE FROM song_history WHERE (\"1\"=\"1",
    "Café – Ελληνικά – 東京 – עברית – 🎵🎶",
    "e\xCC\x81 combining, \xEF\xBB\xBF BOM inside",
    "%s %d %n {} \\ \\\\ ? ?1 :name @x $y",
    "line one\nline two\ttab\r\n",
    "/music/Ünïcödé folder/file name with spaces.mp3",
    std::string(5000, 'x') + "long",
};

using AwkwardTextTest = DatabaseTest;

TEST_F(AwkwardTextTest, EveryTextColumnStoresValuesUnchanged) {
    for (const std::string& text : kAwkward) {
        SCOPED_TRACE(text.substr(0, 60));
        // Moving the fake clock one second per text makes this text's bookmark and song-history
        // rows newer than all earlier ones, so front() of those newest-first lists must be the row
        // just added.
        ++fakeTime;

        // Here the text is the lookup key, not only a stored value, so an altered key would show
        // up as a load returning something other than 12.5.
        db::SavePosition(text, 12.5);
        EXPECT_DOUBLE_EQ(db::LoadPosition(text), 12.5);

        ASSERT_GE(db::AddBookmark(text, 3), 0);
        EXPECT_EQ(db::ListBookmarks().front().path, text);

        // The url gets a suffix so name and url differ, and a swap of the two columns would fail
        // the check.
        const int fav = db::AddFavorite(text, text + "/url");
        ASSERT_GE(fav, 0);
        bool found = false;
        // The list is searched for the returned id, so the check does not depend on the order the
        // list comes back in.
        for (const auto& f : db::ListFavorites())
            if (f.id == fav) found = f.name == text && f.url == text + "/url";
        EXPECT_TRUE(found);

        const int sub = db::AddSubscription(text, "feed:" + text, "img:" + text);
        ASSERT_GE(sub, 0);
        found = false;
        for (const auto& s : db::ListSubscriptions())
            if (s.id == sub) found = s.name == text && s.feedUrl == "feed:" + text && s.imageUrl == "img:" + text;
        EXPECT_TRUE(found);

        // Only the two text fields matter here; the other fields keep their struct defaults.
        db::ScheduledEvent e;
        e.name = text;
        e.sourcePath = text;
        e.scheduledTime = 1;
        const int ev = db::AddEvent(e);
        ASSERT_GE(ev, 0);
        found = false;
        for (const auto& x : db::ListEvents())
            if (x.id == ev) found = x.name == text && x.sourcePath == text;
        EXPECT_TRUE(found);

        db::AddSongTitle(text);
        EXPECT_EQ(db::ListSongHistory().front().title, text);
    }
    // The six tables, sorted by name, must be exactly the fixture's schema, so no text dropped or
    // created a table. Ten texts give ten rows each in bookmarks and song_history, so the DROP and
    // DELETE fragments removed nothing.
    RawSqlite raw(file);
    EXPECT_THAT(raw.tables(), ::testing::ElementsAre("bookmarks", "file_positions", "podcast_subscriptions",
                                                     "radio_favorites", "scheduled_events", "song_history"));
    EXPECT_EQ(raw.count("bookmarks"), static_cast<long long>(kAwkward.size()));
    EXPECT_EQ(raw.count("song_history"), static_cast<long long>(kAwkward.size()));
}

// No fixture here: CloseDatabase first makes sure no connection is left over from another test.
TEST(NoConnection, EveryOperationReturnsItsFailureValue) {
    db::CloseDatabase();
    ASSERT_FALSE(db::IsDatabaseOpen());
    // These three return nothing, so they are only called without a connection.
    db::SavePosition("/a", 1);
    db::AddSongTitle("t");
    db::ClearSongHistory();
    // The failure values are 0.0 for a position, -1 for a new id, an empty vector for a list and
    // false for every bool operation.
    EXPECT_EQ(db::LoadPosition("/a"), 0.0);
    EXPECT_EQ(db::AddBookmark("/a", 1), -1);
    EXPECT_TRUE(db::ListBookmarks().empty());
    EXPECT_FALSE(db::DeleteBookmark(1));
    EXPECT_EQ(db::AddFavorite("n", "u"), -1);
    EXPECT_TRUE(db::ListFavorites().empty());
    EXPECT_FALSE(db::UpdateFavorite(1, "n", "u"));
    EXPECT_FALSE(db::DeleteFavorite(1));
    // Empty or default arguments are enough, because only the missing connection is under test.
    EXPECT_FALSE(db::SaveFavoriteOrder({}));
    EXPECT_FALSE(db::ResetFavoriteOrder());
    EXPECT_EQ(db::AddSubscription("n", "f", "i"), -1);
    EXPECT_TRUE(db::ListSubscriptions().empty());
    EXPECT_FALSE(db::DeleteSubscription(1));
    EXPECT_FALSE(db::MarkSubscriptionUpdated(1));
    EXPECT_FALSE(db::SaveSubscriptionOrder({}));
    EXPECT_FALSE(db::ResetSubscriptionOrder());
    EXPECT_EQ(db::AddEvent({}), -1);
    EXPECT_TRUE(db::ListEvents().empty());
    EXPECT_TRUE(db::ListDueEvents().empty());
    EXPECT_FALSE(db::UpdateEvent({}));
    EXPECT_FALSE(db::DeleteEvent(1));
    EXPECT_FALSE(db::SetEventEnabled(1, true));
    EXPECT_FALSE(db::SetEventLastRun(1, 1));
    EXPECT_FALSE(db::SetEventTime(1, 1));
    EXPECT_TRUE(db::ListSongHistory().empty());
}

}  // namespace
}  // namespace dbtest
