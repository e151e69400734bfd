// The self-update of yt-dlp: once per start, a few seconds after the window shows, the latest
// release is asked for; when its tag differs from the one installed last (or that copy is
// gone), the release's yt-dlp, SHA2-256SUMS and SHA2-256SUMS.sig are downloaded, and the new
// copy is installed only when gpgv accepts the signature against the release key and the
// file's SHA-256 matches its line. Any failure keeps the tool in use and logs why.
#pragma once

#include "net/cancel_token.h"

#include <string>

namespace youtube {

struct UpdateConfig {
    std::string apiBase;        // the GitHub API's base URL
    std::string storedVersion;  // YtdlpVersion
    std::string target;         // where the updated copy lives (updatedToolPath())
    std::string signingKey;     // the release key: armored text or binary packets
};

struct UpdateOutcome {
    bool installed = false;
    std::string tag;     // the release's tag when one was read
    std::string reason;  // why nothing was installed ("up to date" included)
};

// Runs on a worker; blocking.
UpdateOutcome updateTool(const UpdateConfig& config, const net::CancelToken& cancel);

// The key's OpenPGP packets: armored text is decoded, anything else is taken as it is.
std::string keyPackets(const std::string& key);

// UI thread: with [YouTube] YtdlpAutoUpdate on, starts the update 5 s from now on a worker;
// an installed copy becomes the tool in use and its tag is saved (message kMsgToolUpdated).
// VIREON_YTDLP_KEYRING=FILE replaces the built-in release key (tests sign with their own).
void startToolUpdate();
// The message's handler (UI thread).
void onToolUpdated(const std::string& tag);

}  // namespace youtube
