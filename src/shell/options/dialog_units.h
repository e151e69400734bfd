// Sizes given in dialog units, converted with the dialog's font as dialog templates are: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height.
#pragma once

#include <QSize>

class QFontMetrics;

namespace options {

struct DialogBaseUnits {
    int x;  // average character width, px
    int y;  // character height, px
};

// The average width is that of the 52 letters A-Z a-z divided by 52, rounded to nearest.
DialogBaseUnits dialogBaseUnits(const QFontMetrics& metrics);
QSize dialogUnitsToPixels(QSize units, DialogBaseUnits base);

}  // namespace options
