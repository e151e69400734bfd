// What the Internet Radio dialogs need from the rest of the program, given by the shell.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace radio {

struct RadioHooks {
    // Replaces the queue with this station and plays it; `name` is what the user calls it.
    std::function<void(const std::string& url, const std::string& name)> play;
    // The queue's current entry, when there is one.
    std::function<std::optional<std::string>()> currentItem;
    // Runs `work` on a worker while the window stays readable; false when cancelled (Escape,
    // or the program closing), after calling `cancel`.
    std::function<bool(std::function<void()> work, std::function<void()> cancel)> waitForWork;
    // Ends a wait in progress as if Escape had been pressed.
    std::function<void()> cancelWait;
};

}  // namespace radio
