// The key of a key press as the accelerator table names it: digits by their place on the main
// keyboard (whatever the layout puts on them, and with Shift held), never the keypad's.
#pragma once

class QKeyEvent;

namespace shell {

int normalizedKey(const QKeyEvent& e);

}  // namespace shell
