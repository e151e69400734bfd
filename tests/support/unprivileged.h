// Permission tests: root reads and writes files whatever their mode, so a test that needs a
// read-only or unreadable file to bind runs that part as the user "nobody" when it is root.
#pragma once

#include <functional>

namespace testsupport {

// Runs `body` in a forked child as "nobody" when this process is root (else directly) and
// returns its result; 100 when privileges could not be dropped, 101 when the child died.
// The child shares nothing with the parent after the fork: report through the result.
int asUnprivileged(const std::function<int()>& body);

}  // namespace testsupport
