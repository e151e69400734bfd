/*
 * Converts dialog units to pixels with base units measured from the dialog's font.
 */
#include "shell/options/dialog_units.h"

#include <QFontMetrics>

namespace options {

DialogBaseUnits dialogBaseUnits(const QFontMetrics& metrics) {
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halving with +1 rounds width/52: 364 px gives 364/26 = 14, then (14+1)/2 = 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QSize dialogUnitsToPixels(QSize units, DialogBaseUnits base) {
    // Rounded to nearest, as MulDiv does.
    auto scale = [](int units, int base, int per) { return (units * base + per / 2) / per; };
    return {scale(units.width(), base.x, 4), scale(units.height(), base.y, 8)};
}

}  // namespace options
