/*
 * Grabs key combinations on the X11 root window through Qt's xcb connection, and a native event
 * filter turns matching presses into onPressed(id) calls. Each id's registration keeps its
 * modifiers, its virtual key and the combinations (keycode plus core modifier mask) it holds;
 * owners_ maps each held combination back to its id. Every combination is grabbed once per Caps
 * Lock and Num Lock state, because X matches the modifier state exactly. A change of keyboard
 * mapping releases everything and grabs each registration again.
 */
#include "platform/desktop/x11_key_grabber.h"

#include "platform/hotkeys/hotkey_set.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hotkeys {
namespace {

// Only these four modifiers count when a press is matched; Lock, Num Lock and all other state bits
// are dropped.
constexpr std::uint16_t kModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr std::uint32_t kNumLockKeysym = 0xff7f;
// XKB's keyboard-changed and map-changed events (the xkbType byte of its one event code).
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;

// Alt maps to Mod1 and Win to Mod4.
std::uint16_t coreMask(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModWin) mask |= XCB_MOD_MASK_4;
    return mask;
}

// The first event code of the XKEYBOARD extension, or -1 when the server has none.
int xkbFirstEvent(xcb_connection_t* c) {
    constexpr char name[] = "XKEYBOARD";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    const int first = reply && reply->present ? reply->first_event : -1;
    std::free(reply);
    return first;
}

}  // namespace

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::create() {
    // Needs Qt running on its xcb platform; anywhere else the native interface is null and no
    // grabber is made.
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = app ? app->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return nullptr;
    std::unique_ptr<X11KeyGrabber> grabber(new X11KeyGrabber(connection, screen->root));
    qGuiApp->installNativeEventFilter(grabber.get());
    return grabber;
}

X11KeyGrabber::X11KeyGrabber(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection), root_(root), xkbEventBase_(xkbFirstEvent(connection)),
      symbols_(xcb_key_symbols_alloc(connection)) {
    // Runs in the body, after symbols_ is allocated, because the Num Lock lookup needs the key
    // symbols.
    readLockMasks();
}

X11KeyGrabber::~X11KeyGrabber() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    if (!xcb_connection_has_error(connection_)) ungrabAll();
    xcb_key_symbols_free(symbols_);
}

void X11KeyGrabber::readLockMasks() {
    numLockMask_ = 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (!reply) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols_, kNumLockKeysym);
    // X has eight modifier rows (Shift, Lock, Control, Mod1 to Mod5); the row holding a Num Lock
    // keycode gives the mask, so row 4 gives 1 << 4, Mod2. Keycode 0 marks an empty slot. Without
    // a Num Lock key the loop does not run and the mask stays 0.
    for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
        for (int k = 0; k < reply->keycodes_per_modifier; ++k) {
            const xcb_keycode_t code = codes[modifier * reply->keycodes_per_modifier + k];
            for (const xcb_keycode_t* n = numLock; code != 0 && *n != XCB_NO_SYMBOL; ++n)
                if (*n == code) numLockMask_ = std::uint16_t(1u << modifier);
        }
    }
    std::free(numLock);
    std::free(reply);
}

std::vector<std::uint16_t> X11KeyGrabber::lockVariants() const {
    // With Num Lock on Mod2 this gives 0, Lock, Mod2 and Lock|Mod2; without a separate Num Lock
    // mask, only the first two.
    std::vector<std::uint16_t> v {0, XCB_MOD_MASK_LOCK};
    if (numLockMask_ != 0 && numLockMask_ != XCB_MOD_MASK_LOCK) {
        v.push_back(numLockMask_);
        v.push_back(std::uint16_t(numLockMask_ | XCB_MOD_MASK_LOCK));
    }
    return v;
}

std::vector<X11KeyGrabber::Combination> X11KeyGrabber::combinationsFor(std::uint32_t modifiers,
                                                                       std::uint32_t virtualKey) const {
    std::vector<Combination> out;
    const std::uint32_t keysym = keysymForVirtualKey(virtualKey);
    // A virtual key with no keysym, or a modifier flag outside kKnownModifiers, gives no
    // combinations, so grab() fails.
    if (keysym == 0 || (modifiers & ~kKnownModifiers) != 0) return out;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    // One keysym can sit on several keycodes; each becomes a combination with the same mask, and
    // duplicates are dropped.
    for (const xcb_keycode_t* c = codes; c && *c != XCB_NO_SYMBOL; ++c) {
        const Combination combo {*c, coreMask(modifiers)};
        if (std::find(out.begin(), out.end(), combo) == out.end()) out.push_back(combo);
    }
    std::free(codes);
    return out;
}

bool X11KeyGrabber::grabCombinations(int id, const std::vector<Combination>& wanted) {
    // An empty set counts as failure, and so does any combination that another id here already
    // owns, so a combination never has two owners.
    if (wanted.empty()) return false;
    for (const Combination& c : wanted)
        if (owners_.count(c)) return false;
    const std::vector<std::uint16_t> locks = lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    // All requests are sent before any is checked. Two keycodes with four lock states make eight
    // grabs.
    for (const Combination& c : wanted)
        for (std::uint16_t lock : locks)
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, std::uint16_t(c.mask | lock), c.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            // Any error, such as another client holding the combination, refuses the whole set.
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Some of the grabs may have been taken; ours alone are released (an ungrab of a
        // combination another client holds does nothing to its grab).
        releaseCombinations(wanted);
        return false;
    }
    for (const Combination& c : wanted) owners_[c] = id;
    return true;
}

void X11KeyGrabber::releaseCombinations(const std::vector<Combination>& held) {
    for (const Combination& c : held) {
        // Uses the lock states known at release time, which is why remap() releases before it
        // reads the new lock masks.
        for (std::uint16_t lock : lockVariants()) xcb_ungrab_key(connection_, c.keycode, root_, std::uint16_t(c.mask | lock));
        owners_.erase(c);
    }
    // Ungrabs are unchecked; the flush sends them at once.
    xcb_flush(connection_);
}

bool X11KeyGrabber::grab(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    // A second grab under an id that is already registered is refused and changes nothing;
    // ungrab() the id first.
    if (registrations_.count(id)) return false;
    const std::vector<Combination> wanted = combinationsFor(modifiers, virtualKey);
    const bool held = grabCombinations(id, wanted);
    // A registration that failed is remembered without combinations, so that a new keyboard
    // mapping can give it a key (and a later ungrab of its id is harmless).
    registrations_[id] = Registration {modifiers, virtualKey, held ? wanted : std::vector<Combination> {}};
    return held;
}

void X11KeyGrabber::ungrab(int id) {
    const auto it = registrations_.find(id);
    if (it == registrations_.end()) return;
    releaseCombinations(it->second.held);
    registrations_.erase(it);
}

void X11KeyGrabber::ungrabAll() {
    for (auto& [id, r] : registrations_) releaseCombinations(r.held);
    registrations_.clear();
}

bool X11KeyGrabber::holds(int id) const {
    const auto it = registrations_.find(id);
    return it != registrations_.end() && !it->second.held.empty();
}

void X11KeyGrabber::remap() {
    // Released under the old symbols and lock masks, which match what was grabbed.
    for (auto& [id, r] : registrations_) releaseCombinations(r.held);
    xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    readLockMasks();
    // Every registration is tried again under the new mapping, including those that held nothing;
    // one whose keys are now refused keeps an empty held list.
    for (auto& [id, r] : registrations_) {
        const std::vector<Combination> wanted = combinationsFor(r.modifiers, r.virtualKey);
        r.held = grabCombinations(id, wanted) ? wanted : std::vector<Combination> {};
    }
}

LayoutLookup X11KeyGrabber::layoutLookup() const {
    // The lambda captures this, so it must not be called after the grabber is gone. For a keysym
    // it returns column 0 of the first keycode carrying it, the symbol that key gives unshifted in
    // the current layout, or 0 when no key carries it.
    return [this](std::uint32_t keysym) -> std::uint32_t {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const std::uint32_t shown = codes && codes[0] != XCB_NO_SYMBOL ? xcb_key_symbols_get_keysym(symbols_, codes[0], 0) : 0;
        std::free(codes);
        return shown;
    };
}

std::vector<std::uint32_t> X11KeyGrabber::keysymsOnKey(std::uint32_t keycode) const {
    std::vector<std::uint32_t> keysyms;
    // Core keycodes are a single byte, so a larger value names no key.
    if (keycode > 0xff) return keysyms;
    // Columns past the mapping's width read as no symbol; eight covers the groups X11 keeps.
    for (int column = 0; column < 8; ++column) {
        const std::uint32_t k = xcb_key_symbols_get_keysym(symbols_, xcb_keycode_t(keycode), column);
        // Column order is kept, so the unshifted symbol comes first.
        if (k != XCB_NO_SYMBOL && std::find(keysyms.begin(), keysyms.end(), k) == keysyms.end()) keysyms.push_back(k);
    }
    return keysyms;
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events that another client sent; masking it lets those match too.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const auto it = owners_.find(Combination {key->detail, std::uint16_t(key->state & kModifierMask)});
        // Only presses reported on the root window for a combination held here are taken;
        // returning true keeps Qt from handling them further.
        if (it == owners_.end() || key->event != root_) return false;
        if (onPressed) onPressed(it->second);
        return true;
    }
    const bool xkbChange = xkbEventBase_ >= 0 && type == xkbEventBase_ &&
                           (event->pad0 == kXkbNewKeyboardNotify || event->pad0 == kXkbMapNotify);
    // A core MappingNotify, or an XKB keyboard or map change, triggers remap(); the event is still
    // passed on to Qt.
    if (type == XCB_MAPPING_NOTIFY || xkbChange) remap();
    return false;
}

}  // namespace hotkeys
