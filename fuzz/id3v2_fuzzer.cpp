// libFuzzer target: the ID3v2 reader (frames, text frames, comments, CHAP chapters) and the
// ID3v1 reader over arbitrary bytes. With the first byte odd, a well-formed tag header for
// version 2.2-2.4 is put in front of the rest, so that the frame parser is reached at once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/tags/id3v1.h"
#include "engine/tags/id3v2.h"
#include "platform/text_encoding.h"

namespace {

void checkText(const std::string& text) {
    if (!textenc::isValidUtf8(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::string block;
    const auto* bytes = reinterpret_cast<const char*>(data);
    if ((data[0] & 1) != 0) {
        const auto body = static_cast<std::uint32_t>(size - 2);
        block = "ID3";
        block += static_cast<char>(2 + data[1] % 3);
        block += '\0';
        block += static_cast<char>(data[0] & 0xF0);  // the tag's flags
        block += static_cast<char>((body >> 21) & 0x7F);
        block += static_cast<char>((body >> 14) & 0x7F);
        block += static_cast<char>((body >> 7) & 0x7F);
        block += static_cast<char>(body & 0x7F);
        block.append(bytes + 2, size - 2);
    } else {
        block.assign(bytes + 1, size - 1);
    }

    const tags::Id3v2Tag tag = tags::parseId3v2(block);
    for (const char* id : {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "TCON", "COMM"}) {
        checkText(tags::id3v2Text(tag, id));
    }
    double last = -1.0;
    for (const tags::Chapter& c : tags::id3v2Chapters(block)) {
        if (!std::isfinite(c.start) || c.start < last || c.title.empty()) std::abort();
        checkText(c.title);
        last = c.start;
    }
    const tags::Id3v1 v1 = tags::parseId3v1(block);
    for (const std::string* s : {&v1.title, &v1.artist, &v1.album, &v1.year, &v1.comment}) checkText(*s);
    return 0;
}
