// What a feed request found, and the report the Podcasts dialog shows when a feed cannot be
// read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace podcasts {

struct FeedDiagnostics {
    long httpStatus = 0;         // 0 when no answer arrived
    int networkError = 0;        // the transfer's error code (libcurl's); 0 when none
    std::string errorText;       // its text, or why no request was made
    std::size_t bytesReceived = 0;
    int itemTags = 0;            // items in the answer
    int episodesExtracted = 0;   // items kept (a title and an audio URL)
    std::string preview;         // the start of the body as text

    // Fills bytesReceived and preview from the body of the answer.
    void noteBody(std::string_view body);
};

// The report, LF-separated:
//   Feed URL: / the URL / (empty line) / HTTP status / the error / Bytes received /
//   <item> tags / Episodes extracted / (empty line, the preview)
std::string feedReport(std::string_view url, const FeedDiagnostics& diagnostics);

}  // namespace podcasts
