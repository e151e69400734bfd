// The few ways code below the shell reaches the user interface. The shell installs the real
// functions at start; until then (and in tests that install nothing) posts are dropped and
// message boxes are written to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// Custom messages of the main window; the numbers are fixed.
enum Message : int {
    kMsgCommand = 0x0111,        // a command id (wParam = id, lParam = extra)
    kMsgSpeechPending = 1025,    // the speech queue has something to say
    kMsgStreamMeta = 1027,       // an internet stream's title changed
    kMsgCurrentItemChanged = 1028,
    kMsgYoutubeReady = 1029,
    kMsgTrayCallback = 1034,
    kMsgPodcastDownloadDone = 1125,
    kMsgUpdateCheckResult = 1224,
    kMsgUpdateDownloaded = 1225,
    kMsgDownloadDoneReload = 1300,  // a non-live URL finished downloading: reload chapters
    kMsgStreamEnded = 1301,         // the output stream played to its end
    kMsgCountryListReady = 32779,   // RadioBrowser's country list arrived (no payload)
};

enum class Icon { kInformation, kWarning, kError, kQuestion };

// Posts `message` to the main window from any thread. A pointer payload in lParam is owned by
// the receiver once posted (the receiver's handler frees it).
void postToMainWindow(int message, std::intptr_t wParam, std::intptr_t lParam);

// Shows a modal message box owned by the main window (UI thread only). `text` is already
// translated; the caption defaults to the product name.
void messageBox(const std::string& text, Icon icon, const std::string& caption = "Vireon");

struct Hooks {
    std::function<void(int, std::intptr_t, std::intptr_t)> post;
    std::function<void(const std::string&, Icon, const std::string&)> messageBox;
};
void installHooks(Hooks hooks);

}  // namespace ui
