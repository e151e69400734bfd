// Internet-radio titles: the fields of an ICY metadata block and the splitting of a stream
// title into artist and title.
#pragma once

#include <string>
#include <string_view>

namespace tags {

// The value of `name` in a metadata block: name='value'; (or to the end, a final apostrophe
// dropped), else name="value"; "" when neither form is there.
std::string metadataField(std::string_view block, std::string_view name);

struct ArtistTitle {
    std::string artist;
    std::string title;
};

// "Artist - Song", "Artist - text="Song"", or the title="..." / artist="..." fields.
ArtistTitle splitStreamTitle(std::string_view streamTitle);

// The display form of a StreamTitle value: "artist - title", the title alone, or the value as
// it came when it cannot be split.
std::string formatStreamTitle(std::string_view value);

}  // namespace tags
