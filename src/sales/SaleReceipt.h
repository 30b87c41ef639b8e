#pragma once
#include "sales/SaleGoods.h"
#include "sales/SaleLine.h"
#include "sales/SaleMember.h"

#include <QDateTime>
#include <QVector>
#include <optional>

// Which way goods go: sold to the customer, or taken back from them. The
// return shares the sale's receipt, pricing, holds and posting; where they
// differ (texts, tables, signs) the direction says which.
enum class SaleDirection { Sale, Return };

// The box of the sale window that a refusal sends the cashier back to.
enum class SaleField { None, Member, Goods, Quantity, Price, Rate, List, Cash, Card };

// The outcome of a cashier's action on the receipt: empty message = done.
struct SaleResult {
    QString message;
    SaleField focus = SaleField::None;
    bool changed = false;          // a line was added or changed
    bool ok() const { return message.isEmpty(); }
    static SaleResult refuse(const QString &m, SaleField f) { return {m, f, false}; }
};

// The open receipt of the sale window: its number and start, the member,
// the lines and their totals. Nothing here touches the database.
class SaleReceipt {
public:
    SaleDirection direction = SaleDirection::Sale;   // kept by NewReceipt
    bool isReturn() const { return direction == SaleDirection::Return; }
    QString number;                // "NO." + operator number + POS number + "yyMMddhhmmss"
    QDateTime startTime;
    SaleMember member;
    QVector<SaleLine> lines;
    double totalQuantity = 0;
    Money totalAmount;
    // Goods looked up while a price or rate is still to be typed for it.
    std::optional<SaleGoods> pending;

    // The receipt number of a sale started at `time`.
    static QString ReceiptNumber(const QString &operatorNo, const QString &posNo, const QDateTime &time);

    // Empties the receipt: no member (rate 100), no lines, zero totals, no
    // pending entry, a new number and start time.
    void NewReceipt(const QString &operatorNo, const QString &posNo, const QDateTime &now = QDateTime::currentDateTime());
    bool hasLines() const { return !lines.isEmpty(); }
    // Blanks every member item; the member rate becomes 100.
    void ClearMember() { member = SaleMember(); }

    // Adds the line and its quantity and amount to the totals.
    void AppendLine(const SaleLine &line);
    // Enter in the quantity box: the last line gets the quantity.
    SaleResult ChangeLastQuantity(const QString &quantityText);
    // Enter in the price box. With a pending goods item a new line at the
    // typed price is added (quantity from the quantity box); otherwise the
    // last line is re-priced at its own quantity.
    SaleResult RepriceLastLine(const QString &priceText, const QString &quantityText);
    // Enter in the rate box, the same way for a typed rate.
    SaleResult RerateLastLine(const QString &rateText, const QString &quantityText);
    // F9: removes the line at `index` (0-based); false when there is none.
    bool RemoveSelectedLine(int index);

    QString totalQuantityText() const;
    // Sums over the lines.
    double sumQuantity() const;
    Money sumAmount() const;
    Money listTotal() const;
    Money discountTotal() const;
    Money profitTotal() const;

    // A number reserved by a posting whose outcome could not be learnt (the
    // commit's answer was lost); the next posting first looks for it.
    QString reservedNumber;
    // ... and the time that posting wrote with it (a sale journaled after
    // such a posting keeps both, so the sender can find it on the server).
    QDateTime reservedTime;
};
