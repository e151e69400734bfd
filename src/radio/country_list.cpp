#include "radio/country_list.h"

#include "platform/ui_bridge.h"

#include <atomic>
#include <thread>

namespace radio {
namespace {

struct Loader {
    std::vector<std::string> names;
    bool loaded = false;
    bool loading = false;
    std::function<void()> listener;
    std::thread thread;
    std::atomic<bool> stopping{false};
    net::CancelToken cancel;
};

Loader& loader() {
    static Loader l;
    return l;
}

void joinThread() {
    if (loader().thread.joinable()) loader().thread.join();
}

}  // namespace

bool countriesLoaded() { return loader().loaded; }
bool countriesLoading() { return loader().loading; }
const std::vector<std::string>& countryNames() { return loader().names; }

void startCountryLoader(CountryFetch fetch) {
    Loader& l = loader();
    if (l.loaded || l.loading || l.stopping) return;
    joinThread();
    l.loading = true;
    try {
        l.thread = std::thread([fetch = std::move(fetch), cancel = l.cancel] {
            Loader& l = loader();
            std::vector<std::string> names = fetch(cancel);
            if (!l.stopping) ui::postPayloadToMainWindow(ui::kMsgCountryListReady, 0, std::move(names));
        });
    } catch (const std::system_error&) {
        l.loading = false;
    }
}

void countryListArrived(std::vector<std::string> names) {
    Loader& l = loader();
    if (l.stopping || !l.loading) return;
    l.names = std::move(names);
    joinThread();
    l.loaded = true;
    l.loading = false;
    if (l.listener) l.listener();
}

void setCountryListener(std::function<void()> listener) { loader().listener = std::move(listener); }

void stopCountryLoader() {
    Loader& l = loader();
    l.stopping = true;
    l.cancel.cancel();
    l.listener = nullptr;
    joinThread();
}

}  // namespace radio
