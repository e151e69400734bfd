/*
 * Turns back-end answers into SearchResult rows and formats a row for the list. Both readers parse
 * JSON with exceptions off. They take each field from the first usable key among its fallbacks and
 * flatten it to one line. A row is kept only through addRow, which drops it when the id fails
 * isValidVideoId or the title is empty. parseToolLines walks newline-separated tool output, and
 * parseApiBody reads the Data API's items array.
 */
#include "youtube/search_result.h"

#include "platform/text_clean.h"
#include "youtube/addresses.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

namespace youtube {
namespace {

using nlohmann::json;

// Every line break inside a value (CR LF, CR or LF) becomes one blank; other control
// characters go too (plainText), so a row reads and speaks as one line.
std::string oneLine(const std::string& value) { return textclean::plainText(value); }

// The first member of `object` among `keys` holding a non-empty string (numbers, null and
// missing members count as empty).
std::string firstString(const json& object, std::initializer_list<const char*> keys) {
    // Keys are tried in order, so in a tool line "id" wins over "video_id". A key whose text
    // cleans down to nothing falls through to the next key.
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string()) continue;
        std::string value = oneLine(it->get<std::string>());
        if (!value.empty()) return value;
    }
    return {};
}

// Returns null for a non-object value (a string or array item) as well as for a missing key, so
// callers test a single pointer.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool addRow(SearchResults& rows, SearchResult row) {
    if (!isValidVideoId(row.videoId) || row.title.empty()) return false;
    rows.push_back(std::move(row));
    return true;
}

}  // namespace

SearchResults parseToolLines(std::string_view output) {
    SearchResults rows;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // The last line may lack its newline; then start becomes size + 1 and the loop ends.
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        start = end + 1;
        // CR LF endings are trimmed so that the '{' test and the parse see the bare object.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() != '{') continue;
        // With exceptions off, a malformed line yields a discarded value instead of throwing, so a
        // bad line costs only its own row.
        const json object = json::parse(line, nullptr, false);
        if (!object.is_object()) continue;
        // "duration_string" comes first because "duration" may be a number, which firstString
        // treats as missing. A line with only a numeric duration therefore gets an empty duration.
        addRow(rows, {firstString(object, {"id", "video_id", "display_id"}), firstString(object, {"title", "fulltitle"}),
                      firstString(object, {"channel", "uploader", "uploader_id", "channel_id"}),
                      firstString(object, {"duration_string", "duration"})});
    }
    return rows;
}

ApiPage parseApiBody(std::string_view body) {
    ApiPage page;
    const json root = json::parse(body, nullptr, false);
    if (!root.is_object()) return page;
    page.nextPageToken = firstString(root, {"nextPageToken"});
    const json* items = member(root, "items");
    // ok becomes true once an items array is present, even when the array is empty or every item
    // is dropped, so "no results" counts as a successful page.
    if (!items || !items->is_array()) return page;
    page.ok = true;
    for (const json& item : *items) {
        const json* id = member(item, "id");
        const json* snippet = member(item, "snippet");
        // An id object without "videoId" gives an empty id, and addRow does not keep that row.
        if (!id || !id->is_object() || !snippet || !snippet->is_object()) continue;
        // The search answer is read without a duration, so that field stays empty for API rows.
        addRow(page.rows, {firstString(*id, {"videoId"}), firstString(*snippet, {"title"}),
                           firstString(*snippet, {"channelTitle"}), {}});
    }
    return page;
}

std::string resultLine(const SearchResult& r) {
    // Example: title "Song", channel "Band" and duration "3:32" give "Song - Band [3:32]"; with no
    // channel the line is "Song [3:32]".
    std::string line = r.title;
    if (!r.channel.empty()) line += " - " + r.channel;
    if (!r.duration.empty()) line += " [" + r.duration + "]";
    return line;
}

}  // namespace youtube
