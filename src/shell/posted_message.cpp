/*
 * Sends messages to the main window from any thread as Qt events. A mutex guards the receiver, the
 * start-up hold flag and the held list. Merging kinds also keep an atomic pending flag, which a
 * PostedMessage holds set until its handler takes it or the event is destroyed.
 */
#include "shell/posted_message.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>
#include <vector>

namespace shell {
namespace {

// Guards receiver, holding and held. The pending flags are atomics because events clear them on
// the UI thread without this lock.
std::mutex receiverLock;
QObject* receiver = nullptr;
bool holding = false;
std::vector<ui::WindowMessage> held;

// One flag per merging kind: set while an event of that kind waits.
std::atomic<bool> speechPending{false};
std::atomic<bool> streamMetaPending{false};

// Only speech-pending and stream-meta messages merge; any other id gets nullptr and is posted
// every time.
std::atomic<bool>* pendingFlag(int id) {
    switch (id) {
    case ui::kMsgSpeechPending: return &speechPending;
    case ui::kMsgStreamMeta: return &streamMetaPending;
    default: return nullptr;
    }
}

}  // namespace

QEvent::Type PostedMessage::eventType() {
    // Registered once; the static is initialized safely even when the first call comes from a
    // worker thread.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessage::PostedMessage(ui::WindowMessage message, std::atomic<bool>* pending)
    : QEvent(eventType()), message_(std::move(message)), pending_(pending) {}

// An event deleted without delivery, for example when its receiver is destroyed, still clears its
// flag, so that kind can be posted again.
PostedMessage::~PostedMessage() { releasePending(); }

const ui::WindowMessage& PostedMessage::take() {
    releasePending();
    return message_;
}

// Clearing pending_ means the flag is stored only once. A destructor running after take() then
// cannot clear a flag that a newer event of the same kind has set.
void PostedMessage::releasePending() {
    if (pending_) pending_->store(false);
    pending_ = nullptr;
}

bool mergesRepeats(int id) { return pendingFlag(id) != nullptr; }

void setMessageReceiver(QObject* r) {
    std::vector<ui::WindowMessage> dropped;
    {
        std::lock_guard<std::mutex> g(receiverLock);
        receiver = r;
        holding = false;
        for (ui::WindowMessage& m : held) {
            std::atomic<bool>* pending = pendingFlag(m.id);
            // With a receiver, held messages are posted in their order and keep their flags set.
            // Without one, each flag is cleared so later posts of that kind are not swallowed.
            if (r) {
                QCoreApplication::postEvent(r, new PostedMessage(std::move(m), pending));
            } else {
                if (pending) pending->store(false);
                dropped.push_back(std::move(m));
            }
        }
        held.clear();
    }
    // Payloads are freed outside the lock: a payload's destructor may post.
}

void holdMessagesForReceiver() {
    std::lock_guard<std::mutex> g(receiverLock);
    if (!receiver) holding = true;
}

void postMessage(ui::WindowMessage message) {
    std::lock_guard<std::mutex> g(receiverLock);
    // Dropped when there is no receiver and no start-up hold.
    if (!receiver && !holding) return;
    std::atomic<bool>* pending = pendingFlag(message.id);
    // exchange returns true when one of this kind already waits, queued or held; two
    // speech-pending posts before the handler runs produce one event.
    if (pending && pending->exchange(true)) return;
    if (!receiver) {
        held.push_back(std::move(message));
        return;
    }
    QCoreApplication::postEvent(receiver, new PostedMessage(std::move(message), pending));
}

}  // namespace shell
