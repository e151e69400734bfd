// The few ways code below the shell reaches the user interface. The shell installs the real
// functions at start; until then (and in tests that install nothing) posts are dropped and
// message boxes are written to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ui {

// Custom messages of the main window; the numbers are fixed.
enum Message : int {
    kMsgCommand = 0x0111,        // a command id (wParam = id, lParam = extra)
    kMsgSpeechPending = 1025,    // the speech queue has something to say
    kMsgStreamMeta = 1027,       // an internet stream's title changed
    kMsgCurrentItemChanged = 1028,
    kMsgYoutubeReady = 1029,       // a streaming video's audio is in the cache (payload: its id)
    kMsgYouTubePageLoaded = 1030,  // a background page of YouTube results (to the YouTube dialog)
    kMsgTrayCallback = 1034,
    kMsgPodcastDownloadDone = 1125,
    kMsgUpdateCheckResult = 1224,
    kMsgUpdateDownloaded = 1225,
    kMsgDownloadDoneReload = 1300,  // a non-live URL finished downloading: reload chapters
    kMsgStreamEnded = 1301,         // the output stream played to its end
    kMsgToolUpdated = 1302,         // a new yt-dlp was installed (payload: its release tag)
    kMsgRecordingFailed = 1303,     // a recording's file could not be written (wParam: which one)
    kMsgCountryListReady = 32779,   // RadioBrowser's country list arrived (payload: the names)
};

enum class Icon { kInformation, kWarning, kError, kQuestion };

// An object a message carries to the UI thread (a record, a string). The message owns it: it
// is destroyed with the message, whether a handler took it or the message was dropped (no
// window yet, the window closing, the program ending).
class MessagePayload {
public:
    virtual ~MessagePayload() = default;
};

template <typename T>
class PayloadOf final : public MessagePayload {
public:
    explicit PayloadOf(T v) : value(std::move(v)) {}
    T value;
};

struct WindowMessage {
    int id = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::unique_ptr<MessagePayload> payload;

    // The carried value when it is a T; nullptr when there is none or it is of another type.
    template <typename T>
    T* payloadAs() const {
        auto* p = dynamic_cast<PayloadOf<T>*>(payload.get());
        return p ? &p->value : nullptr;
    }
};

// Posts `message` to the main window from any thread. Its two numbers are plain values: no
// pointer travels in them.
void postToMainWindow(int message, std::intptr_t wParam, std::intptr_t lParam);
// Posts a message that carries `value` (moved into the message, which owns it from here on).
template <typename T>
void postPayloadToMainWindow(int message, std::intptr_t wParam, T value);
void postToMainWindow(WindowMessage message);

// Shows a modal message box owned by the main window (UI thread only). `text` is already
// translated; the caption defaults to the product name.
void messageBox(const std::string& text, Icon icon, const std::string& caption = "Vireon");

struct Hooks {
    // Takes the message; dropping it frees its payload.
    std::function<void(WindowMessage)> post;
    std::function<void(const std::string&, Icon, const std::string&)> messageBox;
};
void installHooks(Hooks hooks);

template <typename T>
void postPayloadToMainWindow(int message, std::intptr_t wParam, T value) {
    postToMainWindow(WindowMessage{message, wParam, 0, std::make_unique<PayloadOf<T>>(std::move(value))});
}

}  // namespace ui
