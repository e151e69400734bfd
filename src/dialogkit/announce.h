// What a screen reader is given about lists and combo boxes beyond what Qt 6.4 tells it.
#pragma once

class QAbstractItemView;
class QComboBox;

namespace dialogkit {

// Gives the screen reader the current item of `view` now, when it has the focus (after a change
// that kept the current row but changed its text).
void announceCurrentItem(QAbstractItemView* view);

// The item shown by `combo` carries the selected state in the combo's list, where screen
// readers read a combo box's value, and a change of value is told as a change of the combo
// box's name (which is its value on this platform), which readers speak for the focused control.
void exposeComboValue(QComboBox* combo);

}  // namespace dialogkit
