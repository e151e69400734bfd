// Searching the three station directories and turning a chosen hit into stream URLs. Every
// call makes blocking requests through the HTTP client: call it on a worker thread, with the
// CancelToken the UI keeps to stop it. Failures of any kind end as an empty result (logged).
#pragma once

#include "net/cancel_token.h"
#include "radio/station.h"

#include <string>
#include <vector>

namespace radio {

struct DirectoryUrls {
    std::string radioBrowser;  // base URLs, without a trailing "/"
    std::string tuneIn;
    std::string iHeart;
};

// The URLs in use: each service's override when set, else its default; RadioBrowser's server
// is picked once per run from the pool's DNS list (blocking: call it off the UI thread).
DirectoryUrls directoryUrls();

class DirectoryClient {
public:
    DirectoryClient(DirectoryUrls urls, net::CancelToken cancel) : urls_(std::move(urls)), cancel_(std::move(cancel)) {}

    // Searches `source`; the country is used by RadioBrowser only.
    std::vector<StationResult> search(StationSource source, const std::string& query, const std::string& country) const;
    std::vector<StationResult> searchRadioBrowser(const std::string& name, const std::string& country) const;
    std::vector<StationResult> searchTuneIn(const std::string& query) const;
    std::vector<StationResult> searchIHeart(const std::string& query) const;

    // RadioBrowser's country names, most stations first.
    std::vector<std::string> countries() const;

    // The stream a playlist URL leads to (at most three playlists deep); "" when none.
    std::string resolvePlaylistUrl(const std::string& url) const;
    // A RadioBrowser hit's URL, its playlist resolved when it is one (kept when that fails).
    std::string resolveStationUrl(const StationResult& result) const;
    // The playable streams of a hit, playlist URLs resolved.
    std::vector<StreamChoice> streamChoices(const StationResult& result) const;

    // The body of a GET, "" on any failure. `playlist`: the smaller cap of playlist files,
    // and an audio answer ends the request at once.
    std::string get(const std::string& url, bool acceptJson = false, bool playlist = false) const;

private:
    DirectoryUrls urls_;
    net::CancelToken cancel_;
};

}  // namespace radio
