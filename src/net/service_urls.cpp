#include "net/service_urls.h"

#include <array>
#include <cstdlib>

namespace net {
namespace {

struct ServiceEntry {
    Service service;
    const char* variable;
    const char* defaultUrl;
};

// RadioBrowser's default is one fixed server of its pool; the radio code picks a server from
// the pool's DNS list when it can and falls back to this one.
constexpr std::array<ServiceEntry, 6> kServices = {{
    {Service::kRadioBrowser, "VIREON_URL_RADIOBROWSER", "https://de1.api.radio-browser.info"},
    {Service::kTuneIn, "VIREON_URL_TUNEIN", "http://opml.radiotime.com"},
    {Service::kIHeart, "VIREON_URL_IHEART", "https://api.iheart.com"},
    {Service::kITunes, "VIREON_URL_ITUNES", "https://itunes.apple.com"},
    {Service::kYouTubeApi, "VIREON_URL_YOUTUBE_API", "https://www.googleapis.com/youtube/v3"},
    {Service::kGitHubApi, "VIREON_URL_GITHUB_API", "https://api.github.com"},
}};

struct Resolved {
    std::string url;
    bool overridden = false;
};

const Resolved& resolved(Service service) {
    static const std::array<Resolved, kServices.size()> table = [] {
        std::array<Resolved, kServices.size()> out;
        for (std::size_t i = 0; i < kServices.size(); ++i) {
            const char* value = std::getenv(kServices[i].variable);
            out[i].overridden = value && *value;
            out[i].url = out[i].overridden ? value : kServices[i].defaultUrl;
            while (!out[i].url.empty() && out[i].url.back() == '/') out[i].url.pop_back();
        }
        return out;
    }();
    return table[static_cast<std::size_t>(service)];
}

}  // namespace

std::string serviceUrl(Service service) { return resolved(service).url; }

bool serviceUrlOverridden(Service service) { return resolved(service).overridden; }

}  // namespace net
