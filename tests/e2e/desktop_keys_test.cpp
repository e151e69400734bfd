// The system-wide keys and the media player name on a real X server and a real session bus
// (run under run_a11y.sh): keys sent through XTEST by xdotool while another client has the
// focus, a second X client that holds combinations of its own, a new keyboard layout, and
// another connection that already owns the media player name.
#include "platform/desktop/global_keys.h"
#include "platform/hotkeys/hotkey_set.h"
#include "platform/ui_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {


// Upper bound for an external command to finish and for an expected message to arrive; kQuietMs
// below is much shorter because a silent key has to wait out its whole time.
constexpr int kWaitMs = 10000;
constexpr int kQuietMs = 400;  // how long a key that must do nothing is given

// Messages caught by the hook that SetUp installs, as (message id, wParam) pairs; tests clear it
// before each key press so that size checks only see what that press caused.
std::vector<std::pair<int, std::intptr_t>> posted;

// Fails the current test when the program has not ended within kWaitMs or exits non-zero, and adds
// its standard error to the message; an ASSERT here leaves only this helper, so the caller keeps
// running.
void run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(kWaitMs)) << program.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
}

// xdotool "key" presses and releases a whole combination such as "ctrl+shift+p", so the modifiers
// are held only for that key.
void pressKeys(const char* keys) { run("xdotool", {"key", keys}); }

// Processes events until a message was posted, or `ms` passed.
bool waitPosted(int ms) {
    // Each round handles events for at most 20 ms and then sleeps 5 ms, so waiting does not spin;
    // it returns as soon as one message is there, so a second message from the same press may
    // still be queued.
    QDeadlineTimer deadline(ms);
    while (posted.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return !posted.empty();
}

// A second X client: it can own a focused window and hold key grabs of its own.
class OtherClient {
public:
    // A null display name makes xcb connect to the display in DISPLAY; the keysym table maps
    // keysyms to this server's keycodes for grab, and the root is that of the first screen.
    OtherClient() : c_(xcb_connect(nullptr, nullptr)), symbols_(xcb_key_symbols_alloc(c_)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }

    // Maps a 100x100 window of its own and gives it the input focus, so the program under test
    // does not own the focused window while keys arrive.
    void focusOwnWindow() {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, w);
        // The round trip makes sure the map has been handled before the focus request names the
        // window, since focus can only go to a viewable window.
        sync();
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        sync();
        // Reads the focus back, which checks that the server really moved it to this window.
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->focus, w);
        std::free(focus);
    }

    // True when the server let this client grab the combination.
    bool grab(std::uint32_t keysym, std::uint16_t mask) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        bool ok = codes && codes[0] != XCB_NO_SYMBOL;
        for (xcb_keycode_t* k = codes; ok && *k != XCB_NO_SYMBOL; ++k) {
            xcb_generic_error_t* e = xcb_request_check(
                c_, xcb_grab_key_checked(c_, 1, root_, mask, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (e) ok = false;
            std::free(e);
        }
        std::free(codes);
        return ok;
    }
    // The lock bits of the keyboard state now.
    std::uint16_t lockState() {
        // The query-pointer reply carries the current modifier state; only Lock and Mod2 are kept,
        // and SetUp treats Mod2 as NumLock. A failed query counts as no locks on.
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        const std::uint16_t mask = r ? r->mask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) : 0;
        std::free(r);
        return mask;
    }
    void ungrabAll() {
        // Releases every key grab this connection holds on the root, for any key and any
        // modifiers.
        xcb_ungrab_key(c_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
        sync();
    }

private:
    // A request with a reply acts as a barrier: its reply only comes after the server has handled
    // every earlier request of this connection.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // Owned by this object: the key table is freed and the connection closed in the destructor.
    xcb_connection_t* c_;
    xcb_key_symbols_t* symbols_;
    xcb_window_t root_ = 0;
};

class DesktopKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from a US layout with CapsLock and NumLock off, whatever a failed
        // test before it left.
        run("setxkbmap", {"us"});
        // A short-lived client reads the lock bits; pressing a lock key toggles it, so each lock
        // that is on is pressed once to turn it off.
        OtherClient probe;
        const std::uint16_t locks = probe.lockState();
        if (locks & XCB_MOD_MASK_LOCK) pressKeys("Caps_Lock");
        if (locks & XCB_MOD_MASK_2) pressKeys("Num_Lock");
        posted.clear();
        // Only hotkey and command messages are recorded; the second hook is left empty.
        ui::installHooks({[](ui::WindowMessage m) {
                              if (m.id == hotkeys::kMsgHotkey || m.id == ui::kMsgCommand) posted.emplace_back(m.id, m.wParam);
                          },
                          {}});
        hotkeys::HotkeySet& set = hotkeys::hotkeySet();
        // Resets the set to its default, which clears earlier bindings and the next id that bind
        // hands out.
        set = {};
    }
    void TearDown() override {
        // Releases the grabs and the bus name before the hook goes, so nothing is posted into a
        // removed hook.
        hotkeys::unregisterHotkeys();
        ui::installHooks({});
    }

    // Appends a binding that takes the set's next id and increments it; the id is returned so
    // tests can match the wParam of the hotkey message.
    int bind(std::uint32_t modifiers, std::uint32_t virtualKey, int action) {
        hotkeys::HotkeySet& set = hotkeys::hotkeySet();
        set.bindings.push_back({set.nextId++, modifiers, virtualKey, action});
        return set.bindings.back().id;
    }

    // Presses `keys` and expects exactly the hotkey message of `id`.
    void expectHotkey(const char* keys, int id) {
        posted.clear();
        pressKeys(keys);
        ASSERT_TRUE(waitPosted(kWaitMs)) << keys << " posted nothing";
        // One more round of events lets a second message from the same press arrive, so the size
        // check catches a key that fired twice.
        QCoreApplication::processEvents();
        ASSERT_EQ(posted.size(), 1u) << keys;
        EXPECT_EQ(posted[0].first, hotkeys::kMsgHotkey);
        EXPECT_EQ(posted[0].second, id) << keys;
    }
    // Waits only kQuietMs; the streamed posted[0] is evaluated only when the expectation fails,
    // which means something was posted, so the index is valid.
    void expectSilent(const char* keys) {
        posted.clear();
        pressKeys(keys);
        EXPECT_FALSE(waitPosted(kQuietMs)) << keys << " posted " << posted[0].second;
    }
};

TEST_F(DesktopKeys, BindingsFireWhileAnotherClientHasTheFocusWhateverTheLocks) {
    // The other client holds the focus, so the bindings have to fire through grabs on the root and
    // not through focus.
    OtherClient other;
    other.focusOwnWindow();
    const int ctrlShiftP = bind(6, 0x50, 0);
    const int ctrlNum6 = bind(2, 0x66, 15);
    const int bareF9 = bind(0, 0x78, 13);
    hotkeys::registerHotkeys();
    // Besides the three bindings, the ids 0x7F00 to 0x7F03 are grabbed; the presses below tie some
    // of them to media keys.
    for (int id : {ctrlShiftP, ctrlNum6, bareF9, 0x7F00, 0x7F01, 0x7F02, 0x7F03}) EXPECT_TRUE(hotkeys::hotkeyGrabbed(id)) << id;

    expectHotkey("ctrl+shift+p", ctrlShiftP);
    expectHotkey("F9", bareF9);
    expectHotkey("XF86AudioPlay", 0x7F00);
    expectHotkey("XF86AudioNext", 0x7F03);
    expectSilent("shift+p");          // the modifiers must match
    expectSilent("ctrl+alt+shift+p");

    // With NumLock on, and then CapsLock too, the same combinations must still fire, so the lock
    // bits must not stop a grab from matching.
    pressKeys("Num_Lock");
    expectHotkey("ctrl+shift+p", ctrlShiftP);
    expectHotkey("ctrl+KP_6", ctrlNum6);
    pressKeys("Caps_Lock");
    expectHotkey("ctrl+shift+p", ctrlShiftP);
    // Both locks are turned off again, in the reverse order they were turned on.
    pressKeys("Caps_Lock");
    pressKeys("Num_Lock");
    expectHotkey("ctrl+KP_Right", ctrlNum6);  // the same key with NumLock off
}

TEST_F(DesktopKeys, DisabledSetKeepsTheMediaKeysOnly) {
    const int binding = bind(6, 0x50, 0);
    // With the set disabled, its bindings are not grabbed but the media key ids still are.
    hotkeys::hotkeySet().enabled = false;
    hotkeys::registerHotkeys();
    EXPECT_FALSE(hotkeys::hotkeyGrabbed(binding));
    expectSilent("ctrl+shift+p");
    expectHotkey("XF86AudioStop", 0x7F01);
}

TEST_F(DesktopKeys, CombinationsThatCannotBeHadAreSkippedSilently) {
    OtherClient other;
    // The other client takes Ctrl+Mod1+g first, so the first binding below must find it taken and
    // be skipped without stopping the rest.
    ASSERT_TRUE(other.grab(XKB_KEY_g, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    const int heldElsewhere = bind(3, 0x47, 0);
    const int first = bind(2, 0x4B, 0);
    // Same modifiers and key as first, with another action: the first binding keeps the
    // combination and this one is not grabbed.
    const int sameAsFirst = bind(2, 0x4B, 3);
    const int unknownFlag = bind(16, 0x50, 0);
    const int noSuchKey = bind(6, 300, 0);
    const int undefinedKey = bind(1, 0x07, 0);
    // Comes after every failing binding, showing that the failures do not stop later bindings from
    // being grabbed.
    const int afterThem = bind(2, 0x4C, 1);
    hotkeys::registerHotkeys();
    EXPECT_FALSE(hotkeys::hotkeyGrabbed(heldElsewhere));
    EXPECT_TRUE(hotkeys::hotkeyGrabbed(first));
    EXPECT_FALSE(hotkeys::hotkeyGrabbed(sameAsFirst));
    for (int id : {unknownFlag, noSuchKey, undefinedKey}) EXPECT_FALSE(hotkeys::hotkeyGrabbed(id)) << id;
    EXPECT_TRUE(hotkeys::hotkeyGrabbed(afterThem));
    EXPECT_EQ(hotkeys::hotkeySet().bindings.size(), 7u);  // the list keeps every binding

    // The other client still owns this combination, so the program gets nothing.
    expectSilent("ctrl+alt+g");
    expectHotkey("ctrl+k", first);
    expectHotkey("ctrl+l", afterThem);
}

TEST_F(DesktopKeys, ANewLayoutIsGrabbedAgainAndNamesItsKeys) {
    const int ctrlA = bind(2, 0x41, 0);
    const int ctrlSemicolon = bind(2, 0xBA, 0);
    hotkeys::registerHotkeys();
    // displayText names a key by the current layout: here the key is shown as "Ctrl+1", and under
    // the French layout as "Ctrl+&".
    EXPECT_EQ(hotkeys::displayText(2, 0x31), "Ctrl+1");
    run("setxkbmap", {"fr"});
    // The 'a' moved to another key: the grab follows it once the new mapping arrived.
    QDeadlineTimer deadline(kWaitMs);
    while (hotkeys::displayText(2, 0x31) != "Ctrl+&" && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(hotkeys::displayText(2, 0x31), "Ctrl+&");
    // After the layout change, ctrl+a still reaches its binding, so the grab follows the key that
    // now carries the a.
    expectHotkey("ctrl+a", ctrlA);
    expectHotkey("ctrl+semicolon", ctrlSemicolon);
    run("setxkbmap", {"us"});
    // Waits until the names show the US layout again, so the last press is checked against the
    // restored mapping.
    deadline = QDeadlineTimer(kWaitMs);
    while (hotkeys::displayText(2, 0x31) != "Ctrl+1" && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    expectHotkey("ctrl+a", ctrlA);
}

TEST_F(DesktopKeys, UnregisteringReleasesTheKeysAndTheName) {
    // interface() is null when there is no session bus, and the test stops there.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr) << "no session bus";
    bind(6, 0x50, 0);
    hotkeys::registerHotkeys();
    EXPECT_EQ(hotkeys::mediaPlayerName(), "org.mpris.MediaPlayer2.vireon");
    EXPECT_TRUE(bus->isServiceRegistered("org.mpris.MediaPlayer2.vireon"));
    OtherClient other;
    // While the program holds the media key, the server refuses the same grab to another client.
    EXPECT_FALSE(other.grab(XKB_KEY_XF86AudioPlay, 0));

    hotkeys::unregisterHotkeys();
    EXPECT_EQ(hotkeys::mediaPlayerName(), "");
    EXPECT_FALSE(bus->isServiceRegistered("org.mpris.MediaPlayer2.vireon"));
    // After unregistering, another client can take both the media key and the binding's
    // combination, so both were released.
    EXPECT_TRUE(other.grab(XKB_KEY_XF86AudioPlay, 0));
    EXPECT_TRUE(other.grab(XKB_KEY_p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    // The other client lets them go again so that registering can take them back.
    other.ungrabAll();

    // Registering again takes them back.
    hotkeys::registerHotkeys();
    EXPECT_TRUE(bus->isServiceRegistered("org.mpris.MediaPlayer2.vireon"));
    // Id 1 is the id bind gave the only binding after SetUp's reset.
    expectHotkey("ctrl+shift+p", 1);
}

TEST_F(DesktopKeys, ATakenNameGetsTheInstanceSuffix) {
    // A separate connection under its own name owns the plain media player name first, so
    // registering has to fall back to the name with the instance suffix and this process id.
    QDBusConnection first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first-player");
    ASSERT_TRUE(first.registerService("org.mpris.MediaPlayer2.vireon"));
    hotkeys::registerHotkeys();
    const std::string expected = "org.mpris.MediaPlayer2.vireon.instance" + std::to_string(QCoreApplication::applicationPid());
    EXPECT_EQ(hotkeys::mediaPlayerName(), expected);
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromStdString(expected)));
    // Unregistering has to release the suffixed name too; the separate connection then gives up
    // its name and disconnects so later tests find the plain name free.
    hotkeys::unregisterHotkeys();
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromStdString(expected)));
    first.unregisterService("org.mpris.MediaPlayer2.vireon");
    QDBusConnection::disconnectFromBus("first-player");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("no X display: skipped");
        // Without an X display, or when Qt picked a platform other than xcb, no test runs and the
        // program exits with 77, the code used here for a skipped run.
        return 77;
    }
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") return 77;
    return RUN_ALL_TESTS();
}
