/*
 * Builds the spoken and displayed track-information texts. A short-lived Values object gathers
 * each field from its sources in priority order: tag lookup first, then the ID3v1 block. The speak
 * and view functions turn those values into translated text with fallbacks. infoForSpeakCommand
 * and infoForViewCommand map command ids to an Info before speakText or viewContent is called. The
 * file-name item needs only currentItem; every other item first requires facts.hasStream.
 */
#include "engine/track_info/track_info.h"

#include <cstdarg>
#include <cstdio>

#include "engine/tags/id3v1.h"
#include "engine/tags/tag_lookup.h"
#include "platform/localization.h"
#include "platform/path_text.h"
#include "platform/time_text.h"

namespace trackinfo {

namespace {

using audio::TagType;
using i18n::tr;

// `pattern` is a translated printf format from our own string table.
std::string format(const std::string& pattern, ...) {
    // vsnprintf cuts output longer than 511 bytes. The arguments must match the conversions in the
    // translated pattern.
    char buf[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buf, sizeof buf, pattern.c_str(), args);
    va_end(args);
    return buf;
}

// The values behind the texts, each from its sources in order.
class Values {
public:
    // Keeps a reference to facts, so a Values must not outlive them. The ID3v1 block is parsed
    // once here; a raw block under 128 bytes or without "TAG" leaves every v1_ field empty.
    explicit Values(const TrackFacts& facts)
        : facts_(facts), v1_(tags::parseId3v1(facts.tags.block(TagType::kId3).raw)) {}

    std::string tag(const char* name) const { return tags::tagValue(facts_.tags, name); }

    std::string artist() const { return firstOf(tag("ARTIST"), v1_.artist); }
    std::string album() const { return firstOf(tag("ALBUM"), v1_.album); }
    std::string station() const { return tags::icyName(facts_.tags); }
    std::string year() const { return firstOf(tag("DATE"), tag("YEAR"), v1_.year); }
    std::string track() const {
        // Both names map to the same ID3v2 frame, so TRACK adds only key-list entries of that
        // name. An ID3v1 track of 0 means none.
        return firstOf(tag("TRACKNUMBER"), tag("TRACK"),
                       v1_.track > 0 ? std::to_string(v1_.track) : std::string());
    }
    std::string genre() const { return firstOf(tag("GENRE"), v1_.genre); }
    std::string comment() const { return firstOf(tag("COMMENT"), tag("DESCRIPTION"), v1_.comment); }

    // The stream title, else the title tag; "" when there is neither.
    std::string bareTitle() const {
        // Unlike title(), this never joins the artist.
        std::string streamTitle = tags::streamTitle(facts_.tags);
        return streamTitle.empty() ? firstOf(tag("TITLE"), v1_.title) : streamTitle;
    }

    // The stream title; else "artist - title" or the title alone; "" when there is no title.
    std::string title() const {
        std::string streamTitle = tags::streamTitle(facts_.tags);
        if (!streamTitle.empty()) return streamTitle;
        const std::string title = firstOf(tag("TITLE"), v1_.title);
        const std::string artist = this->artist();
        if (!title.empty() && !artist.empty()) return artist + " - " + title;
        return title;
    }

    double bitrate() const {
        // The stream's own bitrate wins; the icy-br header is used only when that bitrate is 0 or
        // less.
        return facts_.bitrateKbps > 0 ? facts_.bitrateKbps : tags::icyBitrate(facts_.tags);
    }

private:
    template <typename... Rest>
    static std::string firstOf(std::string first, Rest... rest) {
        if constexpr (sizeof...(rest) == 0) {
            return first;
        } else {
            return first.empty() ? firstOf(std::move(rest)...) : first;
        }
    }

    const TrackFacts& facts_;
    tags::Id3v1 v1_;
};

std::string withPrefix(const char* prefix, const std::string& value, const char* fallback) {
    return value.empty() ? tr(fallback) : tr(prefix) + value;
}

std::string orFallback(const std::string& value, const char* fallback) {
    return value.empty() ? tr(fallback) : value;
}

std::string channelWord(int channels, bool capitalised) {
    // Channel counts other than 1 and 2, including 0, are called multi-channel.
    if (channels == 1) return tr(capitalised ? "Mono" : "mono");
    if (channels == 2) return tr(capitalised ? "Stereo" : "stereo");
    return tr(capitalised ? "Multi-channel" : "multi-channel");
}

std::string speakFormat(const TrackFacts& facts, const Values& values) {
    if (!facts.output) return tr("Cannot get info");
    const StreamFormat& out = *facts.output;
    const double kbps = values.bitrate();
    const std::string word = channelWord(out.channels, false);
    // With a known bitrate the text uses it, truncated to whole kbit/s; otherwise the sample depth
    // is spoken.
    if (kbps > 0) return format(tr("%d kbps, %d Hz, %s"), static_cast<int>(kbps), out.rate, word.c_str());
    // Only 8 and 32 bits pass through; any other depth is spoken as 16.
    const int bits = out.bitsPerSample == 8 ? 8 : out.bitsPerSample == 32 ? 32 : 16;
    return format(tr("%d-bit, %d Hz, %s"), bits, out.rate, word.c_str());
}

std::string speakDuration(const TrackFacts& facts) {
    if (facts.length <= 0) {
        // A zero or negative length is a live stream when the item is a URL.
        return tr(pathtext::isUrl(facts.currentItem) ? "Live stream" : "Unknown duration");
    }
    // Truncated to whole seconds: 3725.9 gives 1 hour, 2 minutes, 5 seconds, and 59.9 gives 59
    // seconds.
    const auto total = static_cast<long long>(facts.length);
    const int h = static_cast<int>(total / 3600);
    const int m = static_cast<int>(total % 3600 / 60);
    const int s = static_cast<int>(total % 60);
    if (h >= 1) return format(tr("Duration: %d hours, %d minutes, %d seconds"), h, m, s);
    if (m > 0) return format(tr("Duration: %d minutes, %d seconds"), m, s);
    return format(tr("Duration: %d seconds"), s);
}

std::string viewBitrate(const TrackFacts& facts, const Values& values) {
    const double kbps = values.bitrate();
    // Needs both a bitrate and the tag stream's format. It uses the tag stream's rate and
    // channels, while speakFormat uses the output format.
    if (kbps <= 0 || !facts.tagStream) return tr("Unknown bitrate");
    const std::string word = channelWord(facts.tagStream->channels, true);
    return format(tr("%.0f kbps, %d Hz, %s"), kbps, facts.tagStream->rate, word.c_str());
}

std::string viewDuration(const TrackFacts& facts) {
    // length is tried first, then ownLength; each counts only when positive.
    if (facts.length > 0) return timetext::formatDuration(facts.length);
    if (facts.ownLength > 0) return timetext::formatDuration(facts.ownLength);
    return tr("Unknown duration");
}

}  // namespace

PlainTags plainTags(const TrackFacts& facts) {
    const Values v(facts);
    std::string album = v.album();
    // Uses the bare title without the artist, and the station name when there is no album.
    return {v.bareTitle(), v.artist(), album.empty() ? v.station() : album};
}

std::optional<Info> infoForSpeakCommand(int id) {
    if (id == 214) return Info::kTitle;
    if (id == 260) return Info::kFileName;
    // 261 to 269 map in order to the Info values 0 to 8; e.g. 263 gives value 2.
    if (id >= 261 && id <= 269) return static_cast<Info>(id - 261);
    return std::nullopt;
}

std::optional<Info> infoForViewCommand(int id) {
    // 270 to 279 map to the Info values 0 to 9, one view command per value.
    if (id >= 270 && id <= 279) return static_cast<Info>(id - 270);
    return std::nullopt;
}

std::string speakText(Info info, const TrackFacts& facts) {
    // Handled before the stream check, so it works from currentItem alone even with no stream.
    if (info == Info::kFileName) {
        if (facts.currentItem.empty()) return tr("Nothing playing");
        if (pathtext::isUrl(facts.currentItem)) return tr("URL: ") + facts.currentItem;
        return tr("Filename: ") + std::string(pathtext::fileName(facts.currentItem));
    }
    if (!facts.hasStream) return tr("Nothing playing");
    const Values v(facts);
    switch (info) {
        case Info::kTitle: return orFallback(v.title(), "No title");
        case Info::kArtist: return withPrefix("Artist: ", v.artist(), "No artist");
        case Info::kAlbum: {
            if (std::string album = v.album(); !album.empty()) return tr("Album: ") + album;
            // Without an album the station name is spoken with its own prefix; "No album" comes
            // only when both are empty.
            return withPrefix("Station: ", v.station(), "No album");
        }
        case Info::kYear: return withPrefix("Year: ", v.year(), "No year");
        case Info::kTrack: return withPrefix("Track: ", v.track(), "No track number");
        case Info::kGenre: return withPrefix("Genre: ", v.genre(), "No genre");
        case Info::kComment: return withPrefix("Comment: ", v.comment(), "No comment");
        case Info::kFormat: return speakFormat(facts, v);
        case Info::kDuration: return speakDuration(facts);
        // kFileName has already returned above; this case only lets the switch cover it.
        case Info::kFileName: break;
    }
    return {};
}

std::optional<TagWindowContent> viewContent(Info info, const TrackFacts& facts) {
    if (info == Info::kFileName) {
        if (facts.currentItem.empty()) return std::nullopt;
        return TagWindowContent{tr("Filename"), pathtext::isUrl(facts.currentItem)
                                                    ? facts.currentItem
                                                    : std::string(pathtext::fileName(facts.currentItem))};
    }
    if (!facts.hasStream) return std::nullopt;
    const Values v(facts);
    switch (info) {
        case Info::kTitle: return TagWindowContent{tr("Title"), orFallback(v.title(), "No title")};
        case Info::kArtist: return TagWindowContent{tr("Artist"), orFallback(v.artist(), "No artist")};
        case Info::kAlbum: {
            std::string album = v.album();
            // Unlike speakText, the station is shown under the Album label with no separate
            // prefix.
            if (album.empty()) album = v.station();
            return TagWindowContent{tr("Album"), orFallback(album, "No album")};
        }
        case Info::kYear: return TagWindowContent{tr("Year"), orFallback(v.year(), "No year")};
        case Info::kTrack: return TagWindowContent{tr("Track"), orFallback(v.track(), "No track")};
        case Info::kGenre: return TagWindowContent{tr("Genre"), orFallback(v.genre(), "No genre")};
        case Info::kComment: return TagWindowContent{tr("Comment"), orFallback(v.comment(), "No comment")};
        case Info::kFormat: return TagWindowContent{tr("Bitrate"), viewBitrate(facts, v)};
        case Info::kDuration: return TagWindowContent{tr("Duration"), viewDuration(facts)};
        case Info::kFileName: break;
    }
    return std::nullopt;
}

}  // namespace trackinfo
