// Reading XML that comes from outside (podcast feeds, OPML files) with libxml2's SAX parser,
// safely and forgivingly:
// - never the network, never a file: no DTD is loaded, external entities are refused by an
//   entity loader that refuses everything, and entity declarations are ignored, so an entity
//   naming a local file or an exponential chain of entities ("billion laughs") expands to
//   nothing but its own name;
// - the five XML entities are read as their characters, "&nbsp;" as a space, and any other
//   named entity stays as written ("&mdash;");
// - recovering from errors: what was read before a damaged or cut part is kept;
// - the encoding comes from a byte-order mark or the XML declaration; text that declares none
//   (or UTF-8) but is not valid UTF-8 is read as Windows-1252.
// Texts handed to the handler are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace podcasts {

struct XmlAttribute {
    std::string name;  // qualified: "prefix:local" or "local"
    std::string value;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // `name` is the qualified name as written ("itunes:duration").
    virtual void startElement(const std::string& name, const std::vector<XmlAttribute>& attributes) = 0;
    virtual void endElement(const std::string& name) = 0;
    // Character data; `cdata` for the content of a CDATA section, which is passed on raw.
    virtual void text(std::string_view chars, bool cdata) = 0;
};

// Feeds `bytes` to `handler`. The parse stops at the end of the input or where the damage is
// beyond repair.
void readXml(std::string_view bytes, XmlHandler& handler);

// The value of attribute `name` in `attributes`, empty when there is none.
std::string attributeValue(const std::vector<XmlAttribute>& attributes, std::string_view name);

}  // namespace podcasts
