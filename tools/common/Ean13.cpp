/*
 * Appends the EAN-13 check digit to twelve given digits.
 */
#include "Ean13.h"

namespace zvtools {

QString Ean13(const QString &d)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (d[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return d + QChar('0' + (10 - sum % 10) % 10);
}

} // namespace zvtools
