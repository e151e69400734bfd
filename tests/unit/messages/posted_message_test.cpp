// Messages posted to the main window: what they carry is freed whether they are handled or
// dropped, and notifications of the same kind merge while one waits. Built a second time with
// AddressSanitizer, which also reports any payload leaked, freed twice or used after its free.
#include "platform/ui_bridge.h"
#include "shell/posted_message.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts the payload objects alive, moved-from ones included, so a leak or a double free
// shows as a count other than zero.
struct Tracked {
    static std::atomic<int> live;
    explicit Tracked(std::string t) : text(std::move(t)) { ++live; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
    Tracked(const Tracked&) = delete;
    ~Tracked() { --live; }
    std::string text;
};
std::atomic<int> Tracked::live{0};

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "posted_message_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Stands in for the main window: hands each message to `handle`, or drops them all unread
// while `refusing` (as the window does once it is closing).
class Receiver : public QObject {
public:
    std::function<void(const ui::WindowMessage&)> handle;
    bool refusing = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != shell::PostedMessage::eventType()) return QObject::event(e);
        if (!refusing && handle) handle(static_cast<shell::PostedMessage*>(e)->take());
        return true;
    }
};

void deliver() { QCoreApplication::sendPostedEvents(); }

class PostedMessages : public testing::Test {
public:
    void SetUp() override {
        app();
        ui::installHooks({shell::postMessage, {}});
        receiver = std::make_unique<Receiver>();
        shell::setMessageReceiver(receiver.get());
    }
    void TearDown() override {
        shell::setMessageReceiver(nullptr);
        receiver.reset();
        ui::installHooks({});
        EXPECT_EQ(Tracked::live, 0) << "a payload outlived its message";
    }

    static void postTracked(const std::string& text) {
        ui::postPayloadToMainWindow(ui::kMsgYoutubeReady, 7, Tracked(text));
    }

    std::unique_ptr<Receiver> receiver;
};

TEST_F(PostedMessages, AHandledPayloadReachesItsHandlerAndIsFreedAfterwards) {
    std::vector<std::string> seen;
    receiver->handle = [&](const ui::WindowMessage& m) {
        EXPECT_EQ(m.id, ui::kMsgYoutubeReady);
        EXPECT_EQ(m.wParam, 7);
        EXPECT_EQ(m.payloadAs<std::string>(), nullptr) << "a payload of another type is not handed out";
        const Tracked* t = m.payloadAs<Tracked>();
        ASSERT_NE(t, nullptr);
        seen.push_back(t->text);
        EXPECT_GT(Tracked::live, 0) << "alive while the handler runs";
    };
    postTracked("dQw4w9WgXcQ");
    postTracked("second");
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"dQw4w9WgXcQ", "second"}));
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(PostedMessages, AHandlerMayTakeThePayloadsValue) {
    std::string taken;
    receiver->handle = [&](const ui::WindowMessage& m) { taken = std::move(m.payloadAs<Tracked>()->text); };
    postTracked("kept by the handler");
    deliver();
    EXPECT_EQ(taken, "kept by the handler");
}

// Every way a message ends unread: the payload goes with it.
TEST_F(PostedMessages, ADroppedPayloadIsFreed) {
    struct Case {
        const char* name;
        std::function<void(PostedMessages&)> drop;
    };
    const Case cases[] = {
        {"no window yet", [](PostedMessages&) { shell::setMessageReceiver(nullptr); }},
        {"nothing installed to post with", [](PostedMessages&) { ui::installHooks({}); }},
        {"window closing", [](PostedMessages& t) { t.receiver->refusing = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool handled = false;
        receiver->handle = [&](const ui::WindowMessage&) { handled = true; };
        c.drop(*this);
        postTracked(c.name);
        deliver();
        EXPECT_FALSE(handled);
        EXPECT_EQ(Tracked::live, 0);
        SetUp();
    }
}

TEST_F(PostedMessages, MessagesStillQueuedWhenTheWindowGoesAreFreedWithIt) {
    bool handled = false;
    receiver->handle = [&](const ui::WindowMessage&) { handled = true; };
    for (int i = 0; i < 5; ++i) postTracked("queued " + std::to_string(i));
    EXPECT_EQ(Tracked::live, 5);
    shell::setMessageReceiver(nullptr);
    receiver.reset();
    EXPECT_EQ(Tracked::live, 0);
    deliver();
    EXPECT_FALSE(handled);
}

// Worker threads keep posting while the window is replaced and then destroyed: every payload
// is freed exactly once, and none is posted to a window already gone.
TEST_F(PostedMessages, PostsFromWorkersRacingTheWindowsEndAreAllFreed) {
    std::atomic<int> handled{0};
    receiver->handle = [&](const ui::WindowMessage&) { ++handled; };
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; !stop; ++i) postTracked("worker " + std::to_string(w) + " #" + std::to_string(i));
        });
    for (int round = 0; round < 20; ++round) {
        // Each window handles some before it is replaced.
        const int before = handled;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (handled == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            deliver();
        }
        auto next = std::make_unique<Receiver>();
        next->handle = receiver->handle;
        shell::setMessageReceiver(next.get());
        receiver = std::move(next);
    }
    shell::setMessageReceiver(nullptr);
    receiver.reset();
    stop = true;
    for (std::thread& t : workers) t.join();
    deliver();
    EXPECT_GE(handled, 20);
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(PostedMessages, RepeatedNotificationsMergeWhileOneWaits) {
    for (const int kind : {int(ui::kMsgSpeechPending), int(ui::kMsgStreamMeta)}) {
        SCOPED_TRACE(kind);
        int handled = 0;
        receiver->handle = [&](const ui::WindowMessage& m) {
            EXPECT_EQ(m.id, kind);
            ++handled;
        };
        for (int i = 0; i < 10; ++i) ui::postToMainWindow(kind, 0, 0);
        deliver();
        EXPECT_EQ(handled, 1);
        ui::postToMainWindow(kind, 0, 0);
        deliver();
        EXPECT_EQ(handled, 2) << "a notification after the handled one is posted anew";
    }
}

TEST_F(PostedMessages, OtherMessagesAreEachDelivered) {
    std::vector<std::intptr_t> commands;
    receiver->handle = [&](const ui::WindowMessage& m) { commands.push_back(m.wParam); };
    for (const std::intptr_t id : {204, 204, 201}) ui::postToMainWindow(ui::kMsgCommand, id, 0);
    deliver();
    EXPECT_EQ(commands, (std::vector<std::intptr_t>{204, 204, 201}));
}

// Announcing while the pending speech is being drained must not be lost in the merge.
TEST_F(PostedMessages, ANotificationPostedDuringItsHandlerIsHandledAgain) {
    int handled = 0;
    receiver->handle = [&](const ui::WindowMessage&) {
        if (++handled == 1) ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
    };
    ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
    deliver();
    deliver();
    EXPECT_EQ(handled, 2);
}

TEST_F(PostedMessages, AMergedNotificationDroppedWithItsWindowDoesNotBlockTheNextWindow) {
    for (int i = 0; i < 3; ++i) ui::postToMainWindow(ui::kMsgStreamMeta, 0, 0);
    receiver->refusing = true;
    deliver();
    ui::postToMainWindow(ui::kMsgStreamMeta, 0, 0);
    shell::setMessageReceiver(nullptr);
    receiver.reset();

    int handled = 0;
    receiver = std::make_unique<Receiver>();
    receiver->handle = [&](const ui::WindowMessage&) { ++handled; };
    shell::setMessageReceiver(receiver.get());
    ui::postToMainWindow(ui::kMsgStreamMeta, 0, 0);
    deliver();
    EXPECT_EQ(handled, 1);
}

// Start-up plays before the window exists: what is posted meanwhile reaches the window once
// it is made, in order and merged as in the queue; a window never made drops it all, and
// holding ends with the first receiver set or cleared.
TEST_F(PostedMessages, MessagesPostedBeforeTheWindowWaitForIt) {
    shell::setMessageReceiver(nullptr);
    shell::holdMessagesForReceiver();
    postTracked("first");
    for (int i = 0; i < 3; ++i) ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
    postTracked("second");
    EXPECT_EQ(Tracked::live, 2);

    std::vector<std::string> seen;
    receiver->handle = [&](const ui::WindowMessage& m) {
        const Tracked* t = m.payloadAs<Tracked>();
        seen.push_back(t ? t->text : "speech " + std::to_string(m.id));
    };
    shell::setMessageReceiver(receiver.get());
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "speech " + std::to_string(ui::kMsgSpeechPending), "second"}));
    EXPECT_EQ(Tracked::live, 0);

    // A window never made: the held messages go with their payloads, merging kinds post anew.
    shell::setMessageReceiver(nullptr);
    shell::holdMessagesForReceiver();
    postTracked("never shown");
    ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
    shell::setMessageReceiver(nullptr);
    EXPECT_EQ(Tracked::live, 0);
    // Holding has ended: with no receiver, messages are dropped again.
    postTracked("dropped");
    EXPECT_EQ(Tracked::live, 0);
    seen.clear();
    shell::setMessageReceiver(receiver.get());
    ui::postToMainWindow(ui::kMsgSpeechPending, 0, 0);
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"speech " + std::to_string(ui::kMsgSpeechPending)}));
}

}  // namespace
