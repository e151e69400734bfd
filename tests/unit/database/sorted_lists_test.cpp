// Radio favorites and podcast subscriptions: add, list, update, delete and the manual order.
#include "database_fixture.h"
#include "raw_sqlite.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAreArray;

namespace dbtest {
namespace {

using FavoritesTest = DatabaseTest;
using SubscriptionsTest = DatabaseTest;

// Each favorite is shown as "name#sortOrder", so one comparison checks both the listed order and
// the stored sort order. In the steps below, rows listed alphabetically carry 0 and hand-ordered
// rows carry 1 upward.
std::vector<std::string> favoriteNames() {
    std::vector<std::string> names;
    for (const auto& f : db::ListFavorites()) names.push_back(f.name + "#" + std::to_string(f.sortOrder));
    return names;
}

// Uses the same "name#sortOrder" form as favoriteNames, for subscriptions.
std::vector<std::string> subscriptionNames() {
    std::vector<std::string> names;
    for (const auto& s : db::ListSubscriptions()) names.push_back(s.name + "#" + std::to_string(s.sortOrder));
    return names;
}

// One step of an ordering scenario and the list expected after it ("name#sort_order").
struct OrderStep {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
};

// Picks rows in the order of `names`, which is the order then handed to the save call. A name with
// no row is skipped, and a name shared by several rows yields each of them.
std::vector<db::FavoriteStation> favoritesNamed(const std::vector<std::string>& names) {
    const auto all = db::ListFavorites();
    std::vector<db::FavoriteStation> out;
    for (const auto& n : names)
        for (const auto& f : all)
            if (f.name == n) out.push_back(f);
    return out;
}

std::vector<db::PodcastSubscription> subscriptionsNamed(const std::vector<std::string>& names) {
    const auto all = db::ListSubscriptions();
    std::vector<db::PodcastSubscription> out;
    for (const auto& n : names)
        for (const auto& s : all)
            if (s.name == n) out.push_back(s);
    return out;
}

TEST_F(FavoritesTest, AlphabeticalUntilOrderedThenNewOnesGoLast) {
    // The steps share one database and build on each other. For example, the reset step expects
    // the "aaa" that the step before it added.
    const OrderStep steps[] = {
        {"alphabetical ignoring case",
         [] {
             db::AddFavorite("beta", "http://b");
             // The expected order shows the comparison ignores case. A byte comparison would put
             // "Bravo" before "beta" in the next step ('B' is below 'b'), whereas ignoring case
             // "beta" comes first because 'e' is below 'r'.
             db::AddFavorite("Alpha", "http://a");
             db::AddFavorite("charlie", "http://c");
         },
         {"Alpha#0", "beta#0", "charlie#0"}},
        {"a new one joins alphabetically", [] { db::AddFavorite("Bravo", "http://br"); },
         {"Alpha#0", "beta#0", "Bravo#0", "charlie#0"}},
        {"a saved order is kept", [] { db::SaveFavoriteOrder(favoritesNamed({"charlie", "Alpha", "Bravo", "beta"})); },
         {"charlie#1", "Alpha#2", "Bravo#3", "beta#4"}},
        {"after ordering, a new one goes last", [] { db::AddFavorite("aaa", "http://aaa"); },
         {"charlie#1", "Alpha#2", "Bravo#3", "beta#4", "aaa#5"}},
        {"reset makes all alphabetical again", [] { EXPECT_TRUE(db::ResetFavoriteOrder()); },
         {"aaa#0", "Alpha#0", "beta#0", "Bravo#0", "charlie#0"}},
        {"deleting keeps the order of the rest", [] { EXPECT_TRUE(db::DeleteFavorite(favoritesNamed({"beta"})[0].id)); },
         {"aaa#0", "Alpha#0", "Bravo#0", "charlie#0"}},
        {"renaming re-sorts", [] { EXPECT_TRUE(db::UpdateFavorite(favoritesNamed({"aaa"})[0].id, "zulu", "http://z")); },
         {"Alpha#0", "Bravo#0", "charlie#0", "zulu#0"}},
        {"update and delete of a missing id still complete",
         [] {
             // 4242 matches no row, yet both calls return true. So these results only say whether
             // the statement ran, not whether any row changed.
             EXPECT_TRUE(db::UpdateFavorite(4242, "x", "y"));
             EXPECT_TRUE(db::DeleteFavorite(4242));
         },
         {"Alpha#0", "Bravo#0", "charlie#0", "zulu#0"}},
        {"an empty order list changes nothing", [] { EXPECT_TRUE(db::SaveFavoriteOrder({})); },
         {"Alpha#0", "Bravo#0", "charlie#0", "zulu#0"}},
    };
    // The list is checked after every step, not only at the end. The trace labels any failure with
    // the step's description.
    for (const OrderStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_THAT(favoriteNames(), ElementsAreArray(s.expected));
    }
}

TEST_F(FavoritesTest, RowFieldsRoundTrip) {
    fakeTime = 1234;
    // A negative id is the failure value; AddSubscription returns -1 for a duplicate feed further
    // down.
    const int id = db::AddFavorite("Radio One", "http://127.0.0.1:8000/live");
    ASSERT_GE(id, 0);
    const auto list = db::ListFavorites();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].url, "http://127.0.0.1:8000/live");
    // created is taken from fakeTime at insertion, 1234 here.
    EXPECT_EQ(list[0].created, 1234);
    ASSERT_TRUE(db::UpdateFavorite(id, "Radio Two", "http://127.0.0.1:8000/two"));
    EXPECT_EQ(db::ListFavorites()[0].url, "http://127.0.0.1:8000/two");
}

// Feed URLs must be unique among current rows. A repeated feed returns -1 and leaves the list
// unchanged, yet once its row is deleted the same feed can be added again.
TEST_F(SubscriptionsTest, OrderingAndUniqueFeeds) {
    const OrderStep steps[] = {
        {"alphabetical ignoring case",
         [] {
             EXPECT_GE(db::AddSubscription("news", "http://n/feed", ""), 0);
             EXPECT_GE(db::AddSubscription("Arts", "http://a/feed", "http://a/img.png"), 0);
         },
         {"Arts#0", "news#0"}},
        {"a second subscription to the same feed fails",
         [] { EXPECT_EQ(db::AddSubscription("Other name", "http://n/feed", ""), -1); }, {"Arts#0", "news#0"}},
        {"a saved order is kept", [] { EXPECT_TRUE(db::SaveSubscriptionOrder(subscriptionsNamed({"news", "Arts"}))); },
         {"news#1", "Arts#2"}},
        {"after ordering, a new one goes last", [] { db::AddSubscription("Music", "http://m/feed", ""); },
         {"news#1", "Arts#2", "Music#3"}},
        {"reset", [] { EXPECT_TRUE(db::ResetSubscriptionOrder()); }, {"Arts#0", "Music#0", "news#0"}},
        {"delete", [] { EXPECT_TRUE(db::DeleteSubscription(subscriptionsNamed({"Music"})[0].id)); },
         {"Arts#0", "news#0"}},
        {"a deleted feed can be subscribed again", [] { EXPECT_GE(db::AddSubscription("Music", "http://m/feed", ""), 0); },
         {"Arts#0", "Music#0", "news#0"}},
    };
    for (const OrderStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_THAT(subscriptionNames(), ElementsAreArray(s.expected));
    }
}

TEST_F(SubscriptionsTest, FieldsAndMarkUpdated) {
    fakeTime = 500;
    const int id = db::AddSubscription("Arts", "http://a/feed", "http://a/img.png");
    fakeTime = 900;
    EXPECT_TRUE(db::MarkSubscriptionUpdated(id));
    // id + 100 matches no row, yet the call still returns true and leaves the real row alone. Its
    // lastUpdated stays at the 900 set by the first call.
    EXPECT_TRUE(db::MarkSubscriptionUpdated(id + 100));
    const auto list = db::ListSubscriptions();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].feedUrl, "http://a/feed");
    EXPECT_EQ(list[0].imageUrl, "http://a/img.png");
    EXPECT_EQ(list[0].lastUpdated, 900);
}

TEST_F(SubscriptionsTest, NullImageReadsAsEmpty) {
    // Written through the raw connection so that image_url can be a real NULL. The list must still
    // return the row, with an empty string for the image.
    RawSqlite(file).exec(
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES ('x', 'http://x', NULL, 1);");
    const auto list = db::ListSubscriptions();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].imageUrl, "");
}

}  // namespace
}  // namespace dbtest
