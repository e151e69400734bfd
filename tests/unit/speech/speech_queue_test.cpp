/*
 * Tests SpeechQueue, which takes announcements from any thread, posts one speech-pending message
 * to the main window for each, and on drain joins all pending texts into one utterance for its
 * backend. RecordingBackend records backend calls as strings and PostCounter hooks the UI bridge
 * to count posts. The tests cover joining and interruption, the start and shutdown order,
 * per-thread ordering, cleaning of text from outside, and the process-wide functions chosen by the
 * speech environment variable.
 */
#include "platform/speech_queue.h"

#include "platform/ui_bridge.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using speech::SpeechQueue;

// Writes down every backend call as "stop" or "say <i|-> <text>".
class RecordingBackend : public speech::SpeechBackend {
public:
    // The vector is not owned; it must outlive every call the queue makes on this backend.
    explicit RecordingBackend(std::vector<std::string>* calls) : calls_(calls) {}
    void speak(const std::string& text, bool interrupt) override {
        calls_->push_back(std::string("say ") + (interrupt ? "i " : "- ") + text);
    }
    void stop() override { calls_->push_back("stop"); }

private:
    std::vector<std::string>* calls_;
};

// Counts the speech-pending messages the queue posts to the main window.
class PostCounter {
public:
    PostCounter() {
        // Replaces the UI bridge hooks so posted messages are counted instead of delivered; the
        // destructor installs empty hooks again.
        ui::installHooks({[this](ui::WindowMessage m) {
                              if (m.id == ui::kMsgSpeechPending) ++posts;
                          },
                          {}});
    }
    ~PostCounter() { ui::installHooks({}); }
    std::atomic<int> posts{0};
};

struct JoinCase {
    const char* name;
    std::vector<speech::SpeechEntry> entries;
    std::vector<std::string> calls;
};

class SpeechQueueJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(SpeechQueueJoin, PendingEntriesBecomeOneUtterance) {
    const JoinCase& c = GetParam();
    std::vector<std::string> calls;
    PostCounter counter;
    SpeechQueue queue;
    queue.start(std::make_unique<RecordingBackend>(&calls));
    for (const auto& e : c.entries) queue.speak(e.text, e.interrupt);
    // One post per speak, counted before any drain.
    EXPECT_EQ(counter.posts, static_cast<int>(c.entries.size()));

    queue.drain();
    // Texts are joined with ", ". The first entry's flag alone decides whether stop comes first,
    // even when that entry is empty; an empty first entry adds no separator, an empty middle one
    // keeps both, and entries that are all empty give no call, not even stop.
    EXPECT_EQ(calls, c.calls);

    // Every pending message after the first finds the queue empty and does nothing.
    calls.clear();
    queue.drain();
    // A drain with nothing pending makes no backend call.
    EXPECT_TRUE(calls.empty());
}

// Case names become test names, so they must be valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechQueueJoin,
    testing::Values(
        JoinCase{"Nothing", {}, {}},
        JoinCase{"OnePlain", {{"Paused", false}}, {"say - Paused"}},
        JoinCase{"OneInterrupting", {{"Volume 98%", true}}, {"stop", "say i Volume 98%"}},
        JoinCase{"PlainThenInterruptingDoesNotCutOff",
                 {{"first", false}, {"second", true}},
                 {"say - first, second"}},
        JoinCase{"InterruptingThenPlainCutsOff",
                 {{"first", true}, {"second", false}},
                 {"stop", "say i first, second"}},
        JoinCase{"EmptyMiddleKeepsBothSeparators",
                 {{"one", false}, {"", false}, {"three", false}},
                 {"say - one, , three"}},
        JoinCase{"EmptyFirstHasNoLeadingSeparator",
                 {{"", true}, {"second", false}},
                 {"stop", "say i second"}},
        JoinCase{"AllEmptySaysNothing", {{"", true}, {"", false}}, {}},
        JoinCase{"ManyInOrder",
                 {{"a", false}, {"b", false}, {"c", true}, {"d", false}},
                 {"say - a, b, c, d"}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(SpeechQueue, DropsBeforeStartAndAfterShutdown) {
    std::vector<std::string> calls;
    PostCounter counter;
    SpeechQueue queue;

    // Before start, speak neither keeps the text nor posts.
    queue.speak("too early", false);
    EXPECT_EQ(counter.posts, 0);
    EXPECT_FALSE(queue.accepting());

    queue.start(std::make_unique<RecordingBackend>(&calls));
    queue.drain();
    EXPECT_TRUE(calls.empty()) << "an announcement made before start was kept";

    queue.speak("pending at shutdown", false);
    queue.shutdown();
    // shutdown drops what is pending and stops the backend instead of saying it.
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    EXPECT_FALSE(queue.accepting());

    const int postsBefore = counter.posts;
    queue.speak("too late", true);
    queue.drain();
    // After shutdown, speak posts nothing and drain calls nothing.
    EXPECT_EQ(counter.posts, postsBefore);
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});

    // A later start takes announcements again, without anything left over.
    std::vector<std::string> again;
    // A new start takes a new backend; nothing from before the shutdown reappears.
    queue.start(std::make_unique<RecordingBackend>(&again));
    queue.speak("back", false);
    queue.drain();
    EXPECT_EQ(again, std::vector<std::string>{"say - back"});
}

TEST(SpeechQueue, AnnouncementsFromManyThreadsKeepEachThreadsOrder) {
    std::vector<std::string> calls;
    PostCounter counter;
    SpeechQueue queue;
    queue.start(std::make_unique<RecordingBackend>(&calls));

    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < kEach; ++i)
                queue.speak("t" + std::to_string(t) + "." + std::to_string(i), false);
        });
    }
    // The UI thread drains while the others announce.
    std::vector<std::string> pieces;
    // Each call is "say - " followed by pieces joined by ", ", so substr(6) leaves the pieces and
    // the space after each comma is cut; the texts themselves have no commas.
    auto collect = [&] {
        queue.drain();
        for (const std::string& call : calls) {
            std::istringstream in(call.substr(6));
            for (std::string piece; std::getline(in, piece, ',');)
                pieces.push_back(piece.substr(piece[0] == ' ' ? 1 : 0));
        }
        calls.clear();
    };
    // Draining fifty times while the threads announce lets one call mix pieces of several threads;
    // the last collect after the joins takes whatever is left.
    for (int i = 0; i < 50; ++i) collect();
    for (auto& th : threads) th.join();
    collect();

    EXPECT_EQ(counter.posts, kThreads * kEach);
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const std::string& p : pieces) {
        // With four threads the thread number is one digit, so p[1] names it.
        const int t = p[1] - '0';
        EXPECT_EQ(p, "t" + std::to_string(t) + "." + std::to_string(next[t])) << "out of order";
        ++next[t];
    }
}

TEST(SpeechQueue, InvalidUtf8BecomesReplacementCharacters) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                        // not a lead byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},              // cut short at the end
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
    };
    // A fresh queue per case keeps each case to exactly one backend call.
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        SpeechQueue queue;
        queue.start(std::make_unique<RecordingBackend>(&calls));
        queue.speak(c.in, false);
        queue.drain();
        ASSERT_EQ(calls.size(), 1u);
        // Each byte of a malformed sequence becomes its own U+FFFD: two for the overlong form,
        // three for the surrogate and four for the code point above U+10FFFF.
        EXPECT_EQ(calls[0], "say - " + c.out);
    }
}

// Titles come from tags and stream metadata: what the reader is given has no control
// characters, ends at a NUL (the rest of the utterance is still said) and is of bounded length.
TEST(SpeechQueue, TextsFromOutsideAreSaidAsPlainTextOfBoundedLength) {
    using namespace std::string_literals;
    // kMaxAnnouncementChars - 1 x's plus the two-byte é make exactly kMaxAnnouncementChars
    // characters, so keeping kMaxAnnouncementChars + 1 bytes shows the limit counts characters and
    // never splits the é.
    const std::string longTitle = std::string(speech::kMaxAnnouncementChars - 1, 'x') + "\xC3\xA9" + "tail";
    const struct {
        std::string in;
        std::string said;
    } cases[] = {
        {"Artist\r\nSong\tOne", "Artist Song One"},
        {"\x1B[31mRed\x07 Song\x7F\xC2\x9B", "[31mRed Song"},
        {"Song Title\0garbage\r\n"s, "Song Title"},
        {"\0"s, ""},
        {longTitle, longTitle.substr(0, speech::kMaxAnnouncementChars + 1)},  // ends with the é
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        SpeechQueue queue;
        queue.start(std::make_unique<RecordingBackend>(&calls));
        queue.speak("Now", false);
        queue.speak(c.in, false);
        queue.speak("next", false);
        queue.drain();
        ASSERT_EQ(calls.size(), 1u);
        // CR LF and tab each become a single space here, ESC, BEL, DEL and the C1 character are
        // dropped, and the surrounding "Now" and "next" show that a NUL ends only its own entry.
        EXPECT_EQ(calls[0], "say - Now, " + c.said + ", next");
    }
}

TEST(SpeechQueue, ProcessQueueFollowsTheSpeechVariable) {
    testsupport::TempDir dir;
    const std::string log = dir.file("speech.log");
    ::setenv("VIREON_SPEECH", ("log:" + log).c_str(), 1);
    PostCounter counter;

    // Said before startSpeech, so it is dropped and not posted.
    speech::speak("before start", false);
    speech::startSpeech();
    speech::speak("Repeat track", false);
    speech::speak("Volume 98%", true);
    // Only the two announcements made after start are posted.
    EXPECT_EQ(counter.posts, 2);
    speech::drainSpeech();
    speech::shutdownSpeech();
    speech::speak("after shutdown", false);
    speech::drainSpeech();

    const std::string text = testsupport::readFile(log);
    const auto tab = text.find('\t');
    ASSERT_NE(tab, std::string::npos) << text;
    // Both texts were said as one non-interrupting line, and nothing said after shutdown reached
    // the file.
    EXPECT_EQ(text.substr(tab), "\t-\tRepeat track, Volume 98%\n");

    // "none" drops everything without complaint.
    ::setenv("VIREON_SPEECH", "none", 1);
    // With "none", start, speak, drain and shutdown all run without writing anywhere.
    speech::startSpeech();
    speech::speak("unheard", true);
    speech::drainSpeech();
    speech::shutdownSpeech();
    // The log is unchanged, so the earlier backend no longer writes after shutdown.
    EXPECT_EQ(testsupport::readFile(log), text);
}

}  // namespace
