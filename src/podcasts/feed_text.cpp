/*
 * Turns an episode's feed fields into display text: a one-line list row (title, the date cut from
 * pubDate, the start of the description) and the full description as plain text with line breaks.
 * Both paths strip tags with withoutTags and decode entities with decodeCommonEntities. Counting
 * and cutting step through UTF-8 sequences, not bytes, so character limits hold for non-ASCII
 * text.
 */
#include "podcasts/feed_text.h"

#include "platform/text_clean.h"
#include "platform/text_replace.h"
#include "platform/utf8.h"

namespace podcasts {
namespace {

// Every "<" through the next ">" removed; a "<" with no ">" after it ends the removal.
std::string withoutTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // Example: "a<b>c<d" drops "<b>", then finds no ">" after the second "<", stops and keeps the
    // rest as it is, giving "ac<d".
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('>', open);
        if (close == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        at = close + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

// The number of characters in well-formed UTF-8 `text` (a byte that starts none counts as one).
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // Each step moves at least one byte, so a sequence length of zero cannot stall the loop.
    for (std::size_t at = 0; at < text.size(); ++count) at += std::max<std::size_t>(1, utf8::sequenceLength(text, at));
    return count;
}

// The characters of `text` from character `first`, at most `count` of them.
std::string_view characters(std::string_view text, std::size_t first, std::size_t count) {
    std::size_t at = 0;
    // Skips `first` characters in the same way; when the text is shorter, the rest is empty and so
    // is the result.
    for (std::size_t i = 0; i < first && at < text.size(); ++i)
        at += std::max<std::size_t>(1, utf8::sequenceLength(text, at));
    const std::string_view rest = text.substr(std::min(at, text.size()));
    return textclean::firstChars(rest, count);
}

// Needs at least 12 characters after the comma (a space and an 11-character date), or there is no
// date part. With "Mon, 01 Jan 2024 10:00:00 GMT" the comma is character 3, and characters 5 to 15
// give "01 Jan 2024". Counting in characters keeps this aligned when the day name is not ASCII.
std::string dateText(std::string_view pubDate) {
    const std::size_t comma = pubDate.find(',');
    if (comma == std::string_view::npos) return {};
    const std::size_t commaChar = characterCount(pubDate.substr(0, comma));
    if (commaChar + 12 >= characterCount(pubDate)) return {};
    return " (" + std::string(characters(pubDate, commaChar + 2, 11)) + ")";
}

// The entities HTML descriptions use most, in this order.
void decodeCommonEntities(std::string& s) {
    // "&amp;" is decoded before "&lt;" and "&gt;", so text escaped twice, such as "&amp;lt;", ends
    // up as "<".
    textreplace::replaceAll(s, "&nbsp;", " ");
    textreplace::replaceAll(s, "&amp;", "&");
    textreplace::replaceAll(s, "&quot;", "\"");
    textreplace::replaceAll(s, "&apos;", "'");
    textreplace::replaceAll(s, "&lt;", "<");
    textreplace::replaceAll(s, "&gt;", ">");
}

// Leading blanks are trimmed after decoding, so a leading "&nbsp;" goes too. A 200-character
// snippet becomes its first 147 characters plus "...", 150 in all; one of exactly 150 stays whole.
std::string snippetText(std::string_view description) {
    std::string s = withoutTags(description);
    decodeCommonEntities(s);
    s.erase(0, s.find_first_not_of(" \n\r\t"));
    if (characterCount(s) > 150) s = std::string(textclean::firstChars(s, 147)) + "...";
    return s;
}

}  // namespace

std::string htmlToText(std::string_view description) {
    std::string s(description);
    // Each "<br" up to its next ">" ("<br>", "<br/>", "<br />") becomes one LF, and the search
    // resumes just past it. This runs before withoutTags, which would otherwise drop these tags
    // without leaving a break.
    for (std::size_t at = s.find("<br"); at != std::string::npos; at = s.find("<br", at + 1)) {
        const std::size_t close = s.find('>', at);
        if (close == std::string::npos) break;
        s.replace(at, close + 1 - at, "\n");
    }
    textreplace::replaceAll(s, "</p>", "\n\n");
    textreplace::replaceAll(s, "</div>", "\n");
    s = withoutTags(s);
    decodeCommonEntities(s);
    textreplace::replaceAll(s, "&#39;", "'");
    // The search restarts at the same spot after each erase, so any run of LFs shrinks to two:
    // "\n\n\n\n" becomes "\n\n".
    for (std::size_t at = s.find("\n\n\n"); at != std::string::npos; at = s.find("\n\n\n", at)) s.erase(at, 1);
    return s;
}

std::string episodeRowText(const Episode& episode) {
    std::string row = episode.title + dateText(episode.pubDate);
    const std::string snippet = snippetText(episode.description);
    if (!snippet.empty()) row += " - " + snippet;
    return textclean::plainText(row);
}

}  // namespace podcasts
