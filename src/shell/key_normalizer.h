// The key of a key press as the accelerator table names it: digits by their place on the main
// keyboard (whatever the layout puts on them, and with Shift held), never the keypad's.
#pragma once

class QKeyEvent;

namespace shell {

int normalizedKey(const QKeyEvent& e);

// A key of the main keyboard's digit row (any layout, any modifiers), not of the keypad. The
// window matches these by place itself: as shortcuts they would follow the characters the
// layout puts on them.
bool onDigitRow(const QKeyEvent& e);

}  // namespace shell
