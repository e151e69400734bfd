// What the number keys say about the current item (title, artist, album, year, track, genre,
// comment, format, duration, file name) and what the Tag window shows for Shift+number. The
// caller gathers the facts from the engine; these functions only build the translated texts.
#pragma once

#include <optional>
#include <string>

#include "engine/tags/tag_set.h"

namespace trackinfo {

enum class Info { kTitle, kArtist, kAlbum, kYear, kTrack, kGenre, kComment, kFormat, kDuration, kFileName };

// Command ids: speak 261-269 and 260 (file name), 214 also for the title; view 270-279.
std::optional<Info> infoForSpeakCommand(int commandId);
std::optional<Info> infoForViewCommand(int commandId);

struct StreamFormat {
    int rate = 0;
    int channels = 0;
    int bitsPerSample = 32;  // 8, 16, or 32 for float samples
};

struct TrackFacts {
    bool hasStream = false;       // a source or output stream is held
    tags::TagSet tags;            // the tag stream's blocks
    std::string currentItem;      // the current playlist entry, "" when there is no valid one
    std::optional<StreamFormat> output;     // the output stream's format, when it can be read
    std::optional<StreamFormat> tagStream;  // the tag stream's own format, when it can be read
    double bitrateKbps = 0.0;     // bitrate attribute of the tag stream (0 = unknown)
    double length = 0.0;          // the tempo processor's length in seconds (0 = unknown)
    double ownLength = 0.0;       // the stream's own length, for when the processor has none
};

// The text spoken for `info` (with its prefix, or its fallback, or "Nothing playing").
std::string speakText(Info info, const TrackFacts& facts);

// The bare values behind the title, artist and album texts, "" where there is none: the title
// tag alone (a live stream's current title instead), the artist, the album (else a station's
// name). For the desktop's media controls, which show each in a place of its own.
struct PlainTags {
    std::string title;
    std::string artist;
    std::string album;
};
PlainTags plainTags(const TrackFacts& facts);

struct TagWindowContent {
    std::string caption;  // "Title", "Artist", ... "Bitrate", "Duration", "Filename"
    std::string text;
};

// The Tag window for `info`; nullopt when there is nothing to show, in which case the caller
// speaks speakText(info, facts) ("Nothing playing").
std::optional<TagWindowContent> viewContent(Info info, const TrackFacts& facts);

}  // namespace trackinfo
