/*
 * Chooses a symbology for a goods code, encodes it with libzint into bar rectangles in module
 * units, and paints them scaled into a rectangle. Choose picks EAN only when the length and the
 * check digit agree, and Encode retries as Code 128 when libzint refuses the EAN form. A Drawing
 * carries the rectangles, the code text and the symbol size, so Paint needs no libzint state. Each
 * zint_symbol is freed by the unique_ptr deleter on every return path.
 */
#include "BarcodeSymbol.h"

#include <QFont>
#include <QPainter>
#include <zint.h>

#include <memory>

namespace BarcodeSymbol {

namespace {

// Accepts only ASCII '0' to '9'; an empty text does not count as digits.
bool allDigits(const QString &s)
{
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

Drawing encodeAs(Symbology s, const QString &code)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym) return {};
    QByteArray data;
    if (s == Symbology::Code128) {
        sym->symbology = BARCODE_CODE128;
        sym->input_mode = UNICODE_MODE;
        // Code 128 gets the UTF-8 bytes in Unicode mode; text it cannot hold makes the encoding
        // fail, giving an empty Drawing.
        data = code.toUtf8();
    } else {
        // The check digit is verified above; libzint adds it again.
        sym->symbology = BARCODE_EANX;
        // The check digit is dropped and libzint computes it again, so "6901234567892" is passed
        // as "690123456789".
        data = code.left(code.size() - 1).toLatin1();
    }
    // The human-readable text is left out because Paint draws the code itself.
    sym->show_hrt = 0;
    sym->output_options |= BARCODE_QUIET_ZONES;
    if (ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()))
        >= ZINT_ERROR)
        return {};
    // The second argument is the rotation angle: 0 draws the symbol unrotated.
    if (ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector) return {};
    Drawing d;
    d.symbology = s;
    d.text = code;
    d.size = QSizeF(sym->vector->width, sym->vector->height);
    for (zint_vector_rect *r = sym->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7) d.bars << QRectF(r->x, r->y, r->width, r->height);
    return d;
}

} // namespace

QString SymbologyName(Symbology s)
{
    switch (s) {
    case Symbology::EAN13: return QStringLiteral("EAN-13");
    case Symbology::EAN8: return QStringLiteral("EAN-8");
    case Symbology::Code128: return QStringLiteral("Code 128");
    case Symbology::None: break;
    }
    return QString();
}

// For "6901234567892" the twelve digits before the check digit, weighted 3,1,3,... from the right,
// sum to 128, and (10 - 8) % 10 = 2 matches the last digit. The outer % 10 makes a sum such as 130
// give 0 rather than 10.
bool EanCheckDigitOk(const QString &digits)
{
    if (digits.size() < 2 || !allDigits(digits)) return false;
    int sum = 0;
    const int n = int(digits.size()) - 1;
    // Weights 3 and 1 alternate from the digit next to the check digit.
    for (int i = n - 1, w = 3; i >= 0; --i, w = 4 - w) sum += (digits[i].unicode() - '0') * w;
    return (10 - sum % 10) % 10 == digits[n].unicode() - '0';
}

Symbology Choose(const QString &codeIn)
{
    const QString code = codeIn.trimmed();
    if (code.isEmpty()) return Symbology::None;
    // A code of the right length with a wrong check digit, such as twelve or thirteen digits that
    // fail the check, goes to Code 128.
    if (code.size() == 13 && EanCheckDigitOk(code)) return Symbology::EAN13;
    if (code.size() == 8 && EanCheckDigitOk(code)) return Symbology::EAN8;
    return Symbology::Code128;
}

Drawing Encode(const QString &codeIn)
{
    const QString code = codeIn.trimmed();
    const Symbology first = Choose(code);
    if (first == Symbology::None) return {};
    Drawing d = encodeAs(first, code);
    // The retry happens only when EAN was the first choice; a failed Code 128 stays empty.
    if (d.isEmpty() && first != Symbology::Code128) d = encodeAs(Symbology::Code128, code);
    return d;
}

void Paint(QPainter &painter, const QRectF &target, const Drawing &d, double textHeight)
{
    if (d.isEmpty() || d.size.width() <= 0 || d.size.height() <= 0) return;
    // The bars get the target minus the text band; a band taller than the target leaves the bars
    // zero height.
    const QRectF barsArea(target.left(), target.top(), target.width(), qMax(0.0, target.height() - textHeight));
    // Width and height are scaled separately, so the bars fill the area whatever its aspect ratio.
    const double sx = barsArea.width() / d.size.width();
    const double sy = barsArea.height() / d.size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &b : d.bars)
        painter.drawRect(QRectF(barsArea.left() + b.x() * sx, barsArea.top() + b.y() * sy, b.width() * sx,
                                b.height() * sy));
    if (textHeight > 0) {
        QFont f = painter.font();
        // The text font is 85% of the band, at least one pixel: a 20-pixel band gives a 17-pixel
        // font.
        f.setPixelSize(qMax(1, int(textHeight * 0.85)));
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(target.left(), barsArea.bottom(), target.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, d.text);
    }
    painter.restore();
}

} // namespace BarcodeSymbol
