// Tag values by name across every tag format of a stream, ICY/HTTP header values and the
// current title of an internet stream. Results are UTF-8 (legacy 8-bit text is read as
// Windows-1252); names are compared without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/tag_set.h"

namespace tags {

// The value of `name`, first non-empty wins: the key lists (Vorbis, APE, MP4, WMA, RIFF INFO);
// the matching ID3v2 frame (TITLE, ARTIST, ALBUM, YEAR, DATE, TRACK/TRACKNUMBER, GENRE,
// COMMENT); for a stream with ICY headers, TITLE/ARTIST from the stream title, then TITLE from
// "icy-name" and GENRE from "icy-genre"; for one with HTTP headers, the same two headers.
std::string tagValue(const TagSet& tags, std::string_view name);

// The value after "=" of the first "key=value" entry whose key is `name`.
std::string keyListValue(const std::vector<std::string>& entries, std::string_view name);

// The value of the first "Name: value" header line whose name is `name`.
std::string headerValue(const std::vector<std::string>& headers, std::string_view name);

// "icy-name" from the ICY headers, else the HTTP headers; "" when absent.
std::string icyName(const TagSet& tags);
// "icy-br" the same way, as kbit/s; 0 when absent or not a number.
int icyBitrate(const TagSet& tags);

// The current StreamTitle of an internet stream in display form (see formatStreamTitle), as
// plain text: up to a NUL, without control characters (textclean::plainText). It is what the
// song history keeps and what is announced.
std::string streamTitle(const TagSet& tags);

}  // namespace tags
