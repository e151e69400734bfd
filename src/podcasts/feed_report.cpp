#include "podcasts/feed_report.h"

#include "platform/text_clean.h"
#include "platform/text_encoding.h"

namespace podcasts {
namespace {

constexpr std::size_t kPreviewBytes = 400;

// The first `maxBytes` bytes of `body` as text: cut before the first NUL, never inside a
// UTF-8 character, and read as Windows-1252 when not UTF-8.
std::string previewOf(std::string_view body, std::size_t maxBytes) {
    std::string_view head = body.substr(0, maxBytes);
    const bool cut = body.size() > maxBytes;
    const std::size_t nul = head.find('\0');
    head = head.substr(0, nul);
    if (!textenc::isValidUtf8(head)) {
        // A character cut by the limit is left out; anything else that is not UTF-8 is 8-bit text.
        for (std::size_t drop = 1; cut && nul == std::string_view::npos && drop <= 3 && drop < head.size(); ++drop)
            if (textenc::isValidUtf8(head.substr(0, head.size() - drop)))
                return std::string(head.substr(0, head.size() - drop));
        return textenc::cp1252ToUtf8(head);
    }
    return std::string(head);
}

}  // namespace

void FeedDiagnostics::noteBody(std::string_view body) {
    bytesReceived = body.size();
    preview = previewOf(body, kPreviewBytes);
}

std::string feedReport(std::string_view url, const FeedDiagnostics& d) {
    std::string r = "Feed URL:\n" + std::string(url) + "\n\n";
    r += "HTTP status: " + (d.httpStatus != 0 ? std::to_string(d.httpStatus) : std::string("(not reached)")) + "\n";
    if (d.networkError != 0) {
        r += "Network error: " + std::to_string(d.networkError);
        if (!d.errorText.empty()) r += " - " + d.errorText;
        r += "\n";
    } else if (!d.errorText.empty()) {
        r += "Error: " + d.errorText + "\n";
    }
    r += "Bytes received: " + std::to_string(d.bytesReceived) + "\n";
    r += "<item> tags in XML: " + std::to_string(d.itemTags) + "\n";
    r += "Episodes extracted (had audio URL + title): " + std::to_string(d.episodesExtracted);
    if (!d.preview.empty()) r += "\n\nResponse preview (first 400 chars):\n" + d.preview;
    return r;
}

}  // namespace podcasts
