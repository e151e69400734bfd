#include "shell/posted_message.h"

namespace shell {

QEvent::Type PostedMessage::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace shell
