#include "podcasts/xml_reader.h"

#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "platform/text_replace.h"
#include "platform/xml/outside_xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace podcasts {
namespace {

// The encoding named in the XML declaration at the start of `bytes`, lower-case; empty when
// there is no declaration or it names none.
std::string declaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    const std::string_view decl = bytes.substr(0, bytes.find("?>", 5));
    const std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    const std::size_t quote = decl.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    const std::size_t end = decl.find(decl[quote], quote + 1);
    if (end == std::string_view::npos) return {};
    return pathtext::asciiLower(decl.substr(quote + 1, end - quote - 1));
}

// True when libxml2 is to be left to find the encoding itself: a byte-order mark, UTF-16 or
// UTF-32 without one, or a declaration naming an encoding other than UTF-8.
bool encodingIsMarked(std::string_view bytes) {
    static const std::string_view kMarks[] = {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE", std::string_view("<\0", 2),
                                              std::string_view("\0<", 2)};
    for (std::string_view mark : kMarks)
        if (bytes.substr(0, mark.size()) == mark) return true;
    const std::string declared = declaredEncoding(bytes);
    return !declared.empty() && declared != "utf-8" && declared != "utf8";
}

struct ParseState {
    XmlHandler* handler = nullptr;
    xmlParserCtxtPtr ctxt = nullptr;
    // Entities handed to libxml2 as if predefined: their text is what stands in the document.
    std::map<std::string, xmlEntity, std::less<>> entities;
    std::map<std::string, std::string, std::less<>> entityTexts;
    std::vector<XmlAttribute> attributes;
    std::string name;

    // After a recoverable error, libxml2 drops every entity reference that follows, even
    // "&amp;", for as long as the document is marked not well-formed. Each callback lifts that
    // mark again (the errors are ignored anyway), so one stray "&" in a title does not cost the
    // ampersands of the rest of the feed.
    void keepEntities() { ctxt->wellFormed = 1; }
};

ParseState& stateOf(void* ctx) { return *static_cast<ParseState*>(ctx); }

std::string qualified(const xmlChar* local, const xmlChar* prefix) {
    std::string out;
    if (prefix) {
        out = reinterpret_cast<const char*>(prefix);
        out += ':';
    }
    out += reinterpret_cast<const char*>(local);
    return out;
}

// Asked for every entity reference (the parser runs with XML_PARSE_OLDSAX so that even the
// predefined ones come here). Declared entities are never looked up.
xmlEntityPtr getEntity(void* ctx, const xmlChar* rawName) {
    ParseState& s = stateOf(ctx);
    s.keepEntities();
    if (xmlEntityPtr predefined = xmlGetPredefinedEntity(rawName)) return predefined;
    const std::string name(reinterpret_cast<const char*>(rawName));
    auto found = s.entities.find(name);
    if (found != s.entities.end()) return &found->second;
    const std::string& text = s.entityTexts[name] = name == "nbsp" ? std::string(" ") : "&" + name + ";";
    xmlEntity& e = s.entities[name];
    std::memset(&e, 0, sizeof e);
    e.type = XML_ENTITY_DECL;
    e.name = reinterpret_cast<const xmlChar*>(s.entityTexts.find(name)->first.c_str());
    e.etype = XML_INTERNAL_PREDEFINED_ENTITY;
    e.content = const_cast<xmlChar*>(reinterpret_cast<const xmlChar*>(text.c_str()));
    e.orig = e.content;
    e.length = int(text.size());
    return &e;
}

// Attribute values reach SAX with every "&" written as "&#38;" (libxml2 keeps them escaped
// for a later tree build that never happens here).
std::string attributeText(const xmlChar* begin, const xmlChar* end) {
    std::string value(reinterpret_cast<const char*>(begin), std::size_t(end - begin));
    textreplace::replaceAll(value, "&#38;", "&");
    return value;
}

void startElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes) {
    ParseState& s = stateOf(ctx);
    s.keepEntities();
    s.attributes.clear();
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + 5 * i;
        s.attributes.push_back({qualified(a[0], a[1]), attributeText(a[3], a[4])});
    }
    s.name = qualified(local, prefix);
    s.handler->startElement(s.name, s.attributes);
}

void endElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar*) {
    ParseState& s = stateOf(ctx);
    s.keepEntities();
    s.name = qualified(local, prefix);
    s.handler->endElement(s.name);
}

void characters(void* ctx, const xmlChar* chars, int length) {
    ParseState& s = stateOf(ctx);
    s.keepEntities();
    s.handler->text(std::string_view(reinterpret_cast<const char*>(chars), std::size_t(length)), false);
}

void cdataBlock(void* ctx, const xmlChar* chars, int length) {
    ParseState& s = stateOf(ctx);
    s.keepEntities();
    s.handler->text(std::string_view(reinterpret_cast<const char*>(chars), std::size_t(length)), true);
}

}  // namespace

void readXml(std::string_view bytes, XmlHandler& handler) {
    xmlinput::prepareXmlParser();
    std::string converted;
    if (!encodingIsMarked(bytes) && !textenc::isValidUtf8(bytes)) {
        converted = textenc::cp1252ToUtf8(bytes);
        bytes = converted;
    }

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.getEntity = getEntity;
    sax.startElementNs = startElement;
    sax.endElementNs = endElement;
    sax.characters = characters;
    sax.cdataBlock = cdataBlock;

    ParseState state;
    state.handler = &handler;
    // The first bytes tell the parser the encoding.
    const int head = int(std::min<std::size_t>(bytes.size(), 4));
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &state, bytes.data(), head, nullptr);
    if (!ctxt) return;
    state.ctxt = ctxt;
    xmlCtxtUseOptions(ctxt, xmlinput::kOutsideXmlOptions | XML_PARSE_OLDSAX);
    constexpr std::size_t kChunk = 1 << 20;
    std::size_t at = std::size_t(head);
    do {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        const bool last = at + n == bytes.size();
        if (xmlParseChunk(ctxt, bytes.data() + at, int(n), last ? 1 : 0) != 0 && ctxt->disableSAX) break;
        at += n;
        if (last) break;
    } while (true);
    xmlFreeParserCtxt(ctxt);
}

std::string attributeValue(const std::vector<XmlAttribute>& attributes, std::string_view name) {
    for (const XmlAttribute& a : attributes)
        if (a.name == name) return a.value;
    return {};
}

}  // namespace podcasts
