// The chapter list of an item, read from its tags: Vorbis CHAPTERnnn comments first, then
// ID3v2 CHAP frames, then the chapters the container declares (MP4/M4B audiobooks, Matroska).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/chapter.h"
#include "engine/tags/tag_set.h"

namespace tags {

// Vorbis comments "CHAPTERnnn=start" and "CHAPTERnnnNAME=title" (keys in any case, n > 0), in
// ascending n. A chapter whose start does not parse (or is 0) is kept only when n is 1; an
// untitled one is named "Chapter <n>".
std::vector<Chapter> vorbisChapters(const std::vector<std::string>& comments);

// "start_seconds=title" entries, sorted by start; untitled ones are named "Chapter <place>".
std::vector<Chapter> containerChapters(const std::vector<std::string>& entries);

// The first non-empty of: Vorbis chapters, ID3v2 chapters, container chapters.
std::vector<Chapter> chaptersFromTags(const TagSet& tags);

// A chapter time: "h:m:s", "m:s" or "s" (seconds may have a fraction), first form that parses
// whole; 0 when none does.
double parseChapterTime(std::string_view text);

}  // namespace tags
