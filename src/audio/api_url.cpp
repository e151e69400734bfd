// Streams from http(s) URLs.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"
#include "audio/url_source.h"

#include <algorithm>
#include <cctype>

namespace audio {

using namespace detail;

Handle streamCreateUrl(const std::string& url, std::uint32_t flags) {
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> g(l.lock);
        if (!l.initialised) return fail(kErrInit, Handle{0});
    }
    std::string scheme = url.substr(0, url.find("://"));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
        return fail(kErrProtocol, Handle{0});
    int error = kOk;
    auto source = UrlSource::open(url, flags, error);
    if (!source) return fail(error, Handle{0});
    UrlSource* raw = source.get();
    auto channel = std::make_shared<Channel>(l.newHandle(), flags, ChannelType::kUrl, std::move(source));
    std::weak_ptr<SyncList> syncs = channel->syncs();
    const Handle h = channel->handle();
    raw->setNotifier([syncs, h](std::uint32_t type) {
        if (auto s = syncs.lock()) s->fire(type, h);
    });
    return l.adopt(channel) ? ok(h) : Handle{0};
}

}  // namespace audio
