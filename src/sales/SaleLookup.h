#pragma once
#include "core/TDM.h"
#include "sales/SaleReceipt.h"

#include <QVector>

// The look-ups of the sale window: the member by number or card, the walk-in
// member, and the goods by the goods search, priced and added to the receipt.
namespace SaleLookup {

// The member chosen by a member look-up.
struct MemberResult {
    QString message;                // a refusal; empty when a member was found
    SaleField focus = SaleField::None;
    SaleMember member;
    bool passwordRequired = false;  // ask for the member password first
    QString storedPassword;         // what the typed password is checked against
    QString debtNotice;             // information to show when the card is in debt
    bool ok() const { return message.isEmpty(); }
};

QString MemberSwitchRefusal(SaleDirection direction = SaleDirection::Sale);

// Enter in the member box: the member whose number or card number is the
// trimmed text. Refused while the receipt has lines, for an unknown or blank
// text, and, for a sale, for cancelled, lost or expired cards (a return
// takes them: their refund is still owed).
MemberResult SelectMember(Database &db, const SaleReceipt &receipt, const QString &text);
// The walk-in member ("无卡会员"), or the placeholder "000000000" when the
// database has no such member record.
MemberResult SelectNoCardMember(Database &db, const SaleReceipt &receipt);
// True when the typed member password matches the stored one (a hash, or an
// older clear-text value compared exactly).
bool MemberPasswordMatches(const QString &stored, const QString &typed);
// "折扣率" of the member type, 100 when the type has no row.
double MemberTypeRate(Database &db, const QString &typeName);

// The line-entry state of the window when Enter is pressed in the goods box.
struct GoodsEntry {
    QString quantity = QStringLiteral("1");
    bool gift = false;
    bool specifiedPrice = false;
    bool specifiedRate = false;
};

// What Enter in the goods box led to.
struct GoodsResult {
    enum class Kind {
        Refused,        // message and focus say why
        Several,        // several goods match: offer `choices` (the statement) in the selection list
        Added,          // the priced line was added to the receipt
        ReceiptAdded,   // a return: every line of the sale receipt typed was added
        AwaitPrice,     // the goods wait for a typed price (price box gets `priceText`)
        AwaitRate       // the goods wait for a typed rate (price box `priceText`, rate box `rateText`)
    } kind = Kind::Refused;
    QString message;
    SaleField focus = SaleField::None;
    SqlFragment choices;            // the goods search with the sale's condition and order
    SaleGoods goods;
    QString priceText, rateText;
    int linesAdded = 0;             // ReceiptAdded: how many
    int returnedBefore = 0;         // ReceiptAdded: lines of that receipt that look returned already
};

// Enter in the goods box with `text`. With one match the goods are checked,
// priced (PriceGoodsLine) and added (AppendLine), or left pending for a
// typed price or rate. `rateBox` is the rate box's current text.
// A return (the receipt's direction) first takes the text as a sale receipt
// number, with or without "NO.", and brings in every line of that receipt
// at its sold price and quantity; otherwise it finds goods as a sale does,
// cancelled goods and goods out of stock included.
GoodsResult LookupGoods(TDM &dm, SaleReceipt &receipt, const QString &text, const GoodsEntry &entry,
                        const QString &rateBox = QString());
// The same on another connection with the same tables (the till's local
// copy while the server cannot be reached): the goods search, the category
// rates and the sale's receipt look-ups read `db`; the parameters and the
// goods filter are the data module's.
GoodsResult LookupGoodsOn(TDM &dm, Database &db, SaleReceipt &receipt, const QString &text, const GoodsEntry &entry,
                          const QString &rateBox = QString());
// The goods number picked in the selection list ("<NONE>" when it was
// cancelled; a value holding "|" is cut at the first "|"), then as above.
GoodsResult PickGoods(TDM &dm, SaleReceipt &receipt, const QString &picked, const GoodsEntry &entry,
                      const QString &rateBox = QString());
GoodsResult PickGoodsOn(TDM &dm, Database &db, SaleReceipt &receipt, const QString &picked, const GoodsEntry &entry,
                        const QString &rateBox = QString());

// "打折率" of a goods category in "销售分类打折信息"; empty without a row
// (an empty rate counts as 100).
std::optional<double> CategoryRate(Database &db, const QString &category);

// The lines of a sale receipt as return lines (the text as typed, or with
// "NO." before it), in their order; the points and discount flags from the
// goods records. Empty when no such receipt.
QVector<SaleLine> SaleReceiptLines(Database &db, const QString &number);

// How many lines of the sale receipt (typed as above) look returned
// already: return lines of the same member, made at or after the sale, of
// a goods item of the receipt at the same unit price. A receipt may be
// returned again; the window warns first.
int ReturnedBefore(Database &db, const QString &number, const QVector<SaleLine> &lines);

// The warning the return window shows before it keeps such lines.
QString ReturnedBeforeQuestion();

} // namespace SaleLookup
