// libFuzzer target: chapter lists from tags. The input's lines are read both as Vorbis comments
// (CHAPTERnnn=time, CHAPTERnnnNAME=title) and as the container's "start_seconds=title" entries;
// each line is also read as a chapter time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/chapters.h"
#include "fuzz_input.h"
#include "platform/text_encoding.h"

using fuzzinput::check;

namespace {

void checkList(const std::vector<tags::Chapter>& chapters, bool sorted) {
    double last = -1.0;
    for (const tags::Chapter& c : chapters) {
        check(std::isfinite(c.start) && c.start >= 0.0);
        check(!c.title.empty() && textenc::isValidUtf8(c.title));
        if (sorted) check(c.start >= last);
        last = c.start;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = fuzzinput::lines(input);
    for (const std::string& e : entries) check(std::isfinite(tags::parseChapterTime(e)));
    checkList(tags::vorbisChapters(entries), false);
    checkList(tags::containerChapters(entries), true);
    return 0;
}
