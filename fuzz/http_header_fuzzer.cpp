// libFuzzer target: header lookup over the response header lines of a stream server. The first
// line of the input is the name asked for; the other lines are the headers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/tag_lookup.h"
#include "engine/tags/tag_set.h"
#include "fuzz_input.h"
#include "platform/text_encoding.h"

using fuzzinput::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = fuzzinput::lines(input);
    const std::string name = lines.front();
    lines.erase(lines.begin());

    for (const std::string_view asked : {std::string_view(name), std::string_view("icy-name"), std::string_view("icy-br")}) {
        const std::string value = tags::headerValue(lines, asked);
        check(textenc::isValidUtf8(value));
        check(value.find_first_of("\r\n") == std::string::npos);
    }
    for (const audio::TagType type : {audio::TagType::kIcy, audio::TagType::kHttp}) {
        tags::TagSet set;
        set.setEntries(type, lines);
        check(textenc::isValidUtf8(tags::icyName(set)));
        (void)tags::icyBitrate(set);
        check(textenc::isValidUtf8(tags::tagValue(set, "TITLE")));
        check(textenc::isValidUtf8(tags::tagValue(set, "GENRE")));
    }
    return 0;
}
