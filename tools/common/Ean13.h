#pragma once
#include <QString>

namespace zvtools {

// An EAN-13 code: the twelve digits and their check digit.
QString Ean13(const QString &twelveDigits);

} // namespace zvtools
