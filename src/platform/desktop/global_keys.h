// The system-wide keys of the player: the four media keys and the user's hotkeys grabbed on
// X11, and the desktop's media controls over MPRIS. Each press or call ends as a message to the
// main window (a hotkey message with the registration id, or a command). UI thread only.
//
// Without an X11 display (Wayland, the offscreen platform) nothing is grabbed and that is
// logged once; the media controls still work through MPRIS. Without a session bus there are no
// media controls, logged once. Neither is ever an error the user sees.
#pragma once

#include "platform/desktop/mpris_service.h"
#include "platform/hotkeys/hotkey_set.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hotkeys {

// Where the media controls read the player's state; installed by the shell before
// registerHotkeys().
void setMediaPlayerSource(std::function<MediaPlayerState()> source);

// Grabs the media keys and, when the set is enabled, every binding; takes the media player
// name on the session bus. A combination that cannot be had is skipped silently.
void registerHotkeys();
// Releases every grab and the media player name.
void unregisterHotkeys();
// One binding grabbed under its id, or released, leaving every other grab and the media
// controls as they are (adding, editing and removing a binding). A combination that cannot be
// had is skipped silently, as at start.
void registerHotkey(const HotkeyBinding& binding);
void unregisterHotkey(int id);
// Whether `id` (a media key or a binding) is grabbed now.
bool hotkeyGrabbed(int id);

// Signals the media controls what changed since the last call (run with the status bar).
void refreshMediaPlayer();
// The session bus name the media controls use, "" when they are not offered.
std::string mediaPlayerName();

// hotkeyText() with the characters of the keyboard layout in use, where there is an X display.
std::string displayText(std::uint32_t modifiers, std::uint32_t virtualKey);
// The keysyms on the physical key of a key press (its X keycode, QKeyEvent::nativeScanCode()),
// without Shift first; empty where there is no X display.
std::vector<std::uint32_t> keysymsOnKey(std::uint32_t keycode);

}  // namespace hotkeys
