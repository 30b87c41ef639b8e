#pragma once
// The money and card operations on a member: recharge, deposit payments and
// refunds, points gifts, loss and its restoration, cancellation and its
// restoration, card change and password change. Each runs in one
// transaction. Balances, points and deposits move by relative updates on the
// member's row that re-check, in the same statement, the state the operator
// saw; when the row changed meanwhile nothing is written and the result
// carries ChangedMeanwhileMessage(). Receipts and the cash drawer come after
// the commit (the window's business).
#include "core/TDM.h"
#include "devices/Receipt.h"
#include "members/MemberArchive.h"

#include <QDate>
#include <optional>

namespace members {

inline QString StatusLost() { return QStringLiteral("已挂失"); }
inline QString StatusCancelled() { return QStringLiteral("已注销"); }

// Who acts and under which parameters.
struct MoneyContext {
    Database *db = nullptr;
    QString shopNo = QStringLiteral("0001");
    QString operatorName;
    QString posNo = QStringLiteral("001");
    SystemParameters param;
    QDate today = QDate::currentDate();
    static MoneyContext FromDM(TDM &dm);
};

// The member of a typed number or card number under the window's condition
// (the same as its picker's); nullopt when none.
std::optional<MemberRecord> FindMember(Database &db, const QString &text, const SqlFragment &condition = {});
// Whether the member has a password (a non-empty "密码").
bool HasPassword(Database &db, const QString &memberNo);
// The walk-in members are not listed by the card windows' pickers.
SqlFragment NotWalkInType();
SqlFragment NotWalkInName();

// The status a restored member takes: "已到期" when its time limit has
// reached today (a card expiring today is expired), else "生效中".
QString RestoredStatus(bool limited, const QDate &expiry, const QDate &today);

struct OpResult {
    QString message;                 // empty: done
    bool ok() const { return message.isEmpty(); }
};

// --- Recharge ---------------------------------------------------------------
struct RechargeResult : OpResult {
    Money balanceBefore, amount, bonus, total, balanceAfter;
    double points = 0;               // points earned by the recharge
    QString no, card, name;
    QDate date;
};
// Checks of the amount text: "充值金额不能为空，请您重新输入" / "充值金额不能为零，请您重新输入"
// / a text that is no amount.
QString CheckRechargeAmount(const QString &text);
// Credits amount + bonus to an active member, counts the recharge, gives
// the recharge's points (when points are earned at recharge) and the
// introducers' shares, re-types the members whose points changed, records
// the row and the log line.
RechargeResult Recharge(const MoneyContext &ctx, const MemberRecord &m, Money amount, Money bonus, const QString &remark);
// The recharge receipt (32 columns).
zv::Receipt RechargeReceipt(const SystemParameters &param, const RechargeResult &r, const QString &operatorName);

// --- Deposits ---------------------------------------------------------------
QString DepositRefundCaption();      // "退回押金"
QString DepositPaymentCaption();     // "交纳押金"
struct DepositResult : OpResult {
    Money signedAmount;
    QString kind, no, card, name;
    QDate date;
};
QString CheckDepositAmount(const QString &text);
DepositResult Deposit(const MoneyContext &ctx, const MemberRecord &m, bool refund, Money amount, const QString &remark);
zv::Receipt DepositReceipt(const SystemParameters &param, const DepositResult &r, const QString &operatorName);

// --- Loss and cancellation ----------------------------------------------------
// The refusal of a member for the loss window (empty: accepted).
QString LossRefusal(const QString &status, bool restoring);
OpResult ReportLoss(const MoneyContext &ctx, const MemberRecord &m);
OpResult RestoreLoss(const MoneyContext &ctx, const MemberRecord &m);

QString CancelRefusal(const QString &status, bool restoring);
// The refund checks: a refund within what the member holds; a minus sign
// only when the held amount is negative, and then exactly that amount.
QString CheckRefund(Money refund, Money held, bool deposit);
OpResult CancelMember(const MoneyContext &ctx, const MemberRecord &m, const QDate &date, Money depositRefund, Money balanceRefund);
QString CheckCollected(Money collected, bool deposit);
OpResult RestoreCancelled(const MoneyContext &ctx, const MemberRecord &m, const QDate &date, Money depositCollected,
                          Money balanceCollected);

// --- Card and password ----------------------------------------------------------
QString CardChangeRefusal(const QString &status);
OpResult ChangeCard(const MoneyContext &ctx, const MemberRecord &m, const QString &newCard, const QDate &date,
                    const QString &remark);
// Sets a new password (hashed) for a member not cancelled.
OpResult ChangePassword(const MoneyContext &ctx, const MemberRecord &m, const QString &password);

// --- Points gifts ---------------------------------------------------------------
struct GiftArticle {
    QString 编号, 条形码, 辅助条码, 名称, 类型;
    Money 零售价;
    bool isEmpty() const { return 编号.isEmpty(); }
};
QString GiftRefusal(const QString &status);
// The checks of the points typed (whole positive points within `held`);
// *points receives them.
QString CheckGiftPoints(const QString &text, double held, qint64 *points);
OpResult GivePointsGift(const MoneyContext &ctx, const MemberRecord &m, qint64 points, const GiftArticle &article,
                        const QString &remark);

} // namespace members

namespace members {
// The gift article search: the data module's goods search for the text,
// ordered by number (at most `limit` rows).
SqlFragment GiftSearchStatement(TDM &dm, const QString &text);
// One article by number; nullopt when none. *stock receives its stock.
std::optional<GiftArticle> LoadGiftArticle(Database &db, const QString &number, double *stock);
GiftArticle GiftArticleFrom(const RowSet &rows, int row, double *stock);
} // namespace members
