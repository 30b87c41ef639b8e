#pragma once
#include "core/TDM.h"
#include "sales/SalePosting.h"

#include <QByteArray>
#include <QStringList>

// The printed sale receipt: its lines, by byte width in the GBK code page
// (a Chinese character is two bytes), for the receipt printer on a port or
// an ordinary printer through the printing engine.
namespace SaleReceiptLayout {

struct Data {
    QString title1, title2, footer1, footer2, footer3;
    QString posNo;
    QString number;              // the receipt number as posted
    QDateTime now;               // the moment printed on the receipt
    SaleMember member;
    QVector<SaleLine> lines;
    QString totalQuantity;       // as shown
    Money listTotal, discountTotal, cash, card, change;
    Money total;                 // the amount due (a return's "合计总额")
    QString remark;
    SaleDirection direction = SaleDirection::Sale;   // a return prints its refunds

    // The figures of a posted receipt.
    static Data From(const SystemParameters &param, const QString &posNo, const SaleReceipt &receipt,
                     const SalePosting::Result &posted, const QString &remark, const QDateTime &now = QDateTime::currentDateTime());
};

// The receipt's text lines (no printer commands, no paper feed).
// `ordinaryPrinter` selects the wider columns of the ordinary printer.
QStringList Lines(const Data &data, bool ordinaryPrinter);

// The bytes for a receipt printer on a port: ESC "@", the lines in GBK,
// each ended by CR LF, then `feedLines` feeds (a CR and the line end each).
QByteArray PortBytes(const QStringList &lines, int feedLines);

// The lines for the printing engine: the receipt lines, `feedLines` empty
// lines and a final line of two blanks.
QStringList OrdinaryPrinterLines(const QStringList &lines, int feedLines);

// Appends blanks and keeps the first `width` bytes (a character that would
// be cut in half is dropped and its place filled with a blank).
QString CutText(const QString &text, int width);

} // namespace SaleReceiptLayout
