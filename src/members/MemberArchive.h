#pragma once
// The member archive ("会员档案"): numbering, the checks of a save, the
// introducer bonus and loop check, the cascade of a changed identity, the
// member password, deletion and the look-ups of the picker. Lists and
// look-ups name their columns: the photo bytes ("IMAGE") are read only by
// LoadPhotoBytes, and "密码" only by the password check.
#include "db/Money.h"
#include "db/SqlFragment.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
class TDM;
struct RowSet;

namespace members {

inline QString NoCardType() { return QStringLiteral("无卡会员"); }
inline QString StatusActive() { return QStringLiteral("生效中"); }
inline QString StatusExpired() { return QStringLiteral("已到期"); }
inline QString LoopMessage() { return QStringLiteral("介绍人出现循环错误,不能互为介绍人"); }

// One member row as the member dialog edits it (without photo bytes and password).
struct MemberRecord {
    qint64 id = 0;   // 0: not stored yet
    QString 编号, 卡号, 姓名, 店号, 性别;
    QDate 出生日期;
    QString 类型, 状态, 所在单位, 所在部门, 有效证件, 证件号码, 联系电话, 联系手机, 联系邮箱, 其它联系方式, 住址, 备注;
    QDate 登记日期;
    QString 操作员;
    Money 办卡押金, 卡内金额, 购买总额, 充值总额;
    double 卡内次数 = 0, 积分 = 0, 积分余数 = 0, 购买数量 = 0;
    int 充值次数 = 0;
    bool 是否根据积分自动升级 = true, 是否有期限限制 = false;
    QDate 到期日期;
    QString 介绍人编号, 介绍人卡号, 介绍人姓名, 照片;
};

// What a save changes besides the fields.
struct MemberSaveExtras {
    std::optional<QString> password;     // a new password (clear text, hashed when stored)
    bool photoChanged = false;           // "照片" and "IMAGE" are written from the two below
    QByteArray photoBytes;               // empty: no picture
    bool proposedNumber = false;         // the number was offered by the window: a taken one gives way
};

// The field a failed check points at.
enum class MemberField { None, Number, Type, Expiry, CardNo, Introducer };

struct CheckResult {
    QString message;                     // empty: passed
    MemberField field = MemberField::None;
    QString column;                      // the column of a text its field cannot hold
    bool changedMeanwhile = false;       // another workstation changed a changed field: nothing stored
    bool gone = false;                   // the member was deleted meanwhile: nothing stored
    bool ok() const { return message.isEmpty(); }
};

inline QString ChangedMeanwhileMessage() { return QStringLiteral("该会员信息已被修改,请重新读取"); }
inline QString GoneMessage() { return QStringLiteral("该会员已经被删除"); }

// The columns of the member list and picker, in the list's order ("IMAGE",
// "密码" and "照片" are not among them).
const QStringList &ListColumns();
// The columns a query dialog over the archive must not offer.
QStringList QueryExcludedColumns();

// The next member number: shop number (when withPrefix) + five digits.
QString NextMemberNo(TDM &dm, bool withPrefix = true);
// A new member with the defaults of the dialog.
MemberRecord NewMember(TDM &dm);
// Reads one member; nullopt when the row is gone.
std::optional<MemberRecord> LoadMember(Database &db, qint64 id);
std::optional<MemberRecord> FindMemberByNo(Database &db, const QString &number);
QByteArray LoadPhotoBytes(Database &db, qint64 id);

// The status the dialog shows after a date or the time limit changed:
// only "生效中" and "已到期" are derived; other states stay.
QString DerivedStatus(const QString &status, bool limited, const QDate &expiry, const QDate &today);

// The checks of a save, in the dialog's order (the number, the type, the
// expiry date, the number and card uniqueness, the introducer loop). An
// empty number is not checked here (the dialog numbers it afresh).
CheckResult CheckMember(Database &db, const MemberRecord &m, const MemberRecord *original);
// True when choosing `introducerNo` as the introducer of the member numbered
// `memberNo` (or previously numbered `oldNo`) closes a loop: the chain of
// introducers from `introducerNo` comes back to the member.
bool IntroducerLoops(Database &db, const QString &memberNo, const QString &oldNo, const QString &introducerNo);

// Stores the member in one transaction: the row; for a new member with an
// introducer the one-off bonus (when the parameter is on); for an edited one
// the cascade of a changed number, card or name to every table that holds
// them; the log line. A check that fails (also a clash the database itself
// reports) comes back as its message, nothing stored. Unexpected failures
// raise ZvError and change nothing. m.id and m.编号 receive the stored values.
//
// An edited member is written only in the fields the dialog lets the
// operator change and that differ from `original`, each on condition that
// it still holds what the dialog read. Balance, points, counters, totals,
// the deposit, the registration and the state the dialog did not change are
// never written here: sales, recharges and card operations move them by
// relative updates. A changed field that another workstation changed
// meanwhile gives ChangedMeanwhileMessage(), a deleted member GoneMessage(),
// and nothing is stored.
CheckResult SaveMember(TDM &dm, MemberRecord &m, const MemberRecord *original, const MemberSaveExtras &extras = {});

// The member list's deletion: refused (message) for a "无卡会员" member.
QString DeleteRefusal(const QString &type);
// Deletes a member with its log line (one transaction).
void DeleteMember(TDM &dm, qint64 id);

// The member password prompt's check: true when `typed` is the member's
// password (an empty stored password matches only an empty entry). A
// password still stored as clear text is replaced by its hash on success.
bool CheckMemberPassword(Database &db, const QString &memberNo, const QString &typed);
// Sets or clears a member's password (stored as a hash; empty clears it).
void SetMemberPassword(TDM &dm, const QString &memberNo, const QString &password);

// The picker: members under `condition` whose number, card number or name
// holds `fragment` (all when empty), ordered by number, at most `limit` rows,
// columns "ID","编号","卡号","姓名","类型","状态","联系电话","联系手机".
RowSet PickerRows(Database &db, const SqlFragment &condition, const QString &fragment, int limit = 300);
// The condition the introducer pickers use: members that are not "无卡会员".
SqlFragment IntroducerCondition();

// The shops a member can be registered at: "店铺编号" of this shop and
// "编号" of the chain's shops, with their names ("编号 名称").
QStringList ShopChoices(Database &db, const QString &ownShopNo, const QString &ownShopName);

} // namespace members
