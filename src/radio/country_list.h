// RadioBrowser's country names, downloaded once per run on a worker thread (an owned thread:
// exit cancels and joins it) the first time the Internet Radio dialog opens, and kept for the
// rest of the run.
//
// The thread posts the list to the main window as the payload of kMsgCountryListReady; the
// main thread hands it to countryListArrived(), which stores it, sets the flags (also when
// nothing arrived, so that a failed download is not retried) and tells the open dialog.
#pragma once

#include "net/cancel_token.h"

#include <functional>
#include <string>
#include <vector>

namespace radio {

bool countriesLoaded();
bool countriesLoading();
// The stored list; empty until countriesLoaded().
const std::vector<std::string>& countryNames();

// UI thread: starts the download unless the list is loaded or a download runs (or the program
// is closing). `fetch` runs on the new thread and returns the names; the token it is given is
// cancelled at exit.
using CountryFetch = std::function<std::vector<std::string>(const net::CancelToken& cancel)>;
void startCountryLoader(CountryFetch fetch);
// UI thread, on kMsgCountryListReady with the list it carries.
void countryListArrived(std::vector<std::string> names);
// The function the open dialog gives to hear of the arrival; nullptr when it closes.
void setCountryListener(std::function<void()> listener);

}  // namespace radio
