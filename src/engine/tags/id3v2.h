// ID3v2 (versions 2.2, 2.3 and 2.4) read from the raw tag block: frames, text frames,
// comments and chapter (CHAP) frames. Every size in the block is checked against what is
// really there: a tag or frame that claims more bytes than the block holds ends the scan, and
// what was read before that point is used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/chapter.h"

namespace tags {

struct Id3v2Frame {
    std::string id;    // "TIT2" (three characters in version 2.2 tags: "TT2")
    std::string data;  // the payload, resynchronised, with grouping/length prefixes removed
};

struct Id3v2Tag {
    int version = 0;  // 2, 3 or 4; 0 when the block is no usable ID3v2 tag
    std::vector<Id3v2Frame> frames;
};

Id3v2Tag parseId3v2(std::string_view block);

// The text of the first frame with the id `frameId` (four-character form; version 2.2 tags are
// looked up by their three-character equivalent) as UTF-8. "COMM" gives the comment text.
// Numeric genre references in "TCON" ("(17)", "17") become the genre's name.
std::string id3v2Text(std::string_view block, std::string_view frameId);
std::string id3v2Text(const Id3v2Tag& tag, std::string_view frameId);

// The CHAP frames as chapters, sorted by start time. An untitled chapter is named
// "Chapter <n>" with its place among the CHAP frames, counting from 1.
std::vector<Chapter> id3v2Chapters(std::string_view block);

}  // namespace tags
