// Credentials (API keys, passwords) kept in the desktop's Secret Service (GNOME Keyring,
// KWallet, KeePassXC, ...) through libsecret, under the schema "org.vireon.Vireon" with the
// attribute "setting" naming the credential (for example "YouTube/ApiKey").
//
// Every call returns within about a second whatever the desktop does: without a session bus
// nothing is attempted; otherwise the call runs on a helper thread and is cancelled at its
// deadline (a locked keyring waiting for a password prompt, a bus that does not answer).
// Once the service has proved unavailable it is not asked again during the run.
//
// Values are never logged.
#pragma once

#include <string>

namespace storage::secrets {

enum class Status { Found, NotFound, Unavailable };

struct Lookup {
    Status status = Status::Unavailable;
    std::string value;  // when Found
};

Lookup lookup(const std::string& name);
// Stores or replaces the value; false when the service is unavailable or refused.
bool store(const std::string& name, const std::string& value);
// Removes the value; true when the service answered (also when nothing was stored).
bool erase(const std::string& name);

// For tests: forget that the service proved unavailable.
void resetForTests();

}  // namespace storage::secrets
