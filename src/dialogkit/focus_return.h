// Whenever a window of the program closes (a dialog, a file dialog, a message box), the
// keyboard goes back to the window that opened it, at any depth. Window managers usually do
// this, not all of them do, and without one the X focus is left on the root window, where
// keys go nowhere and the screen reader falls silent.
#pragma once

namespace dialogkit {

// Watches the whole application; call once, after the QApplication exists.
void installFocusReturn();

}  // namespace dialogkit
