/*
 * Extracts ICY metadata fields and splits stream titles by text pattern; formatStreamTitle joins
 * splitStreamTitle's parts into the display string.
 */
#include "engine/tags/stream_title.h"

namespace tags {

namespace {

// The text after `marker` up to the next `close` (or the end); nullopt-like "" with found=false
// when `marker` is absent.
bool between(std::string_view text, std::string_view marker, char close, std::string& out) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return false;
    std::string_view rest = text.substr(at + marker.size());
    out = std::string(rest.substr(0, rest.find(close)));
    return true;
}

}  // namespace

std::string metadataField(std::string_view block, std::string_view name) {
    const std::string quoted = std::string(name) + "='";
    // The single-quoted form wins, and its value ends at the first "';". Example: "StreamTitle='A
    // - B';StreamUrl='';" gives "A - B".
    if (const std::size_t at = block.find(quoted); at != std::string_view::npos) {
        std::string_view rest = block.substr(at + quoted.size());
        const std::size_t end = rest.find("';");
        if (end != std::string_view::npos) return std::string(rest.substr(0, end));
        // Without "';" the value runs to the end of the block, minus one closing apostrophe.
        if (!rest.empty() && rest.back() == '\'') rest.remove_suffix(1);
        return std::string(rest);
    }
    std::string value;
    between(block, std::string(name) + "=\"", '"', value);
    return value;
}

ArtistTitle splitStreamTitle(std::string_view text) {
    ArtistTitle result;
    static constexpr std::string_view kTextMarker = " - text=\"";
    // The " - text=" form is tried first. E.g. 'Band - text="Song" extra' gives artist "Band" and
    // title "Song".
    if (const std::size_t at = text.find(kTextMarker); at != std::string_view::npos) {
        result.artist = std::string(text.substr(0, at));
        const std::string_view rest = text.substr(at + kTextMarker.size());
        result.title = std::string(rest.substr(0, rest.find('"')));
        return result;
    }
    between(text, "title=\"", '"', result.title);
    between(text, "artist=\"", '"', result.artist);
    if (result.artist.empty() && result.title.empty()) {
        // Used only when neither field was found. The first " - " splits, so "A - B - C" gives
        // artist "A" and title "B - C".
        if (const std::size_t at = text.find(" - "); at != std::string_view::npos) {
            result.artist = std::string(text.substr(0, at));
            result.title = std::string(text.substr(at + 3));
        }
    }
    return result;
}

std::string formatStreamTitle(std::string_view value) {
    if (value.empty()) return {};
    const ArtistTitle parts = splitStreamTitle(value);
    if (!parts.artist.empty() && !parts.title.empty()) return parts.artist + " - " + parts.title;
    if (!parts.title.empty()) return parts.title;
    return std::string(value);
}

}  // namespace tags
