/*
 * Runs a YouTube search through the Data API or the tool, and turns tool runs into pages of rows
 * with paging tokens. searchYouTube picks the back-end; searchByTool builds the tool's arguments,
 * runs the tool under the search limits and parses its JSON lines; expandPlaylist does the same
 * for a playlist. The tool cannot resume from a token, so each later page runs the whole search
 * again with more rows. The caller must therefore send back the toolCount and knownIds of the
 * earlier pages.
 */
#include "youtube/search.h"

#include "platform/text_clean.h"
#include "youtube/addresses.h"
#include "youtube/api_search.h"
#include "youtube/diagnostics.h"
#include "youtube/tool_arguments.h"
#include "youtube/tool_path.h"
#include "youtube/tool_run.h"

#include <algorithm>

namespace youtube {
namespace {

const char* yesNo(bool b) { return b ? "yes" : "no"; }

std::string joined(const Arguments& args) {
    std::string out;
    // The space-joined text only feeds the diagnostic line, and arguments that contain spaces are
    // not quoted.
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

SearchPage fromToolOutput(const RunResult& run) {
    SearchPage page;
    // A run that was cancelled, timed out, never started or was cut for too much output gives ok
    // false and no rows, as does a run that printed nothing.
    if (run.status != RunStatus::kFinished || run.output.empty()) return page;
    page.rows = parseToolLines(run.output);
    // The exit code is not looked at, so a run that parsed at least one valid row counts as ok.
    page.ok = !page.rows.empty();
    return page;
}

}  // namespace

SearchPage searchByTool(const std::string& query, int count, const net::CancelToken& cancel) {
    const Arguments args = searchArguments(query, count);
    diagnostics("[YT] Running: " + toolPath() + " " + joined(args));
    const RunResult run = runTool(args, kSearchLimits, cancel);
    diagnostics("[YT] Output length: " + std::to_string(run.output.size()));
    // Only short output is logged, so the log stays small, with its control characters made
    // visible.
    if (run.output.size() < 500) diagnostics("[YT] Output: " + textclean::visibleControls(run.output));
    SearchPage page = fromToolOutput(run);
    page.toolCount = count;
    return page;
}

SearchPage expandPlaylist(const std::string& playlistId, const net::CancelToken& cancel) {
    if (!isValidVideoId(playlistId) || !isToolAvailable()) return {};
    return fromToolOutput(runTool(playlistArguments(playlistId), kSearchLimits, cancel));
}

SearchPage searchYouTube(const SearchRequest& request, const net::CancelToken& cancel) {
    diagnostics("[YT] YouTubeSearch called");
    diagnostics(std::string("[YT] HasApiKey: ") + yesNo(!request.apiKey.empty()));
    // The tool's token means the earlier pages came from the tool, so the API is skipped even when
    // a key is set.
    if (!request.apiKey.empty() && request.pageToken != kToolPageToken) {
        SearchPage page = searchByApi(request.apiBase, request.query, request.apiKey, request.pageToken, cancel);
        if (page.ok) {
            diagnostics("[YT] API search succeeded");
            page.toolCount = request.toolCount;
            return page;
        }
        // On a later page an API failure ends paging instead of falling back to the tool.
        if (!request.pageToken.empty()) return {false, {}, {}, request.toolCount};
    }
    const bool tool = isToolAvailable();
    diagnostics(std::string("[YT] IsYtdlpAvailable: ") + yesNo(tool));
    if (!tool) {
        diagnostics("[YT] No search method available");
        return {false, {}, {}, request.toolCount};
    }
    diagnostics("[YT] Trying yt-dlp search");
    if (request.pageToken.empty()) {
        SearchPage page = searchByTool(request.query, kToolPageSize, cancel);
        // A full page of 50 rows offers another page; fewer rows means the search ran dry.
        if (page.rows.size() >= static_cast<std::size_t>(kToolPageSize)) page.nextPageToken = kToolPageToken;
        return page;
    }
    // A non-tool token reaches here only when there is no key, and the tool cannot continue it.
    if (request.pageToken != kToolPageToken) return {false, {}, {}, request.toolCount};
    // Example: with toolCount 50 the tool is asked for 100 rows, and the rows whose ids are
    // already in knownIds are erased below.
    const int count = request.toolCount + kToolPageSize;
    SearchPage page = searchByTool(request.query, count, cancel);
    const bool ran = page.ok;
    std::erase_if(page.rows, [&](const SearchResult& r) {
        return std::find(request.knownIds.begin(), request.knownIds.end(), r.videoId) != request.knownIds.end();
    });
    // ok keeps whether the run itself produced rows, even when every row was already known. A
    // token is offered only while new rows appear, so a page of nothing but repeats ends paging.
    page.ok = ran;
    if (!page.rows.empty()) page.nextPageToken = kToolPageToken;
    return page;
}

}  // namespace youtube
