// The menu bar and the accelerator table: which command each menu item and key produces.
#pragma once

#include <Qt>

#include <vector>

namespace shell {

// A menu item: a command id with its English text, a separator (id 0, no text), or the
// Recent Files submenu (kRecentFilesSubmenu).
constexpr int kRecentFilesSubmenu = -1;
struct MenuItem {
    int id;
    const char* text;
};
struct MenuPopup {
    const char* title;
    std::vector<MenuItem> items;
};
const std::vector<MenuPopup>& menuBarLayout();

// The tray icon's menu.
const std::vector<MenuItem>& trayMenuLayout();
// The popup over the video picture.
const std::vector<MenuItem>& videoPopupLayout();

struct Accelerator {
    Qt::KeyboardModifiers modifiers;
    int key;  // Qt::Key; digits are the main keyboard's, never the keypad's
    int command;
};
const std::vector<Accelerator>& acceleratorTable();

// The command of a key press, or 0 when the key is not in the table.
int commandForKey(Qt::KeyboardModifiers modifiers, int key);

}  // namespace shell
