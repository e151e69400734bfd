// A second, independent SQLite connection for tests: builds old-schema files, inspects what
// the database module wrote, and holds locks, without going through the code under test.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace dbtest {

class RawSqlite {
public:
    explicit RawSqlite(const std::string& path);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Runs fixed SQL; fails the current test on an error.
    void exec(const std::string& sql);
    // The first column of the first row as text ("" when there is none).
    std::string scalar(const std::string& sql);
    long long count(const std::string& table);
    // "name type notnull default pk" for each column of `table`, in order.
    std::vector<std::string> columns(const std::string& table);
    // Sorted names of the tables (without SQLite's own).
    std::vector<std::string> tables();

private:
    sqlite3* db_ = nullptr;
};

}  // namespace dbtest
