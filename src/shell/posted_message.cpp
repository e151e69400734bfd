#include "shell/posted_message.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>

namespace shell {
namespace {

std::mutex receiverLock;
QObject* receiver = nullptr;

// One flag per merging kind: set while an event of that kind waits.
std::atomic<bool> speechPending{false};
std::atomic<bool> streamMetaPending{false};

std::atomic<bool>* pendingFlag(int id) {
    switch (id) {
    case ui::kMsgSpeechPending: return &speechPending;
    case ui::kMsgStreamMeta: return &streamMetaPending;
    default: return nullptr;
    }
}

}  // namespace

QEvent::Type PostedMessage::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessage::PostedMessage(ui::WindowMessage message, std::atomic<bool>* pending)
    : QEvent(eventType()), message_(std::move(message)), pending_(pending) {}

PostedMessage::~PostedMessage() { releasePending(); }

const ui::WindowMessage& PostedMessage::take() {
    releasePending();
    return message_;
}

void PostedMessage::releasePending() {
    if (pending_) pending_->store(false);
    pending_ = nullptr;
}

bool mergesRepeats(int id) { return pendingFlag(id) != nullptr; }

void setMessageReceiver(QObject* r) {
    std::lock_guard<std::mutex> g(receiverLock);
    receiver = r;
}

void postMessage(ui::WindowMessage message) {
    std::lock_guard<std::mutex> g(receiverLock);
    if (!receiver) return;
    std::atomic<bool>* pending = pendingFlag(message.id);
    if (pending && pending->exchange(true)) return;
    QCoreApplication::postEvent(receiver, new PostedMessage(std::move(message), pending));
}

}  // namespace shell
