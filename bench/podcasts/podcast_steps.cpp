// One timed step for compare.sh, printing the seconds it took (wall clock):
//   podcast_steps make FILE N        writes a feed of N episodes to FILE
//   podcast_steps parse FILE         reads FILE as a feed
//   podcast_steps fetch URL          fetches and reads a feed (what Enter on a subscription does)
//   podcast_steps download URL FILE  downloads as an episode download does
#include "feed_maker.h"
#include "net/http_client.h"
#include "podcasts/feed_fetch.h"
#include "podcasts/feed_parser.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string step = argv[1];
    if (step == "make" && argc == 4) {
        std::ofstream(argv[2], std::ios::binary) << makeFeed(std::stoi(argv[3]));
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    if (step == "parse") {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream body;
        body << in.rdbuf();
        count = podcasts::parseFeed(body.str()).episodes.size();
    } else if (step == "fetch") {
        count = podcasts::fetchFeed(argv[2]).episodes.size();
    } else if (step == "download" && argc == 4) {
        net::Request r;
        r.url = argv[2];
        r.maxBytes = 0;
        r.totalTimeoutMs = 0;
        r.stallSeconds = 60;
        count = net::download(r, argv[3]).ok() ? 1 : 0;
    } else {
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %zu\n", seconds, count);
    return count > 0 ? 0 : 1;
}
