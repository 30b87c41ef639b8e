#include "ExportWriter.h"

// Estimates how many character cells a spreadsheet value takes up: numbers and dates without text
// by their digit count or fixed date length, and text by character width.
int ExportCell::displayWidth() const
{
    if (text.isEmpty()) {
        // Numbers and dates written without their text.
        switch (kind) {
        case Empty:
        case Text: return 0;
        case Date: return 10;
        case DateTime: return 19;
        case Money:
        case Number: {
            // Counts the integer digits, plus one for a minus sign, capped at 20; e.g. -1234.5
            // gives w 5, then 4 more as a non-integer, so 9.
            double a = number < 0 ? -number : number;
            int w = number < 0 ? 2 : 1;
            while (a >= 10 && w < 20) {
                a /= 10;
                ++w;
            }
            return kind == Money ? w + 3 : (number == double(qint64(number)) ? w : w + 4);
        }
        }
    }
    int w = 0;
    for (const QChar ch : text) {
        if (ch.isLowSurrogate()) continue;
        // Characters from U+1100 up count double; a surrogate pair counts once because its low
        // half is skipped and its high half is counted as 2.
        w += ch.unicode() >= 0x1100 ? 2 : 1;
    }
    return w;
}
