// Database costs the user can feel: opening the file and reading a long bookmark list or the
// song history (target: under 50 ms for 10 000 rows), and the position save made on every
// item change (target: under 2 ms with the WAL journal).
#include "history/resume_positions.h"
#include "storage/database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A database file in a fresh folder under the system temporary folder, removed at the end.
class BenchFile {
public:
    BenchFile() {
        std::string tmpl = (fs::temp_directory_path() / "vireon-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
        path_ = dir_ + "/Vireon.db";
    }
    ~BenchFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

// Fills `table` through a separate connection in one transaction (the code under test adds
// rows one by one, which is not what is measured here).
void fill(const std::string& path, const char* insertSql, int rows) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_exec(raw, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, insertSql, -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string text = "/home/user/Audiobooks/Some Long Author Name/Book " + std::to_string(i) + "/Chapter.mp3";
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, 1700000000 + i);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

void BM_OpenAndListBookmarks(benchmark::State& state) {
    BenchFile file;
    db::OpenDatabaseAt(file.path());  // creates the schema
    db::CloseDatabase();
    fill(file.path(), "INSERT INTO bookmarks (path, position, created) VALUES (?, 1234.5, ?);",
         static_cast<int>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        db::OpenDatabaseAt(file.path());
        listed = db::ListBookmarks().size();
        db::CloseDatabase();
    }
    state.counters["rows"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenAndListBookmarks)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenAndListSongHistory(benchmark::State& state) {
    BenchFile file;
    db::OpenDatabaseAt(file.path());
    db::CloseDatabase();
    // More rows than the program keeps: the read must stay cheap however large the table.
    fill(file.path(), "INSERT INTO song_history (title, timestamp) VALUES (?, ?);", static_cast<int>(state.range(0)));
    std::size_t listed = 0;
    for (auto _ : state) {
        db::OpenDatabaseAt(file.path());
        listed = db::ListSongHistory().size();
        db::CloseDatabase();
    }
    state.counters["rows"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenAndListSongHistory)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveResumePosition(benchmark::State& state) {
    BenchFile file;
    db::OpenDatabaseAt(file.path());
    fill(file.path(), "INSERT INTO file_positions (path, position, last_updated) VALUES (?, 1.0, ?);", 10000);
    const history::StreamState stream{true, false, 3600.0, 0.0};
    int i = 0;
    for (auto _ : state) {
        history::StreamState s = stream;
        s.position = ++i;
        history::SaveResumePosition("/home/user/Audiobooks/Book " + std::to_string(i % 50) + ".mp3", s, 10);
    }
    db::CloseDatabase();
}
BENCHMARK(BM_SaveResumePosition)->Unit(benchmark::kMicrosecond);

void BM_AddSongTitle(benchmark::State& state) {
    BenchFile file;
    db::OpenDatabaseAt(file.path());
    int i = 0;
    for (auto _ : state) db::AddSongTitle("Artist " + std::to_string(++i) + " - Title");
    db::CloseDatabase();
}
BENCHMARK(BM_AddSongTitle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
