/*
 * Checks the single-instance handoff frame both ways: handoffFrame builds a five-byte header (the
 * kind byte first, then a four-byte path length) followed by the path, and readHandoffFrame
 * reports a whole frame, an incomplete one still waiting for bytes, or a refusal with a fault
 * text. Each table row feeds bytes to the reader and compares the status, then either the path and
 * consumed count or the fault text.
 */
#include "shell/single_instance_frame.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;
using shell::HandoffFrameRead;

namespace {

TEST(HandoffFrame, ReadsWhatIsWrittenAndRefusesEverythingElse) {
    // One open frame is reused for several rows: with bytes of a following frame appended, cut to
    // its five header bytes, and cut one byte short of its path.
    const std::string open = shell::handoffFrame(shell::kOpenFirst, "/music/caf\xC3\xA9.mp3");
    const struct {
        const char* name;
        std::string bytes;
        HandoffFrameRead::Status status;
        // Holds the expected path for kFrame rows and the expected fault text for kRefused rows;
        // kIncomplete rows check neither.
        std::string pathOrFault;
    } cases[] = {
        {"open", open + "next", HandoffFrameRead::kFrame, "/music/caf\xC3\xA9.mp3"},
        {"activate", shell::handoffFrame(shell::kActivate, ""), HandoffFrameRead::kFrame, ""},
        {"header only", open.substr(0, 5), HandoffFrameRead::kIncomplete, ""},
        {"half a path", open.substr(0, open.size() - 1), HandoffFrameRead::kIncomplete, ""},
        {"too short for a header", "\x01\0\0"s, HandoffFrameRead::kIncomplete, ""},
        {"path with NUL", shell::handoffFrame(shell::kOpenMore, "/etc/passwd\0.mp3"s), HandoffFrameRead::kRefused,
         "a path with a NUL byte (kind 2)"},
        {"open without path", shell::handoffFrame(shell::kOpenFirst, ""), HandoffFrameRead::kRefused,
         "an open request without a path (kind 1)"},
        {"activate with path", shell::handoffFrame(shell::kActivate, "/x"), HandoffFrameRead::kRefused,
         "an activation request with a path (kind 3)"},
        {"kind 0", shell::handoffFrame(0, "/x"), HandoffFrameRead::kRefused, "an unknown kind (kind 0)"},
        {"kind 255", shell::handoffFrame(255, "/x"), HandoffFrameRead::kRefused, "an unknown kind (kind 255)"},
        {"length over the cap, refused before it arrives", "\x01\xff\xff\xff\xff"s, HandoffFrameRead::kRefused,
         "a path of 4294967295 bytes"},
    };
    // The last row shows the length is judged from the header alone: the reader refuses it without
    // waiting for 4294967295 path bytes to arrive.
    for (const auto& c : cases) {
        const HandoffFrameRead r = shell::readHandoffFrame(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == HandoffFrameRead::kFrame) {
            EXPECT_EQ(r.path, c.pathOrFault) << c.name;
            // consumed covers only this frame, so trailing bytes are left for the next read: in
            // the "open" row the path is 16 bytes (the é takes two), giving 21 and leaving "next"
            // unread.
            EXPECT_EQ(r.consumed, 5 + r.path.size()) << c.name;
        }
        if (c.status == HandoffFrameRead::kRefused) {
            EXPECT_EQ(r.fault, c.pathOrFault) << c.name;
        }
    }
}

}  // namespace
