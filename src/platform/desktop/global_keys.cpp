/*
 * Keeps one process-wide DesktopKeys that owns the X11 grabber, the MPRIS service and the
 * player-state source. The grabber is made lazily on first use and dropped by unregisterHotkeys(),
 * and each grabbed press becomes a hotkey message to the main window. setMediaPlayerSource() must
 * run before registerHotkeys(), which hands the source to MPRIS.
 */
#include "platform/desktop/global_keys.h"

#include "platform/desktop/x11_key_grabber.h"
#include "platform/logger.h"
#include "platform/ui_bridge.h"

#include <QGuiApplication>


namespace hotkeys {
namespace {

struct DesktopKeys {
    std::function<MediaPlayerState()> source;
    std::unique_ptr<X11KeyGrabber> grabber;
    bool displayChecked = false;
    bool noDisplayLogged = false;
    MprisService mpris;
};

// Never destroyed: what it holds lives on Qt's connections, which are gone by the time static
// objects are destroyed; unregisterHotkeys() releases it all while they exist.
DesktopKeys& desktop() {
    static DesktopKeys* d = new DesktopKeys;
    return *d;
}

X11KeyGrabber* grabber() {
    DesktopKeys& d = desktop();
    // Creation is tried once per register cycle: unregisterHotkeys() clears displayChecked so that
    // a later call tries again, while noDisplayLogged stays set, so a missing display is logged
    // once per process.
    if (!d.displayChecked) {
        d.displayChecked = true;
        d.grabber = X11KeyGrabber::create();
        if (d.grabber) {
            d.grabber->onPressed = [](int id) { ui::postToMainWindow(kMsgHotkey, id, 0); };
        } else if (!d.noDisplayLogged) {
            d.noDisplayLogged = true;
            logger::logFormat("HOTKEY", "No X11 display (platform \"%s\"): global keys are not grabbed; media keys "
                              "come through MPRIS", qGuiApp ? qGuiApp->platformName().toUtf8().constData() : "none");
        }
    }
    return d.grabber.get();
}

void grabOne(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    if (X11KeyGrabber* g = grabber()) g->grab(id, modifiers, virtualKey);
}

}  // namespace

void setMediaPlayerSource(std::function<MediaPlayerState()> source) { desktop().source = std::move(source); }

void registerHotkeys() {
    // Media keys are always grabbed, with no modifiers; user bindings are grabbed only when the
    // set is enabled.
    for (const MediaKey& m : kMediaKeys) grabOne(m.id, 0, m.virtualKey);
    const HotkeySet& set = hotkeySet();
    if (set.enabled)
        for (const HotkeyBinding& b : set.bindings) grabOne(b.id, b.modifiers, b.virtualKey);
    DesktopKeys& d = desktop();
    // start() returns at once when the service already runs, so a second registerHotkeys() keeps
    // the existing bus name and source.
    d.mpris.start(d.source);
}

void unregisterHotkeys() {
    DesktopKeys& d = desktop();
    d.grabber.reset();
    d.displayChecked = false;
    d.mpris.stop();
}

void registerHotkey(const HotkeyBinding& binding) { grabOne(binding.id, binding.modifiers, binding.virtualKey); }

void unregisterHotkey(int id) {
    // Unlike grabOne(), this and hotkeyGrabbed() never create a grabber; with none they do nothing
    // or return false.
    if (DesktopKeys& d = desktop(); d.grabber) d.grabber->ungrab(id);
}

bool hotkeyGrabbed(int id) {
    const DesktopKeys& d = desktop();
    return d.grabber && d.grabber->holds(id);
}

void refreshMediaPlayer() { desktop().mpris.refresh(); }

std::string mediaPlayerName() { return desktop().mpris.serviceName().toStdString(); }

std::string displayText(std::uint32_t modifiers, std::uint32_t virtualKey) {
    X11KeyGrabber* g = grabber();
    return hotkeyText(modifiers, virtualKey, g ? g->layoutLookup() : LayoutLookup {});
}

std::vector<std::uint32_t> keysymsOnKey(std::uint32_t keycode) {
    X11KeyGrabber* g = grabber();
    return g ? g->keysymsOnKey(keycode) : std::vector<std::uint32_t> {};
}

}  // namespace hotkeys
