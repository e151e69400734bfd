// Reading a podcast feed: a generated feed of 5 000 episodes, read into episodes and turned
// into the rows of the episode list.
#include "feed_maker.h"
#include "podcasts/feed_parser.h"
#include "podcasts/feed_text.h"

#include <benchmark/benchmark.h>

static void BM_ParseFeed(benchmark::State& state) {
    const std::string feed = makeFeed(int(state.range(0)));
    for (auto _ : state) {
        podcasts::ParsedFeed parsed = podcasts::parseFeed(feed);
        benchmark::DoNotOptimize(parsed.episodes.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(feed.size()));
}
BENCHMARK(BM_ParseFeed)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_EpisodeRows(benchmark::State& state) {
    const podcasts::ParsedFeed parsed = podcasts::parseFeed(makeFeed(int(state.range(0))));
    for (auto _ : state)
        for (const podcasts::Episode& e : parsed.episodes) benchmark::DoNotOptimize(podcasts::episodeRowText(e));
}
BENCHMARK(BM_EpisodeRows)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
