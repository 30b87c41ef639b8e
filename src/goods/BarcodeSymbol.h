#pragma once
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QPainter;

// A goods bar code drawn for a label. The symbology follows what the code
// fits: thirteen digits with a correct check digit are EAN-13, eight such
// digits EAN-8; anything else (a wrong check digit, letters, other lengths)
// is Code 128. An empty code, or one that Code 128 cannot hold either (for
// instance Chinese characters), gives no bar code.
namespace BarcodeSymbol {

enum class Symbology { None, EAN13, EAN8, Code128 };

QString SymbologyName(Symbology s);   // "EAN-13", "EAN-8", "Code 128", ""
// True when the last of the digits is the EAN check digit of the others.
bool EanCheckDigitOk(const QString &digits);
// The symbology the code is printed in (before encoding).
Symbology Choose(const QString &code);

// The bars of an encoded code, in module units (quiet zones included).
struct Drawing {
    Symbology symbology = Symbology::None;
    QString text;                // the code as printed under the bars
    QSizeF size;                 // width and bar height in modules
    QVector<QRectF> bars;
    bool isEmpty() const { return bars.isEmpty(); }
};

// Encodes the code with libzint in the chosen symbology, falling back to
// Code 128 when the first choice fails; an empty Drawing when nothing fits.
Drawing Encode(const QString &code);

// Paints the bars into `target` (the lower `textHeight` of it holds the
// code as text, centred) in black.
void Paint(QPainter &painter, const QRectF &target, const Drawing &drawing, double textHeight);

} // namespace BarcodeSymbol
