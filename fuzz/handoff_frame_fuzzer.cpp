// libFuzzer target: the single-instance hand-off frame reader over arbitrary bytes, read as the
// running instance reads a connection: frame after frame until one is refused or incomplete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/single_instance_frame.h"
#include "fuzz_input.h"

using fuzzinput::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const shell::HandoffFrameRead r = shell::readHandoffFrame(rest);
        if (r.status == shell::HandoffFrameRead::kIncomplete) return 0;
        if (r.status == shell::HandoffFrameRead::kRefused) {
            check(!r.fault.empty());
            return 0;
        }
        // Only the three kinds, open requests with a path without NUL, activation without one.
        check(r.kind == shell::kOpenFirst || r.kind == shell::kOpenMore || r.kind == shell::kActivate);
        check((r.kind == shell::kActivate) == r.path.empty());
        check(r.path.find('\0') == std::string::npos && r.path.size() <= shell::kMaxPathBytes);
        // The frame is what the sender writes for it, and any shorter part of it waits for more.
        check(r.consumed <= rest.size() && rest.substr(0, r.consumed) == shell::handoffFrame(r.kind, r.path));
        check(shell::readHandoffFrame(rest.substr(0, r.consumed - 1)).status == shell::HandoffFrameRead::kIncomplete);
        rest.remove_prefix(r.consumed);
    }
}
