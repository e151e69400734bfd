/*
 * Reads OPML through the shared XML reader and writes it back as text. OpmlHandler acts on every
 * start tag, so outlines nested inside other outlines are collected as well as top-level ones; end
 * tags and text are ignored. Writing builds the document by concatenating strings, with each
 * attribute value escaped.
 */
#include "podcasts/opml.h"

#include "platform/regular_file.h"
#include "podcasts/xml_reader.h"

namespace podcasts {
namespace {

class OpmlHandler : public XmlHandler {
public:
    std::vector<OpmlEntry> entries;

    void startElement(const std::string& name, const std::vector<XmlAttribute>& attributes) override {
        if (name != "outline") return;
        OpmlEntry e;
        e.url = attributeValue(attributes, "xmlUrl");
        // The lowercase attribute is tried only when the exact spelling is missing or empty. An
        // outline with neither is skipped, even if it has a name.
        if (e.url.empty()) e.url = attributeValue(attributes, "xmlurl");
        if (e.url.empty()) return;
        e.name = attributeValue(attributes, "text");
        if (e.name.empty()) e.name = attributeValue(attributes, "title");
        entries.push_back(std::move(e));
    }
    void endElement(const std::string&) override {}
    void text(std::string_view, bool) override {}
};

// Both attributes are written double-quoted, so &, <, > and the double quote are always escaped.
// The apostrophe is escaped only when asked, which happens for the name but not for the feed URL.
std::string escaped(std::string_view text, bool apostrophe) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'':
            if (apostrophe) out += "&apos;";
            else out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<OpmlEntry> parseOpml(std::string_view bytes) {
    OpmlHandler handler;
    readXml(bytes, handler);
    return std::move(handler.entries);
}

std::vector<OpmlEntry> readOpmlFile(const std::string& path) {
    std::string bytes;
    // A read failure, a file over the size limit, or an empty file all give an empty list, which
    // the dialog reports as no feeds found.
    if (files::readWholeFile(path, kMaxOpmlBytes, bytes) != files::Status::kOk || bytes.empty()) return {};
    return parseOpml(bytes);
}

std::string opmlText(const std::vector<db::PodcastSubscription>& subscriptions) {
    std::string out = "\xEF\xBB\xBF";
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<opml version=\"2.0\">\n"
           "  <head>\n"
           "    <title>Vireon Podcast Subscriptions</title>\n"
           "  </head>\n"
           "  <body>\n";
    for (const db::PodcastSubscription& s : subscriptions)
        out += "    <outline type=\"rss\" text=\"" + escaped(s.name, true) + "\" xmlUrl=\"" + escaped(s.feedUrl, false) +
               "\"/>\n";
    out += "  </body>\n"
           "</opml>\n";
    return out;
}

}  // namespace podcasts
