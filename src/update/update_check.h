// The release check: asks the project's releases (GitHub's REST API, or VIREON_URL_GITHUB_API)
// and reads the answer into an UpdateCheckResult with its translated error text.
#pragma once

#include "net/cancel_token.h"
#include "update/release_check.h"

#include <string>

namespace update {

inline constexpr std::size_t kMaxReleasesBytes = 8u << 20;
inline constexpr const char* kReleasesPath = "/repos/kestrelworks/Vireon/releases";

// Blocking (a worker thread). `apiBase` is the API's base URL without a trailing '/'.
UpdateCheckResult checkLatestRelease(const std::string& apiBase, const Build& build, const net::CancelToken& cancel);

// This build: its version and commit, and whether it runs as an AppImage.
Build currentBuild();

}  // namespace update
