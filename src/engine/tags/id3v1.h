// The 128-byte ID3v1 block ("TAG" + fixed fields) and the ID3v1 genre names.
#pragma once

#include <string>
#include <string_view>

namespace tags {

struct Id3v1 {
    std::string title, artist, album, year, comment;  // UTF-8, trailing blanks removed
    int track = 0;        // ID3v1.1 track number, 0 = none
    std::string genre;    // genre name, "" when unknown
};

// Reads the block; fields are empty when it is shorter than 128 bytes or lacks "TAG". Text
// that is not valid UTF-8 is read as Windows-1252.
Id3v1 parseId3v1(std::string_view block);

// The first 80 standard genre names; "" for other numbers.
std::string_view id3v1GenreName(int number);

}  // namespace tags
