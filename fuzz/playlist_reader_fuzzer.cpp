// libFuzzer target: the M3U and PLS readers over arbitrary bytes. The first byte chooses the
// reader; entries are decoded and resolved as loading does, without touching the file system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/text_encoding.h"
#include "playlist/playlist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool pls = (data[0] & 1) != 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    auto check = [](std::string_view entry) {
        if (entry.empty() || entry.size() > playlist::kMaxEntryBytes) std::abort();
        const std::string text = textenc::legacyToUtf8(entry);
        if (!textenc::isValidUtf8(text)) std::abort();
        const std::string resolved = playlist::resolveEntry(text, "/base/");
        if (resolved.size() < text.size()) std::abort();
    };
    if (pls) {
        playlist::forEachPlsEntry(in, check);
    } else {
        playlist::forEachM3uEntry(in, check);
    }
    return 0;
}
