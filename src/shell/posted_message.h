// A message posted to the main window from any thread, carried by a Qt event, and the one
// place messages are posted from.
//
// The event owns the message and its payload: Qt deletes an event that was delivered, and
// also one still queued when its receiver is destroyed or the application ends, so a payload
// is freed on every path. Notifications that only say "look again" (speech pending, stream
// title changed) merge: while one of a kind waits to be handled, posting it again adds
// nothing. Its handler then does the work for all of them; one posted after the handler has
// started is posted anew, so none is lost.
#pragma once

#include "platform/ui_bridge.h"

#include <QEvent>

#include <atomic>

class QObject;

namespace shell {

class PostedMessage : public QEvent {
public:
    static QEvent::Type eventType();
    // `pending`: the flag of a merging kind that this event holds set while it waits.
    PostedMessage(ui::WindowMessage message, std::atomic<bool>* pending);
    ~PostedMessage() override;
    PostedMessage(const PostedMessage&) = delete;
    PostedMessage& operator=(const PostedMessage&) = delete;

    // Called as the handler starts: the same kind posted from here on is a new event.
    const ui::WindowMessage& take();

private:
    void releasePending();

    ui::WindowMessage message_;
    std::atomic<bool>* pending_;
};

// Whether repeated messages of kind `id` merge while one waits.
bool mergesRepeats(int id);

// The object posted messages go to (the main window); nullptr drops them. Posting and
// replacing the receiver exclude each other, so nothing is posted to an object being destroyed.
void setMessageReceiver(QObject* receiver);

// Posts `message` to the receiver from any thread (installed as ui::postToMainWindow).
void postMessage(ui::WindowMessage message);

// Start-up, before the window exists (the first item starts playing first): messages posted
// until a receiver is set wait for it, in their order, instead of being dropped; merging kinds
// merge meanwhile as they do in the queue. Setting the receiver posts them to it; clearing it
// first (the window was never made) drops them with their payloads. Holding ends either way.
void holdMessagesForReceiver();

}  // namespace shell
