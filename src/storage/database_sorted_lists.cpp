// Radio favorites and podcast subscriptions: two lists with the same manual ordering. A row
// with sort_order 0 has no manual place; lists read by sort_order, then by name ignoring case.
// New rows go to the end once the user has ordered the list, else they stay alphabetical.
#include "storage/database.h"

#include "storage/database_statement.h"

namespace db {

using detail::Statement;

namespace {

// Writes 1..n in list order. True once the UPDATE could be prepared; the steps' results are
// not checked (a row deleted meanwhile simply matches nothing).
template <typename Row>
bool saveOrder(const char* sql, const std::vector<Row>& inOrder) {
    Statement st(sql);
    if (!st.prepared()) return false;
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
        st.reset();
        st.bind(1, static_cast<int>(i + 1));
        st.bind(2, inOrder[i].id);
        st.step();
    }
    return true;
}

bool runFixed(const char* sql) {
    Statement st(sql);
    return st.prepared() && st.run();
}

}  // namespace

int AddFavorite(const std::string& name, const std::string& url) {
    Statement st(
        "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM radio_favorites));");
    if (!st.prepared()) return -1;
    st.bind(1, name);
    st.bind(2, url);
    st.bind(3, detail::now());
    return detail::insertedId(st);
}

std::vector<FavoriteStation> ListFavorites() {
    std::vector<FavoriteStation> list;
    Statement st(
        "SELECT id, name, url, created, sort_order FROM radio_favorites ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    while (st.step() == SQLITE_ROW) {
        FavoriteStation f;
        f.id = st.integer(0);
        f.name = st.text(1);
        f.url = st.text(2);
        f.created = st.integer64(3);
        f.sortOrder = st.integer(4);
        list.push_back(std::move(f));
    }
    return list;
}

bool UpdateFavorite(int id, const std::string& name, const std::string& url) {
    Statement st("UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;");
    if (!st.prepared()) return false;
    st.bind(1, name);
    st.bind(2, url);
    st.bind(3, id);
    return st.run();
}

bool DeleteFavorite(int id) {
    Statement st("DELETE FROM radio_favorites WHERE id = ?;");
    if (!st.prepared()) return false;
    st.bind(1, id);
    return st.run();
}

bool SaveFavoriteOrder(const std::vector<FavoriteStation>& inOrder) {
    return saveOrder("UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", inOrder);
}

bool ResetFavoriteOrder() { return runFixed("UPDATE radio_favorites SET sort_order = 0;"); }

int AddSubscription(const std::string& name, const std::string& feedUrl, const std::string& imageUrl) {
    Statement st(
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM podcast_subscriptions));");
    if (!st.prepared()) return -1;
    st.bind(1, name);
    st.bind(2, feedUrl);
    st.bind(3, imageUrl);
    st.bind(4, detail::now());
    return detail::insertedId(st);
}

std::vector<PodcastSubscription> ListSubscriptions() {
    std::vector<PodcastSubscription> list;
    Statement st(
        "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
    while (st.step() == SQLITE_ROW) {
        PodcastSubscription p;
        p.id = st.integer(0);
        p.name = st.text(1);
        p.feedUrl = st.text(2);
        p.imageUrl = st.text(3);
        p.lastUpdated = st.integer64(4);
        p.sortOrder = st.integer(5);
        list.push_back(std::move(p));
    }
    return list;
}

bool DeleteSubscription(int id) {
    Statement st("DELETE FROM podcast_subscriptions WHERE id = ?;");
    if (!st.prepared()) return false;
    st.bind(1, id);
    return st.run();
}

bool MarkSubscriptionUpdated(int id) {
    Statement st("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;");
    if (!st.prepared()) return false;
    st.bind(1, detail::now());
    st.bind(2, id);
    return st.run();
}

bool SaveSubscriptionOrder(const std::vector<PodcastSubscription>& inOrder) {
    return saveOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", inOrder);
}

bool ResetSubscriptionOrder() { return runFixed("UPDATE podcast_subscriptions SET sort_order = 0;"); }

}  // namespace db
