#include "ExportWriter.h"

int ExportCell::displayWidth() const
{
    int w = 0;
    for (const QChar ch : text) {
        if (ch.isLowSurrogate()) continue;
        w += ch.unicode() >= 0x1100 ? 2 : 1;
    }
    return w;
}
