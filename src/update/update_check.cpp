/*
 * Fetches the releases list and turns readReleases' outcome into a translated message. Only the
 * body is read, so a failed request is logged and then read as an empty or releaseless answer.
 */
#include "update/update_check.h"

#include "net/http_client.h"
#include "platform/build_info.h"
#include "platform/localization.h"
#include "platform/logger.h"

#include <cstdlib>

namespace update {

UpdateCheckResult checkLatestRelease(const std::string& apiBase, const Build& build, const net::CancelToken& cancel) {
    net::Request request;
    request.url = apiBase + kReleasesPath;
    request.headers = {"Accept: application/vnd.github.v3+json"};
    request.maxBytes = kMaxReleasesBytes;
    // Keeps the first kMaxReleasesBytes of an over-long answer, which the scanners read up to
    // where it stops.
    request.keepCappedBody = true;
    request.tls12 = true;
    request.httpsRedirectsOnly = true;
    request.cancel = cancel;
    const net::Response response = net::fetch(request);
    if (!response.ok()) logger::log("UPDATE", net::describe(request, response));
    // The status is not looked at: an error answer is read like any other and finds no release.
    UpdateCheckResult result;
    // kNone leaves errorText empty, which handleUpdateCheckResult takes as success.
    switch (readReleases(response.body, build, result)) {
    case ReadError::kNone: break;
    case ReadError::kEmpty:
        result.errorText = i18n::tr("Failed to connect to GitHub. Please check your internet connection.");
        break;
    case ReadError::kNoRelease: result.errorText = i18n::tr("No releases found."); break;
    case ReadError::kNoDownload: result.errorText = i18n::tr("No Windows download available for this release."); break;
    }
    return result;
}

Build currentBuild() {
    // Any non-empty APPIMAGE value counts as running as an AppImage.
    const char* appImage = std::getenv("APPIMAGE");
    return Build{build::version(), build::commit(), appImage && *appImage};
}

}  // namespace update
