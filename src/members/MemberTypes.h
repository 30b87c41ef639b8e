#pragma once
// The member types ("会员类型", shown as levels "会员级别"): points band and
// discount of each level. The type "无卡会员" keeps its name and stays.
#include <QString>
#include <QVector>

class Database;
class TDM;

namespace members {

struct MemberType {
    qint64 id = 0;
    QString name;
    int lower = 0, upper = 0, discount = 100;
};

// The field a failed check points at.
enum class TypeField { None, Name, Lower, Upper, Discount };

struct TypeCheck {
    QString message;
    TypeField field = TypeField::None;
    bool ok() const { return message.isEmpty(); }
};

QVector<MemberType> ListMemberTypes(Database &db);
// The names of the types, in level order (the member dialog's type list).
QStringList MemberTypeNames(Database &db);
// The lower bound of a level added after the last one: the last level's
// upper bound, 0 when there is none.
int NextLowerBound(Database &db);

// The level editor's checks of the four texts, in its order; *out receives
// the values when they pass. A text that is not a whole number is refused
// with the message of an empty field's kind ("... 必须是整数").
TypeCheck CheckMemberType(const QString &name, const QString &lower, const QString &upper, const QString &discount,
                          MemberType *out);
// Stores a level with its log line; a renamed level is carried to the
// members of that type in the same transaction. `original` is null for a
// new level. Returns the key. An edited level is written only in the values
// that differ from `original` (as the window read it), on condition that
// they still hold what was read: when another workstation changed one of
// them or deleted the level meanwhile nothing is stored, 0 comes back and
// *refusal says why.
qint64 SaveMemberType(TDM &dm, MemberType t, const MemberType *original, QString *refusal = nullptr);
// "无卡会员的类型不能被删除" for the reserved type, else empty.
QString MemberTypeDeleteRefusal(const MemberType &t);
void DeleteMemberType(TDM &dm, const MemberType &t);

} // namespace members
