/*
 * Keeps the hooks the shell installs behind one mutex. Each call copies the hook it needs while
 * holding the lock, then calls the copy after releasing it.
 */
#include "platform/ui_bridge.h"

#include "platform/logger.h"

#include <mutex>

namespace ui {
namespace {

std::mutex hooksLock;
Hooks installed;

}  // namespace

void installHooks(Hooks hooks) {
    std::lock_guard<std::mutex> g(hooksLock);
    installed = std::move(hooks);
}

void postToMainWindow(WindowMessage message) {
    std::function<void(WindowMessage)> post;
    {
        std::lock_guard<std::mutex> g(hooksLock);
        // Calling outside the lock lets a hook post or reinstall hooks without deadlocking on this
        // non-recursive mutex.
        post = installed.post;
    }
    // Without a receiver the message, and what it carries, ends here.
    if (post) post(std::move(message));
}

void postToMainWindow(int message, std::intptr_t wParam, std::intptr_t lParam) {
    postToMainWindow(WindowMessage{message, wParam, lParam, nullptr});
}

void messageBox(const std::string& text, Icon icon, const std::string& caption) {
    std::function<void(const std::string&, Icon, const std::string&)> show;
    {
        std::lock_guard<std::mutex> g(hooksLock);
        show = installed.messageBox;
    }
    // With no box hook, the text goes to the log as "caption: text".
    if (show) show(text, icon, caption);
    else logger::log("BOX", caption + ": " + text);
}

}  // namespace ui
