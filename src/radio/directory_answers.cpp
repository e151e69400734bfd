/*
 * Turns directory answers into station lists: RadioBrowser JSON, TuneIn outline XML and iHeart
 * JSON. JSON first passes a nesting check and a non-throwing parse. Then either forEachObject
 * visits the top-level objects or findKey searches the whole tree, depth first, for a named value.
 * XML is read into a libxml2 tree with the shared outside-XML options and walked for audio
 * outlines. Each parser keeps an entry only when it has a name and either a URL or a station id.
 */
#include "radio/directory_answers.h"

#include "platform/text_encoding.h"
#include "platform/text_replace.h"
#include "platform/xml/outside_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace radio {
namespace {

using Json = nlohmann::ordered_json;  // keeps the keys in document order

// Deeper nesting than any directory answer has is refused before parsing.
constexpr int kMaxJsonDepth = 64;

// Counts brackets outside strings. Inside a string, a backslash skips the next character, so an
// escaped quote does not end the string. For "[[1]]" the depth reaches 2, and the 65th nested
// opening returns true.
bool nestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Json parseJson(std::string_view body) {
    // A refused or malformed body becomes a discarded value, which is neither an array nor an
    // object, so the callers find nothing and return empty results.
    if (nestedTooDeep(body)) return Json(nlohmann::detail::value_t::discarded);
    return Json::parse(body.begin(), body.end(), nullptr, false);
}

std::string stringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int intField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    // Floats are truncated toward zero, so 128.9 becomes 128. Strings and other types give 0.
    if (it->is_number_integer()) return static_cast<int>(it->get<long long>());
    if (it->is_number_float()) return static_cast<int>(it->get<double>());
    return 0;
}

// The raw text of a scalar: a string's value, a number's digits.
std::string scalarText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // dump() writes the number as JSON text, so an id of 1234 becomes "1234".
    if (it->is_number()) return it->dump();
    return {};
}

// The first value named `key`, depth first in document order, that `accept` takes.
const Json* findKey(const Json& node, const char* key, const std::function<bool(const Json&)>& accept) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            // A key that matches but is rejected is still searched inside, so a nested value of
            // the same name can be the one returned.
            if (it.key() == key && accept(it.value())) return &it.value();
            if (const Json* found = findKey(it.value(), key, accept)) return found;
        }
    } else if (node.is_array()) {
        for (const Json& item : node)
            if (const Json* found = findKey(item, key, accept)) return found;
    }
    return nullptr;
}

// The objects of an answer: an array's object items, or the answer itself when it is one.
template <typename Visit>
void forEachObject(const Json& root, Visit visit) {
    if (root.is_array()) {
        for (const Json& item : root)
            if (item.is_object()) visit(item);
    } else if (root.is_object()) {
        visit(root);
    }
}

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void collectOutlines(xmlNode* node, std::vector<StationResult>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        // Only outlines whose type is audio become results, but the children of every element are
        // still walked, matched ones included.
        if (xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("outline")) == 0 && attribute(node, "type") == "audio") {
            StationResult r;
            r.name = attribute(node, "text");
            // Names arrive escaped once more than the XML needs; a second pass reads them.
            textreplace::replaceAll(r.name, "&amp;", "&");
            textreplace::replaceAll(r.name, "&apos;", "'");
            textreplace::replaceAll(r.name, "&quot;", "\"");
            r.url = attribute(node, "URL");
            r.detail = attribute(node, "subtext");
            // A missing or non-numeric bitrate gives 0.
            r.bitrate = std::atoi(attribute(node, "bitrate").c_str());
            r.source = StationSource::kTuneIn;
            if (!r.name.empty() && !r.url.empty()) out.push_back(std::move(r));
        }
        collectOutlines(node->children, out);
    }
}

bool declaresEncoding(std::string_view body) {
    // Only the text before the first "?>" is searched for the word encoding.
    const std::size_t prologEnd = body.find("?>");
    return body.substr(0, 5) == "<?xml" && prologEnd != std::string_view::npos &&
           body.substr(0, prologEnd).find("encoding") != std::string_view::npos;
}

struct StreamKey {
    const char* key;
    const char* label;
};
// The choices come out in this order. When several keys hold the same URL, the first of them gives
// its label.
constexpr StreamKey kIHeartStreamKeys[] = {
    {"shoutcast_stream", "Shoutcast"}, {"secure_shoutcast_stream", "Shoutcast (Secure)"},
    {"pls_stream", "PLS"},             {"hls_stream", "HLS"},
    {"stw_stream", "STW"},             {"flv_stream", "FLV"},
    {"secure_pls_stream", "PLS (Secure)"}, {"secure_hls_stream", "HLS (Secure)"},
};

}  // namespace

std::vector<StationResult> parseRadioBrowserStations(std::string_view body) {
    std::vector<StationResult> out;
    forEachObject(parseJson(body), [&](const Json& o) {
        StationResult r;
        r.name = stringField(o, "name");
        r.url = stringField(o, "url_resolved");
        // url_resolved is preferred. url is used when url_resolved is missing, not a string or
        // empty.
        if (r.url.empty()) r.url = stringField(o, "url");
        r.detail = stringField(o, "country");
        r.codec = stringField(o, "codec");
        r.bitrate = intField(o, "bitrate");
        r.source = StationSource::kRadioBrowser;
        if (!r.name.empty() && !r.url.empty()) out.push_back(std::move(r));
    });
    return out;
}

std::vector<std::string> parseCountryNames(std::string_view body) {
    std::vector<std::string> out;
    forEachObject(parseJson(body), [&](const Json& o) {
        std::string name = stringField(o, "name");
        if (!name.empty()) out.push_back(std::move(name));
    });
    return out;
}

std::vector<StationResult> parseTuneInOutlines(std::string_view body) {
    xmlinput::prepareXmlParser();
    std::string text(body);
    // Bytes are read as Windows-1252 only when they are not valid UTF-8 and declare no encoding. A
    // declared encoding is left to libxml2.
    if (!textenc::isValidUtf8(text) && !declaresEncoding(text)) text = textenc::cp1252ToUtf8(text);
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, xmlinput::kOutsideXmlOptions);
    std::vector<StationResult> out;
    // A document that cannot be parsed gives an empty list.
    if (!doc) return out;
    collectOutlines(xmlDocGetRootElement(doc), out);
    xmlFreeDoc(doc);
    return out;
}

bool hasIHeartHits(std::string_view body) {
    // Any value named hits counts, whatever its type, even an empty array.
    return findKey(parseJson(body), "hits", [](const Json&) { return true; }) != nullptr;
}

std::vector<StationResult> parseIHeartStations(std::string_view body) {
    const Json root = parseJson(body);
    // Three places are tried in order: an array named hits, then the results array inside an
    // object named stations, then an array named stations.
    const Json* hits = findKey(root, "hits", [](const Json& v) { return v.is_array(); });
    if (!hits) {
        if (const Json* stations = findKey(root, "stations", [](const Json& v) {
                return v.is_object() && v.contains("results") && v["results"].is_array();
            }))
            hits = &(*stations)["results"];
    }
    if (!hits) hits = findKey(root, "stations", [](const Json& v) { return v.is_array(); });
    std::vector<StationResult> out;
    if (!hits) return out;
    for (const Json& o : *hits) {
        if (!o.is_object()) continue;
        StationResult r;
        r.name = stringField(o, "name");
        if (r.name.empty()) r.name = stringField(o, "description");
        r.stationId = scalarText(o, "id");
        r.detail = stringField(o, "city");
        const std::string state = stringField(o, "state");
        // City and state join as "Austin, TX". With only a state, the state stands alone.
        if (!state.empty()) r.detail += (r.detail.empty() ? "" : ", ") + state;
        const std::string call = stringField(o, "callLetters");
        // The call letters are put in front unless the name already contains them: "KXYZ" and
        // "Hits 101" give "KXYZ - Hits 101".
        if (!call.empty() && r.name.find(call) == std::string::npos) r.name = call + " - " + r.name;
        r.source = StationSource::kIHeart;
        // An entry needs a name and an id. scalarText takes the id from either a string or a
        // number.
        if (!r.name.empty() && !r.stationId.empty()) out.push_back(std::move(r));
    }
    return out;
}

std::vector<StreamChoice> parseIHeartStreams(std::string_view body) {
    std::vector<StreamChoice> out;
    const Json root = parseJson(body);
    const Json* streams = findKey(root, "streams", [](const Json& v) { return v.is_object(); });
    if (!streams) return out;
    for (const StreamKey& k : kIHeartStreamKeys) {
        const std::string url = stringField(*streams, k.key);
        // Two keys that point at the same URL give one choice.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const StreamChoice& c) { return c.url == url; });
        if (!url.empty() && !seen) out.push_back({url, k.label});
    }
    return out;
}

}  // namespace radio
