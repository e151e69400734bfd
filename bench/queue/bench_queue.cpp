// Queue operations at the largest queue the program keeps (playlist::kMaxQueueItems entries),
// each of which runs on the UI thread and must stay well under 100 ms:
//  - the Shuffle (and Repeat, device, Options OK) command's settings save, which reads and
//    rewrites the whole settings file, saved queue included;
//  - saving and restoring the queue at exit and start;
//  - reading an M3U playlist of that many entries;
//  - replacing the queue and picking the next item in shuffle order.
// Each runs at 0 (the reference: the same operation with no queue, in the same run), 10 000
// entries and the largest queue. The settings file sits in a fresh folder under /tmp, as the
// portable folder of a real run; the save includes its fsync.
#include "playlist/navigation.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"
#include "platform/paths.h"
#include "storage/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of its own as the portable folder, removed at the end.
class BenchFolder {
public:
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vireon-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
        ::setenv("VIREON_PORTABLE_DIR", dir_.c_str(), 1);
        paths::resetForTests();
        storage::resetSettingsForTests();
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        ::unsetenv("VIREON_PORTABLE_DIR");
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Paths as long as a real library's: about 90 bytes each.
playlist::Items queueOf(std::int64_t n) {
    playlist::Items items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        items.push_back("/home/user/Music/Some Long Artist Name/An Album Title (2019)/" + std::to_string(i) +
                        " - A Track Title.flac");
    return items;
}

// A settings file holding a saved queue of `n` entries, loaded as at start.
void loadWithSavedQueue(std::int64_t n) {
    storage::loadSettings();
    storage::loadEffectSettings();
    storage::settings().playback.rememberState = true;
    storage::savePlaybackState(playlist::locations(queueOf(n)), 0, 12.5);
}

void BM_ShuffleToggleSave(benchmark::State& state) {
    BenchFolder folder;
    loadWithSavedQueue(state.range(0));
    for (auto _ : state) {
        storage::settings().playback.shuffle = !storage::settings().playback.shuffle;
        if (!storage::saveSettings()) state.SkipWithError("the save failed");
    }
    state.counters["file_MB"] = double(fs::file_size(folder.file("Vireon.ini"))) / 1e6;
}

void BM_SaveQueueAtExit(benchmark::State& state) {
    BenchFolder folder;
    loadWithSavedQueue(0);
    const playlist::Items items = queueOf(state.range(0));
    for (auto _ : state)
        if (!storage::savePlaybackState(playlist::locations(items), 0, 12.5)) state.SkipWithError("the save failed");
}

void BM_RestoreQueueAtStart(benchmark::State& state) {
    BenchFolder folder;
    loadWithSavedQueue(state.range(0));
    for (auto _ : state) {
        auto saved = storage::restorePlaybackState();
        playlist::Playlist q;
        if (saved) q.replaceItems({saved->items.begin(), saved->items.end()});
        benchmark::DoNotOptimize(q.items.data());
    }
}

void BM_ReadM3u(benchmark::State& state) {
    BenchFolder folder;
    const std::string path = folder.file("list.m3u");
    playlist::savePlaylistM3u(path, queueOf(state.range(0)));
    for (auto _ : state) {
        const playlist::Items items = playlist::loadPlaylistFile(path);
        benchmark::DoNotOptimize(items.data());
    }
}

void BM_ReplaceQueueAndPickShuffled(benchmark::State& state) {
    const playlist::Items items = queueOf(state.range(0));
    playlist::Playlist q;
    for (auto _ : state) {
        q.replaceItems(items);
        const playlist::NextChoice next = playlist::chooseNext(q.count(), q.count() / 2, playlist::RepeatMode::kAll, true);
        benchmark::DoNotOptimize(next);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(10000)->Arg(static_cast<std::int64_t>(playlist::kMaxQueueItems));
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ShuffleToggleSave)->Apply(sizes);
BENCHMARK(BM_SaveQueueAtExit)->Apply(sizes);
BENCHMARK(BM_RestoreQueueAtStart)->Apply(sizes);
BENCHMARK(BM_ReadM3u)->Apply(sizes);
BENCHMARK(BM_ReplaceQueueAndPickShuffled)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
