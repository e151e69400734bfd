/*
 * Maps a key press to the key that the accelerator table expects. A press whose native scan code
 * falls in the X11 digit-row range is named by its position, whatever character the layout gives
 * it. Other presses with Shift held have US-layout symbols folded back to their digits. onDigitRow
 * uses that result and leaves out keypad presses.
 */
#include "shell/key_normalizer.h"

#include <QKeyEvent>

namespace shell {
namespace {

// X11 keycodes of the main keyboard's digit row, "1" to "0".
constexpr quint32 kX11DigitRowFirst = 10;
constexpr quint32 kX11DigitRowLast = 19;

// The characters a US layout puts on the digit keys with Shift.
int unshiftedDigit(int key) {
    switch (key) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_ParenRight: return Qt::Key_0;
    default: return key;
    }
}

}  // namespace

int normalizedKey(const QKeyEvent& e) {
    const quint32 code = e.nativeScanCode();
    // Scan code 10 gives Key_1 and 18 gives Key_9. Code 19 is the row's "0", which comes last on
    // the row, so it is mapped apart: Key_1 + 9 would land past Key_9, not on Key_0.
    if (code >= kX11DigitRowFirst && code <= kX11DigitRowLast)
        return code == kX11DigitRowLast ? Qt::Key_0 : Qt::Key_1 + int(code - kX11DigitRowFirst);
    if (e.modifiers() & Qt::ShiftModifier) return unshiftedDigit(e.key());
    return e.key();
}

bool onDigitRow(const QKeyEvent& e) {
    const int key = normalizedKey(e);
    return key >= Qt::Key_0 && key <= Qt::Key_9 && !(e.modifiers() & Qt::KeypadModifier);
}

}  // namespace shell
