/*
 * A small sqlite3 wrapper lets tests read and change a database file on their own connection,
 * apart from the module under test. The constructor opens that connection and the destructor
 * closes it, so a temporary such as RawSqlite(file).exec(...) is closed at the end of its
 * statement. Open and exec failures are reported as gtest EXPECT failures, not thrown, so the test
 * goes on. The query helpers return empty results when a statement cannot be prepared.
 */
#include "raw_sqlite.h"

#include <gtest/gtest.h>

namespace dbtest {

RawSqlite::RawSqlite(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
}

RawSqlite::~RawSqlite() { sqlite3_close_v2(db_); }

void RawSqlite::exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

std::string RawSqlite::scalar(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string value;
    // Only the first column of the first row is read. A prepare failure, no rows or a NULL all
    // yield an empty string. Finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (text) value = text;
    }
    sqlite3_finalize(st);
    return value;
}

long long RawSqlite::count(const std::string& table) {
    // The "0" prefix turns an empty result into 0 instead of letting stoll throw; a count of "3"
    // becomes "03", which is 3.
    return std::stoll("0" + scalar("SELECT COUNT(*) FROM " + table + ";"));
}

std::vector<std::string> RawSqlite::columns(const std::string& table) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA table_info(" + table + ");";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        // table_info columns 1 to 5 are name, type, notnull, default and pk. A NULL default is
        // written as the text NULL, which gives rows such as "id INTEGER 0 NULL 1".
        for (int c = 1; c <= 5; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row += (c > 1 ? " " : "") + std::string(text ? text : "NULL");
        }
        out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<std::string> RawSqlite::tables() {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    // This skips SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT creates, and
    // sorts the rest by name so that callers can compare lists in order.
    const char* sql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;";
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

}  // namespace dbtest
