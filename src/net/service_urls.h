// Base URLs of the web services the program talks to. Each default lives here; the environment
// variable VIREON_URL_<NAME> (read once) replaces it, so that tests talk to local servers.
#pragma once

#include <string>

namespace net {

enum class Service { kRadioBrowser, kTuneIn, kIHeart, kITunes, kYouTubeApi, kGitHubApi };

// The base URL without a trailing "/": the override when set, else the default.
std::string serviceUrl(Service service);

// True when VIREON_URL_<NAME> gave this service's URL.
bool serviceUrlOverridden(Service service);

}  // namespace net
