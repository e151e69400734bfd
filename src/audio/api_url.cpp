// Streams from http(s) URLs.
#include "audio/audio.h"
#include "audio/error_state.h"
#include "audio/layer.h"
#include "audio/url_source.h"
#include "platform/path_text.h"

namespace audio {

using namespace detail;

// A connection let go of on a worker is closed (its reader joined) where the layer's streams are.
void UrlConnectionClose::operator()(detail::UrlSource* source) const { Dispose{}(source); }

UrlConnection connectUrl(const std::string& url, std::uint32_t flags, const std::atomic<bool>* cancel) {
    const std::string scheme = pathtext::asciiLower(url.substr(0, url.find("://")));
    if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
        return fail(kErrProtocol, UrlConnection{});
    int error = kOk;
    // On failure open returns null and leaves the reason in error, which becomes this thread's
    // lastError.
    std::unique_ptr<UrlSource> source = UrlSource::open(url, flags, cancel, error);
    if (!source) return fail(error, UrlConnection{});
    return ok(UrlConnection(source.release()));
}

Handle streamCreateUrl(UrlConnection connection) {
    Layer& l = layer();
    {
        std::lock_guard<std::mutex> g(l.lock);
        if (!l.initialised) return fail(kErrInit, Handle{0});
    }
    if (!connection) return fail(kErrIllParam, Handle{0});
    // Kept because the connection is released into the channel below; the channel then owns the
    // source.
    UrlSource* raw = connection.get();
    const std::uint32_t flags = raw->flags();
    auto channel = Channel::create(l.newHandle(), flags, ChannelType::kUrl,
                                   std::unique_ptr<UrlSource>(connection.release()));
    // A weak pointer, so the reader's notifier neither keeps the sync list alive nor fires after
    // the channel is gone.
    std::weak_ptr<SyncList> syncs = channel->syncs();
    const Handle h = channel->handle();
    raw->setNotifier([syncs, h](std::uint32_t type) {
        if (auto s = syncs.lock()) s->fire(type, h);
    });
    // If the layer does not adopt the channel, 0 is returned without setting an error here.
    return l.adopt(channel) ? ok(h) : Handle{0};
}

Handle streamCreateUrl(const std::string& url, std::uint32_t flags) {
    {
        Layer& l = layer();
        std::lock_guard<std::mutex> g(l.lock);
        // Checked before connecting, so an uninitialised layer fails at once instead of after a
        // slow connection.
        if (!l.initialised) return fail(kErrInit, Handle{0});
    }
    UrlConnection connection = connectUrl(url, flags);
    // On failure connectUrl has already set lastError.
    return connection ? streamCreateUrl(std::move(connection)) : Handle{0};
}

}  // namespace audio
