/*
 * Reads podcast RSS with a streaming XML reader: FeedHandler tracks the path of open elements,
 * collects one Episode per outermost item and records the channel title. Child text is gathered
 * through a single capture pointer that targets one field until its element closes, with nested
 * markup copied in as tags. parseDuration turns itunes:duration text into seconds, and
 * decodeEntities resolves named and numeric character references.
 */
#include "podcasts/feed_parser.h"

#include "platform/text_encoding.h"
#include "podcasts/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>

namespace podcasts {
namespace {

// The fields an item's child elements fill; the first element of each name wins.
struct FieldName {
    const char* element;
    // A pointer to member, so one table fills the title, description, pubDate and guid of the
    // current item.
    std::string Episode::*field;
};
constexpr FieldName kFields[] = {
    {"title", &Episode::title},   {"description", &Episode::description}, {"pubDate", &Episode::pubDate},
    {"guid", &Episode::guid},
};
constexpr const char* kDurationElement = "itunes:duration";

class FeedHandler : public XmlHandler {
public:
    ParsedFeed feed;

    void startElement(const std::string& name, const std::vector<XmlAttribute>& attributes) override {
        // The parent is taken before the push, so only a title directly under channel counts as
        // the channel title.
        const std::string parent = open_.empty() ? std::string() : open_.back();
        open_.push_back(name);
        // While a field is being captured, every start tag, item included, becomes text of that
        // field.
        if (capture_) {
            // Markup inside a field (XHTML in a description) is kept as tags for htmlToText.
            *capture_ += "<" + name + ">";
            return;
        }
        if (name == "item") {
            // Counts every item start tag, nested ones too; only the outermost begins a new
            // Episode.
            ++feed.itemTags;
            if (itemDepth_ == 0) {
                // The depth of the item element itself, matched in endElement to see when it
                // closes.
                itemDepth_ = open_.size();
                item_ = Episode();
                duration_.clear();
                filled_.clear();
            }
            return;
        }
        if (itemDepth_ == 0) {
            if (name == "title" && parent == "channel" && !channelTitleDone_) startCapture(&channelTitle_, "");
            return;
        }
        if (name == "enclosure") {
            // The first enclosure wins; later ones leave the URL as it is, and podcast:chapters
            // below works the same way.
            if (item_.audioUrl.empty()) item_.audioUrl = attributeValue(attributes, "url");
            return;
        }
        if (name == "podcast:chapters") {
            if (item_.chaptersUrl.empty()) item_.chaptersUrl = attributeValue(attributes, "url");
            return;
        }
        if (name == kDurationElement) {
            startCapture(&duration_, name);
            return;
        }
        for (const FieldName& f : kFields)
            if (name == f.element) startCapture(&(item_.*f.field), name);
    }

    void endElement(const std::string& name) override {
        // The depth before popping is the closing element's own depth, comparable with
        // captureDepth_ and itemDepth_.
        const std::size_t depth = open_.size();
        if (!open_.empty()) open_.pop_back();
        if (capture_) {
            // Closing tags deeper than the captured element are copied as markup; the captured
            // element's own close ends the capture.
            if (depth > captureDepth_) {
                *capture_ += "</" + name + ">";
                return;
            }
            finishCapture();
            return;
        }
        if (itemDepth_ != 0 && depth == itemDepth_) {
            itemDepth_ = 0;
            item_.durationSeconds = parseDuration(duration_);
            // Items without a title or an enclosure URL are dropped, though still counted in
            // itemTags.
            if (!item_.title.empty() && !item_.audioUrl.empty()) feed.episodes.push_back(std::move(item_));
        }
    }

    void text(std::string_view chars, bool cdata) override {
        if (!capture_) return;
        if (cdata) *capture_ += decodeEntities(chars);
        else capture_->append(chars);
    }

private:
    void startCapture(std::string* target, const std::string& fieldName) {
        // The channel title passes an empty name and is guarded by channelTitleDone_ instead of
        // filled_.
        if (!fieldName.empty()) {
            for (const std::string& done : filled_)
                if (done == fieldName) return;
        }
        capture_ = target;
        capture_->clear();
        // open_ already holds this element, so captureDepth_ is its own depth.
        captureDepth_ = open_.size();
        captureName_ = fieldName;
    }

    void finishCapture() {
        if (capture_ == &channelTitle_) {
            feed.channelTitle = channelTitle_;
            channelTitleDone_ = true;
        } else {
            filled_.push_back(captureName_);
        }
        capture_ = nullptr;
    }

    std::vector<std::string> open_;
    // 0 while outside any item.
    std::size_t itemDepth_ = 0;
    Episode item_;
    std::string duration_;
    std::vector<std::string> filled_;
    std::string channelTitle_;
    bool channelTitleDone_ = false;
    // Null when no text is being collected.
    std::string* capture_ = nullptr;
    std::size_t captureDepth_ = 0;
    std::string captureName_;
};

// The leading decimal number of `text` after blanks, as sscanf's "%d" reads it; nullopt when
// there is none or it does not fit. `used` is the number of characters read.
std::optional<long long> leadingNumber(std::string_view text, std::size_t& used) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over here; a minus
    // still gives a negative value.
    if (at < text.size() && text[at] == '+') ++at;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // No digits, or a value too large for long long, gives nullopt.
    if (ec != std::errc()) return std::nullopt;
    // Counted from the start of text, blanks and sign included.
    used = std::size_t(end - text.data());
    return value;
}

// "a:b:c" or "a:b" read as numbers separated by colons: the numbers, up to `count`.
std::vector<long long> colonNumbers(std::string_view text, int count) {
    std::vector<long long> out;
    std::size_t at = 0;
    while (int(out.size()) < count) {
        std::size_t used = 0;
        const auto n = leadingNumber(text.substr(at), used);
        if (!n) break;
        out.push_back(*n);
        at += used;
        // Example: "5:" reads 5, finds no number after the colon and stops with one part.
        if (at >= text.size() || text[at] != ':') break;
        ++at;
    }
    return out;
}

// Negative values and values above INT_MAX become 0 rather than wrapping.
int fitted(long long seconds) { return seconds < 0 || seconds > INT_MAX ? 0 : int(seconds); }

// Replaces every `from` by `to` (never longer), looking again at the place of each
// replacement: "&amp;amp;" becomes "&". Done in place in one pass.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t write = 0, read = 0;
    while (read < text.size()) {
        if (text.compare(read, from.size(), from) == 0) {
            // Moving read forward by the length difference lets `to` be written over the end of
            // the match, from where the loop copies it on.
            read += from.size() - to.size();
            std::copy(to.begin(), to.end(), text.begin() + std::ptrdiff_t(read));
            continue;
        }
        text[write++] = text[read++];
    }
    text.resize(write);
}

}  // namespace

ParsedFeed parseFeed(std::string_view body) {
    FeedHandler handler;
    readXml(body, handler);
    return std::move(handler.feed);
}

int parseDuration(std::string_view text) {
    if (text.find(':') != std::string_view::npos) {
        const std::vector<long long> parts = colonNumbers(text, 3);
        constexpr long long kLimit = 1LL << 40;  // keeps the sums below from overflowing
        // A negative part makes the whole unreadable.
        for (long long p : parts)
            if (p < 0 || p > kLimit) return 0;
        // Example: "1:02:03" gives 3600 + 120 + 3 = 3723 seconds; "1:2:3:4" stops after three
        // parts and gives the same.
        if (parts.size() == 3) return fitted(parts[0] * 3600 + parts[1] * 60 + parts[2]);
        if (parts.size() == 2) return fitted(parts[0] * 60 + parts[1]);
        // A single part, as from "5:", is unreadable.
        return 0;
    }
    std::size_t used = 0;
    const auto n = leadingNumber(text, used);
    // Without a colon the leading number is seconds: "90 sec" gives 90.
    return n ? fitted(*n) : 0;
}

std::string decodeEntities(std::string_view text) {
    std::string out(text);
    replaceAll(out, "&amp;", "&");
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    replaceAll(out, "&quot;", "\"");
    replaceAll(out, "&apos;", "'");
    replaceAll(out, "&nbsp;", " ");
    // Each "&#" is tried once; the search resumes one byte past it, which is within the inserted
    // character after a replacement.
    for (std::size_t at = out.find("&#"); at != std::string::npos; at = out.find("&#", at + 1)) {
        const std::size_t semicolon = out.find(';', at + 2);
        // Between one and six characters may stand between "&#" and ";": "&#x1F600;" fits, "&#;"
        // does not.
        if (semicolon == std::string::npos || semicolon - at > 8 || semicolon == at + 2) continue;
        std::string_view digits(out.data() + at + 2, semicolon - at - 2);
        int base = 10;
        if (digits[0] == 'x' || digits[0] == 'X') {
            base = 16;
            digits.remove_prefix(1);
        }
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // The digits must fill the whole reference and give a Unicode scalar value; zero, values
        // above 0x10FFFF and surrogates are left as written.
        if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF))
            continue;
        std::string character;
        textenc::appendUtf8(character, char32_t(value));
        // The reference, semicolon included, is replaced by the character's UTF-8 bytes.
        out.replace(at, semicolon + 1 - at, character);
    }
    return out;
}

}  // namespace podcasts
