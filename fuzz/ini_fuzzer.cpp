// libFuzzer target: the INI reader and its value reads (strings cut to a buffer, leading-number
// integers, locale-free decimals) over arbitrary bytes, and the writer's round trip: a document
// serialised and parsed again serialises the same, and a value set is read back as set.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ini_file.h"
#include "fuzz_input.h"

using fuzzinput::check;

namespace {

// The names between '[' and ']' at the start of a line: the sections worth asking for.
std::vector<std::string> sectionNames(std::string_view text) {
    std::vector<std::string> names = {""};
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            names.emplace_back(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        }
        at = end + 1;
    }
    return names;
}

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    storage::IniFile ini = storage::IniFile::parse(text);
    // Written once, a document reads back as written. (Not when what is written starts with a
    // byte-order mark, the second of two the input had: reading takes it as the file's own.)
    const std::string once = ini.serialize();
    if (once.rfind("\xEF\xBB\xBF", 0) != 0) check(storage::IniFile::parse(once).serialize() == once);

    for (const std::string& section : sectionNames(text)) {
        for (const auto& [key, value] : ini.entries(section, 260)) {
            check(ini.hasKey(section, key));
            check(characters(value) <= 259);
            check(ini.getString(section, key, "", 260) == value);
            const double d = ini.getDouble(section, key, "0");
            check(std::isfinite(d));
            const int i = ini.getInt(section, key, -7);
            const std::string raw = *ini.get(section, key);
            if (raw.empty()) check(i == -7);
            (void)ini.getDouble(section, key, raw);  // the default parsed the same way
        }
    }

    // A value from the input (one line: the writer makes every value one line) read back.
    const std::size_t cut = text.find_first_of("\r\n");
    const std::string value(text.substr(0, std::min<std::size_t>(cut, 64)));
    ini.set("Fuzz", "Value", value);
    check(ini.get("Fuzz", "Value") == value);
    check(storage::IniFile::parse(ini.serialize()).get("Fuzz", "Value") == value);
    ini.setDouble("Fuzz", "Number", ini.getDouble("Fuzz", "Value", "0"), 3);
    check(std::isfinite(ini.getDouble("Fuzz", "Number", "1")));
    return 0;
}
