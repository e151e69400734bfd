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
        detail::bindAll(st, static_cast<int>(i + 1), inOrder[i].id);
        st.step();
    }
    return true;
}

FavoriteStation readFavorite(const Statement& st) {
    FavoriteStation f;
    f.id = st.integer(0);
    f.name = st.text(1);
    f.url = st.text(2);
    f.created = st.integer64(3);
    f.sortOrder = st.integer(4);
    return f;
}

PodcastSubscription readSubscription(const Statement& st) {
    PodcastSubscription p;
    p.id = st.integer(0);
    p.name = st.text(1);
    p.feedUrl = st.text(2);
    p.imageUrl = st.text(3);
    p.lastUpdated = st.integer64(4);
    p.sortOrder = st.integer(5);
    return p;
}

}  // namespace

int AddFavorite(const std::string& name, const std::string& url) {
    return detail::insertRow(
        "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM radio_favorites));",
        name, url, detail::now());
}

int AddFavorites(const std::vector<std::pair<std::string, std::string>>& stations) {
    if (!detail::execute("BEGIN;")) return 0;
    // The end of a manually ordered list is found once, not once a row.
    int next = 0;
    {
        Statement last("SELECT MAX(sort_order) FROM radio_favorites;");
        if (last.step() == SQLITE_ROW && last.integer(0) > 0) next = last.integer(0) + 1;
    }
    int added = 0;
    {
        Statement insert("INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, ?);");
        for (const auto& [name, url] : stations) {
            insert.reset();
            detail::bindAll(insert, name, url, detail::now(), next);
            if (insert.run()) {
                ++added;
                if (next > 0) ++next;
            }
        }
    }
    if (detail::execute("COMMIT;")) return added;
    detail::execute("ROLLBACK;");
    return 0;
}

std::vector<FavoriteStation> ListFavorites() {
    return detail::selectRows(
        "SELECT id, name, url, created, sort_order FROM radio_favorites ORDER BY sort_order ASC, name COLLATE NOCASE ASC;",
        readFavorite);
}

bool UpdateFavorite(int id, const std::string& name, const std::string& url) {
    return detail::execute("UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;", name, url, id);
}

bool DeleteFavorite(int id) { return detail::execute("DELETE FROM radio_favorites WHERE id = ?;", id); }

bool SaveFavoriteOrder(const std::vector<FavoriteStation>& inOrder) {
    return saveOrder("UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", inOrder);
}

bool ResetFavoriteOrder() { return detail::execute("UPDATE radio_favorites SET sort_order = 0;"); }

int AddSubscription(const std::string& name, const std::string& feedUrl, const std::string& imageUrl) {
    return detail::insertRow(
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM podcast_subscriptions));",
        name, feedUrl, imageUrl, detail::now());
}

std::vector<PodcastSubscription> ListSubscriptions() {
    return detail::selectRows(
        "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;",
        readSubscription);
}

bool DeleteSubscription(int id) { return detail::execute("DELETE FROM podcast_subscriptions WHERE id = ?;", id); }

bool MarkSubscriptionUpdated(int id) {
    return detail::execute("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;", detail::now(), id);
}

bool SaveSubscriptionOrder(const std::vector<PodcastSubscription>& inOrder) {
    return saveOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", inOrder);
}

bool ResetSubscriptionOrder() { return detail::execute("UPDATE podcast_subscriptions SET sort_order = 0;"); }

}  // namespace db
