/*
 * Keeps one list of country names for the whole run, fetched once on a worker thread.
 * startCountryLoader marks the loader busy and starts the thread, and the thread posts the names
 * to the main window. countryListArrived then stores them, marks them loaded and calls the
 * listener. All the flags live in one function-local static Loader.
 */
#include "radio/country_list.h"

#include "platform/owned_threads.h"
#include "platform/ui_bridge.h"

namespace radio {
namespace {

struct Loader {
    std::vector<std::string> names;
    bool loaded = false;
    bool loading = false;
    std::function<void()> listener;
};

Loader& loader() {
    static Loader l;
    return l;
}

}  // namespace

bool countriesLoaded() { return loader().loaded; }
bool countriesLoading() { return loader().loading; }
const std::vector<std::string>& countryNames() { return loader().names; }

void startCountryLoader(CountryFetch fetch) {
    Loader& l = loader();
    if (l.loaded || l.loading) return;
    // Exit cancels the download through the token, then joins the thread with the other workers;
    // a list found after that is dropped.
    const net::CancelToken cancel;
    // loading takes what threads::start returns, so a start that is refused leaves it false and a
    // later call may try again.
    l.loading = threads::start(
        threads::Kind::kWorker,
        [fetch = std::move(fetch), cancel] {
            std::vector<std::string> names = fetch(cancel);
            if (!cancel.cancelled()) ui::postPayloadToMainWindow(ui::kMsgCountryListReady, 0, std::move(names));
        },
        [cancel] { cancel.cancel(); });
}

void countryListArrived(std::vector<std::string> names) {
    Loader& l = loader();
    // A list that arrives while no download is marked running is dropped.
    if (!l.loading) return;
    l.names = std::move(names);
    l.loaded = true;
    l.loading = false;
    if (l.listener) l.listener();
}

void setCountryListener(std::function<void()> listener) { loader().listener = std::move(listener); }

}  // namespace radio
