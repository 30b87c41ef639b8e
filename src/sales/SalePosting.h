#pragma once
#include "core/TDM.h"
#include "members/MemberPoints.h"
#include "sales/SaleReceipt.h"

#include <functional>

// Who posts and under which parameters: the data module's values, or a
// connection of its own (another till, a benchmark writer).
struct SaleContext {
    Database *db = nullptr;
    QString shopNo = QStringLiteral("0001");
    QString operatorNo, operatorName;
    QString posNo = QStringLiteral("001");
    SystemParameters param;

    static SaleContext FromDM(TDM &dm);
};

// The settlement dialog's values.
struct SalePayment {
    Money cash, card, change;
    QString remark;
};

// The posting of a settled receipt: the sale lines, the stock and sales
// counters of the goods, the receipt row, the member's totals, balance and
// points, the introducers' points, the member levels and the log line, all
// in one transaction.
namespace SalePosting {

struct Options {
    QDateTime now;                                  // the moment of posting; the current time when invalid
    int maxAttempts = 12;                           // tries on a lock conflict between tills
    // A sale a till made while the server could not be reached, sent now:
    // the money has been taken, so a refusal the member's current row would
    // give (cancelled, lost or expired card, a balance another till spent
    // meanwhile, a member gone) does not stop it; it is posted and the
    // reason comes back in Result::refusedOffline.
    bool takenOffline = false;
    // Test hooks: called after each write statement (1-based count), and
    // after the commit (as if its answer were lost when it throws).
    std::function<void(int)> afterStatement;
    std::function<void()> afterCommit;
};

struct Result {
    QString message;                 // a refusal found against the member's current row; nothing written
    SaleField focus = SaleField::None;
    bool alreadyPosted = false;      // an earlier attempt of this receipt had been committed
    QString refusedOffline;          // Options::takenOffline: why it would have been refused (empty: it would not)
    QString number;                  // "单号" as written (with "-2", "-3"... after a clash)
    QDateTime time;
    Money total, cash, card, change;
    Money balanceBefore, balanceAfter;
    double points = 0;               // points earned by the buyer
    int statements = 0;              // write statements of the posting
    int attempts = 0;
    bool ok() const { return message.isEmpty(); }
};

// A receipt's totals over its lines: quantity, amount, list amount,
// discount and profit, and what earns points (points by quantity count the
// whole items of a fractional quantity).
struct ReceiptTotals {
    double quantity = 0;
    Money total, listTotal, discountTotal, profitTotal, pointsAmount;
    qint64 pointsQuantity = 0;
    static ReceiptTotals Of(const QVector<SaleLine> &lines);
    // The whole receipt's rate in percent of its list amount (0 when that is 0).
    double wholeRate() const;
};

// The buyer's points for a sale, or those a return takes back (the
// members' points engine).
using Points = members::Points;
// Points for an eligible amount and whole quantity under the parameters,
// with the member's stored remainder. A return takes back the whole part of
// (its points - the stored remainder) and stores the rest, negated, as the
// remainder: remainder 0.5 and a return worth 3.7 points take 3 points and
// leave -0.2.
Points ComputePoints(const SystemParameters &param, Money amount, qint64 quantity, double storedRemainder,
                     SaleDirection direction = SaleDirection::Sale);
// The introducer's share of `points` (two decimals); 0 when the share value is 0 or less.
double IntroducerShare(double points, double shareValue);

// Posts the receipt. Refusals (member cancelled, lost or expired meanwhile,
// card balance no longer sufficient, member gone) come back in the result
// with nothing written; database failures raise ZvError with nothing
// written. Posting the same receipt again after an error posts it exactly
// once.
Result PostSale(const SaleContext &context, SaleReceipt &receipt, const SalePayment &payment, const Options &options = {});

// The log line of a sale (of a return: "[商品销售退货],...").
QString LogEvent(const QString &number, const SaleMember &member, const QString &quantity, Money total,
                 SaleDirection direction = SaleDirection::Sale);

// Posts a return receipt in one transaction: the return lines, the goods'
// stock up and sales counters down, the return receipt row, the member's
// purchase totals and points down and the card refund onto the balance,
// the introducers' points taken back, the member levels and the log line.
// The member is read again in the transaction (a cancelled, lost or expired
// card still takes its refund; a member gone is refused with nothing
// written). As PostSale, posting the same receipt again after an error posts
// it exactly once; `payment` holds the cash and card refunds.
Result PostReturn(const SaleContext &context, SaleReceipt &receipt, const SalePayment &payment, const Options &options = {});

} // namespace SalePosting
