// A message posted to the main window from any thread: the message number and its two
// parameters, carried by a Qt event.
#pragma once

#include <QEvent>

#include <cstdint>

namespace shell {

class PostedMessage : public QEvent {
public:
    static QEvent::Type eventType();
    PostedMessage(int message, std::intptr_t wParam, std::intptr_t lParam)
        : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}

    const int message;
    const std::intptr_t wParam;
    const std::intptr_t lParam;
};

}  // namespace shell
