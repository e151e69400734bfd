/*
 * Strips mnemonic markers: each "&" yields the character after it, and a trailing "&" stays.
 */
#include "dialogkit/text.h"

namespace dialogkit {

QString withoutMnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

}  // namespace dialogkit
