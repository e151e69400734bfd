// libFuzzer target: an internet stream's metadata as a server sends it. The input is an ICY
// metadata block (StreamTitle='...';) followed, after a NUL, by ICY header lines; the fields,
// the artist/title split and the title the program announces and keeps are read from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/stream_title.h"
#include "engine/tags/tag_lookup.h"
#include "engine/tags/tag_set.h"
#include "fuzz_input.h"
#include "platform/text_encoding.h"

using fuzzinput::check;

namespace {


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view block = input.substr(0, nul);
    const std::string_view headers = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const std::string value = tags::metadataField(block, "StreamTitle");
    check(value.size() <= block.size());
    (void)tags::metadataField(block, "StreamUrl");
    const tags::ArtistTitle parts = tags::splitStreamTitle(value);
    check(parts.artist.size() + parts.title.size() <= value.size());
    const std::string display = tags::formatStreamTitle(value);
    check(value.empty() == display.empty());

    tags::TagSet station;
    station.setRaw(audio::TagType::kMeta, std::string(block));
    station.setEntries(audio::TagType::kIcy, fuzzinput::lines(headers));
    // What is announced and kept in the song history: plain UTF-8 text.
    const std::string title = tags::streamTitle(station);
    check(textenc::isValidUtf8(title));
    for (const char c : title) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    for (const char* name : {"TITLE", "ARTIST", "GENRE"}) check(textenc::isValidUtf8(tags::tagValue(station, name)));
    check(textenc::isValidUtf8(tags::icyName(station)));
    (void)tags::icyBitrate(station);
    return 0;
}
