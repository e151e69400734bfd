// Internet radio costs the user can feel, on loopback:
// - a search answered with 100 stations, from the request to the rows of the list (target:
//   median under 30 ms); the same request without reading the answer is the reference;
// - importing a 5 000-entry M3U into the favorites (target: under 1 s), in one transaction;
//   adding the same stations one by one, each its own transaction, is the reference.
#include "net/http_client.h"
#include "radio/directory_client.h"
#include "radio/favorites_list.h"
#include "storage/database.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// JSON array of 100 station objects built as text; the comma goes before every element but the
// first, so there is no trailing comma.
std::string hundredStations() {
    std::string body = "[";
    for (int i = 0; i < 100; ++i) {
        if (i) body += ",";
        body += R"({"changeuuid":"0a1b2c3d-0000-4000-8000-)" + std::to_string(100000000000 + i) +
                R"(","name":"Station number )" + std::to_string(i) +
                R"( \u00e9t\u00e9 FM","url":"http://stream.example.org:8000/live)" + std::to_string(i) +
                R"(","url_resolved":"http://stream.example.org:8000/live)" + std::to_string(i) +
                R"(.mp3","homepage":"http://example.org/","favicon":"","tags":"pop,rock,news","country":"France",)"
                R"("countrycode":"FR","state":"","language":"french","votes":12,"codec":"MP3","bitrate":128,)"
                R"("hls":0,"lastcheckok":1,"clickcount":99,"clicktrend":1})";
    }
    return body + "]";
}

// Both statics are made on the first call and kept for the whole run, so every benchmark here
// shares one server; its handler ignores the request and answers any path with the same body as
// application/json.
testsupport::HttpTestServer& directory() {
    static const std::string body = hundredStations();
    static testsupport::HttpTestServer server([](const std::string&) {
        testsupport::HttpAnswer a;
        a.contentType = "application/json";
        a.body = body;
        return a;
    });
    return server;
}

// All three base URLs given to the client point at the same loopback server; the timed part covers
// the request, reading the answer and building one list row per station.
void BM_SearchHundredStations(benchmark::State& state) {
    const std::string base = directory().url("");
    const radio::DirectoryClient client({base, base, base}, net::CancelToken());
    for (auto _ : state) {
        const auto results = client.search(radio::StationSource::kRadioBrowser, "station", "");
        std::vector<std::string> rows;
        for (const auto& r : results) rows.push_back(radio::resultRow(r));
        // Any count other than 100 marks the run as failed rather than timing a partial answer.
        if (rows.size() != 100) state.SkipWithError("not 100 stations");
        benchmark::DoNotOptimize(rows);
    }
}
// Five repetitions reported as aggregates only, so the median can be read against the target.
BENCHMARK(BM_SearchHundredStations)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Reference: the same request and answer through net::fetch, with the body left unread.
void BM_FetchHundredStationsOnly(benchmark::State& state) {
    net::Request r;
    r.url = directory().url("/json/stations/search?limit=100&hidebroken=true&name=station");
    for (auto _ : state) benchmark::DoNotOptimize(net::fetch(r).body);
}
BENCHMARK(BM_FetchHundredStationsOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Each entry is an EXTINF line with the title and then its URL, with CRLF line ends; returns the
// path dir.write gives back.
std::string fiveThousandEntries(const testsupport::TempDir& dir) {
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "#EXTINF:-1,Imported station " + std::to_string(i) + "\r\nhttp://radio.example.org/" + std::to_string(i) + "\r\n";
    return dir.write("five_thousand.m3u", text);
}

// Each iteration opens a fresh database file named by the round counter, so every import starts
// from empty favorites; opening and closing stay outside the timing.
void BM_ImportFiveThousandM3u(benchmark::State& state) {
    testsupport::TempDir dir;
    const std::string file = fiveThousandEntries(dir);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::OpenDatabaseAt(dir.file("Vireon" + std::to_string(round++) + ".db"));
        state.ResumeTiming();
        if (radio::importFavoritesFile(file) != 5000) state.SkipWithError("not 5000 stations");
        state.PauseTiming();
        db::CloseDatabase();
        state.ResumeTiming();
    }
}
// Three iterations in each of three repetitions: nine separate database files in the folder.
BENCHMARK(BM_ImportFiveThousandM3u)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// Adds the same titles and URLs as the M3U, one AddFavorite call each.
void BM_AddFiveThousandOneByOne(benchmark::State& state) {
    testsupport::TempDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::OpenDatabaseAt(dir.file("Vireon" + std::to_string(round++) + ".db"));
        state.ResumeTiming();
        for (int i = 0; i < 5000; ++i)
            db::AddFavorite("Imported station " + std::to_string(i), "http://radio.example.org/" + std::to_string(i));
        state.PauseTiming();
        db::CloseDatabase();
        state.ResumeTiming();
    }
}
// A single iteration per repetition, three rounds in all.
BENCHMARK(BM_AddFiveThousandOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
