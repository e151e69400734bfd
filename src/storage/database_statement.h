// Inside the database module: the shared connection, the clock and a prepared statement that
// finalizes itself. Not for use outside src/storage.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace db::detail {

sqlite3* connection();  // nullptr when the database is not open
std::int64_t now();

// One prepared statement for the duration of one operation. prepared() is false when there is
// no connection or the SQL could not be prepared; then binds and steps do nothing.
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

}  // namespace db::detail
