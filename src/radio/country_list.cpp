#include "radio/country_list.h"

#include "platform/ui_bridge.h"

#include <atomic>
#include <mutex>
#include <optional>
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
    std::mutex slotLock;  // guards `slot`, written by the thread
    std::optional<std::vector<std::string>> slot;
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
            {
                std::lock_guard<std::mutex> g(l.slotLock);
                l.slot = std::move(names);
            }
            if (!l.stopping) ui::postToMainWindow(ui::kMsgCountryListReady, 0, 0);
        });
    } catch (const std::system_error&) {
        l.loading = false;
    }
}

void countryListArrived() {
    Loader& l = loader();
    if (l.stopping || !l.loading) return;
    {
        std::lock_guard<std::mutex> g(l.slotLock);
        if (!l.slot) return;
        l.names = std::move(*l.slot);
        l.slot.reset();
    }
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
