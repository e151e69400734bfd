// System-wide key combinations on X11: passive grabs on the root window through Qt's own xcb
// connection, and a native event filter that reports a grabbed combination's registration id.
// UI thread only.
#pragma once

#include "platform/hotkeys/key_names.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace hotkeys {

class X11KeyGrabber : public QAbstractNativeEventFilter {
public:
    // nullptr when the application does not run on an X11 display (Wayland, offscreen).
    static std::unique_ptr<X11KeyGrabber> create();
    ~X11KeyGrabber() override;

    // Grabs `virtualKey` with the MOD_* `modifiers` under `id`, on every key that carries the
    // key's keysym, with and without CapsLock and NumLock. False, with nothing left grabbed,
    // when the code or the flags have no X11 form, the combination is held by an earlier id of
    // ours, or the server refuses a grab (another client holds it).
    bool grab(int id, std::uint32_t modifiers, std::uint32_t virtualKey);
    // Releases exactly what grab() took for `id`.
    void ungrab(int id);
    void ungrabAll();
    // Whether `id` holds its combination now.
    bool holds(int id) const;

    // Called with the id of a grabbed combination when it is pressed.
    std::function<void(int id)> onPressed;

    // The layout's keysym for a table keysym (for key names), read from the current mapping.
    LayoutLookup layoutLookup() const;
    // The keysyms of the key with the X keycode `keycode` in the current mapping, in the
    // mapping's column order: group 1 without and with Shift first, then the other groups.
    std::vector<std::uint32_t> keysymsOnKey(std::uint32_t keycode) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11KeyGrabber(xcb_connection_t* connection, std::uint32_t root);

    struct Combination {
        std::uint8_t keycode;
        std::uint16_t mask;  // core modifier mask without the lock bits
        friend auto operator<=>(const Combination&, const Combination&) = default;
    };
    struct Registration {
        std::uint32_t modifiers;
        std::uint32_t virtualKey;
        std::vector<Combination> held;
    };

    bool grabCombinations(int id, const std::vector<Combination>& wanted);
    void releaseCombinations(const std::vector<Combination>& held);
    std::vector<Combination> combinationsFor(std::uint32_t modifiers, std::uint32_t virtualKey) const;
    std::vector<std::uint16_t> lockVariants() const;
    void readLockMasks();
    void remap();

    xcb_connection_t* connection_;
    std::uint32_t root_;
    int xkbEventBase_;  // XKB's event code, -1 without the extension
    _XCBKeySymbols* symbols_ = nullptr;
    std::uint16_t numLockMask_ = 0;
    std::map<int, Registration> registrations_;
    std::map<Combination, int> owners_;
};

}  // namespace hotkeys
