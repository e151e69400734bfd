/*
 * Reports a call to an uninstalled hook: logs the hook's name under WIRING, then throws
 * std::logic_error with the same text.
 */
#include "platform/wiring_hook.h"

#include "platform/logger.h"

#include <stdexcept>
#include <string>

namespace wiring {

void missingHook(const char* name) {
    const std::string text = std::string("hook not installed: ") + name;
    logger::log("WIRING", text);
    throw std::logic_error(text);
}

}  // namespace wiring
