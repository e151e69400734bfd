/*
 * Wraps one SQLite prepared statement on the shared connection. The constructor prepares it or
 * leaves the handle null, and binds, steps and resets check the handle first, so a failed prepare
 * shows up only as a failed step. Column readers read the current row, and insertedId takes the
 * new row's id from the connection.
 */
#include "storage/database_statement.h"

namespace db::detail {

Statement::Statement(const char* sql) {
    sqlite3* handle = connection();
    if (!handle) return;
    // On failure the handle is finalized and set to null, so prepared() reports false; finalizing
    // a null handle does nothing in SQLite.
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(int index, const std::string& text) {
    if (stmt_)
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind(int index, int value) {
    if (stmt_) sqlite3_bind_int(stmt_, index, value);
}

void Statement::bind(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bind(int index, double value) {
    if (stmt_) sqlite3_bind_double(stmt_, index, value);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

void Statement::reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

std::string Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p) return {};
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::integer(int column) const { return sqlite3_column_int(stmt_, column); }

std::int64_t Statement::integer64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

// The rowid is read from the connection right after the step and narrowed to int.
int insertedId(Statement& insert) {
    if (!insert.run()) return -1;
    return static_cast<int>(sqlite3_last_insert_rowid(connection()));
}

}  // namespace db::detail
