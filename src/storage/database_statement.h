// Inside the database module: the shared connection, the clock and a prepared statement that
// finalizes itself. Not for use outside src/storage.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace db::detail {

sqlite3* connection();  // nullptr when the database is not open
std::int64_t now();

// One prepared statement for the duration of one operation. prepared() is false when there is
// no connection or the SQL could not be prepared; then binds do nothing and a step fails
// (SQLITE_MISUSE), so the helpers below need no check of their own.
class Statement {
public:
    explicit Statement(const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1. Text is copied by SQLite (transient binding).
    void bind(int index, const std::string& text);
    void bind(int index, int value);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);

    // Runs one step and returns SQLite's result (SQLITE_ROW, SQLITE_DONE, an error code).
    int step();
    // True when the statement ran to completion (SQLITE_DONE).
    bool run() { return step() == SQLITE_DONE; }
    void reset();

    // Columns of the current row, numbered from 0. A NULL text reads as "".
    std::string text(int column) const;
    int integer(int column) const;
    std::int64_t integer64(int column) const;
    double real(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The id of the row an INSERT just added, when the step completed; -1 otherwise.
int insertedId(Statement& insert);

// Binds `values` to parameters 1, 2, ... in order.
template <typename... Values>
void bindAll(Statement& st, const Values&... values) {
    int index = 0;
    (st.bind(++index, values), ...);
}

// Runs `sql` with `values` bound; true when it ran to completion.
template <typename... Values>
bool execute(const char* sql, const Values&... values) {
    Statement st(sql);
    bindAll(st, values...);
    return st.run();
}

// Runs an INSERT with `values` bound; the new row's id, -1 when it failed.
template <typename... Values>
int insertRow(const char* sql, const Values&... values) {
    Statement st(sql);
    bindAll(st, values...);
    return insertedId(st);
}

// Every row a SELECT with `values` bound gives, each made by readRow(statement).
template <typename ReadRow, typename... Values>
auto selectRows(const char* sql, ReadRow readRow, const Values&... values) {
    std::vector<decltype(readRow(std::declval<const Statement&>()))> rows;
    Statement st(sql);
    bindAll(st, values...);
    while (st.step() == SQLITE_ROW) rows.push_back(readRow(st));
    return rows;
}

}  // namespace db::detail
