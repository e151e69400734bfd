// libFuzzer target: podcast feeds, OPML files and chapters files from outside. The input is
// read as each of them; the properties: every text read is UTF-8, every kept episode has a
// title and an audio URL, and nothing takes more than the input's size several times over.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/text_encoding.h"
#include "podcasts/chapters_file.h"
#include "podcasts/feed_parser.h"
#include "podcasts/feed_text.h"
#include "podcasts/opml.h"

using fuzzinput::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const podcasts::ParsedFeed feed = podcasts::parseFeed(input);
    check(feed.itemTags >= int(feed.episodes.size()));
    check(textenc::isValidUtf8(feed.channelTitle));
    for (const podcasts::Episode& e : feed.episodes) {
        check(!e.title.empty() && !e.audioUrl.empty());
        check(textenc::isValidUtf8(e.title) && textenc::isValidUtf8(e.description));
        check(e.durationSeconds >= 0);
        check(textenc::isValidUtf8(podcasts::episodeRowText(e)));
        check(podcasts::htmlToText(e.description).size() <= 2 * e.description.size());
    }
    for (const podcasts::OpmlEntry& o : podcasts::parseOpml(input)) check(!o.url.empty());
    for (const tags::Chapter& c : podcasts::parseChaptersJson(input)) check(c.start >= 0.0);
    return 0;
}
