/*
 * Reads the fixed 128-byte ID3v1 block. Each text field is cut from a fixed offset and width and
 * converted to UTF-8, and the genre byte indexes the name table. The ID3v2 reader also uses that
 * table lookup for numeric genres.
 */
#include "engine/tags/id3v1.h"

#include <array>

#include "platform/text_encoding.h"

namespace tags {

namespace {

constexpr std::size_t kBlockSize = 128;

// Indexed by the genre byte. Numbers 80 and above, including 255, have no entry here and read as
// empty.
constexpr std::array<std::string_view, 80> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk",
    "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock"};

// A fixed-width field: up to its first NUL, trailing blanks and NULs removed.
std::string field(std::string_view block, std::size_t offset, std::size_t width) {
    std::string_view f = block.substr(offset, width);
    // Text stops at the first NUL, so any bytes after it inside the field are ignored.
    if (const std::size_t nul = f.find('\0'); nul != std::string_view::npos) f = f.substr(0, nul);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
    return textenc::legacyToUtf8(f);
}

}  // namespace

std::string_view id3v1GenreName(int number) {
    return number >= 0 && number < static_cast<int>(kGenres.size())
               ? kGenres[static_cast<std::size_t>(number)]
               : std::string_view{};
}

Id3v1 parseId3v1(std::string_view block) {
    Id3v1 tag;
    if (block.size() < kBlockSize || block.substr(0, 3) != "TAG") return tag;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(block[i]); };
    // ID3v1.1 keeps the track in byte 126 when byte 125 is zero; a zero in byte 126 means no
    // track, so the comment keeps all 30 bytes. Example: byte 125 = 0 and byte 126 = 7 give track
    // 7 and a 28-byte comment (offsets 97 to 124).
    const bool v11 = byte(125) == 0 && byte(126) != 0;
    tag.title = field(block, 3, 30);
    tag.artist = field(block, 33, 30);
    tag.album = field(block, 63, 30);
    tag.year = field(block, 93, 4);
    tag.comment = field(block, 97, v11 ? 28 : 30);
    tag.track = v11 ? byte(126) : 0;
    tag.genre = std::string(id3v1GenreName(byte(127)));
    return tag;
}

}  // namespace tags
