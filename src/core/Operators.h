#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class TDM;

// One row of "管理员档案" as the operator window shows it.
struct OperatorRow {
    qint64 id = 0;
    QString no;          // "编号"
    QString name;        // "姓名", the login name
    QString rightType;   // "权限类型"
};

// One row of "操作权限": the type name and its Boolean right columns.
struct RightsTypeRow {
    qint64 id = 0;
    QString name;                    // "类型名称"
    QHash<QString, bool> rights;     // right column -> granted
};

// Operators, their passwords and the rights types. Passwords are kept as
// Argon2id hashes; the encoded form of older databases is still read and is
// replaced by a hash at the next successful login.
namespace Operators {

// --- Login ----------------------------------------------------------------
enum class LoginResult {
    Success,
    NoSuchOperator,   // "找不到该管理员,请您重新输入"
    WrongPassword,    // "该管理员密码输入有误,请您重新输入"
    NoRights,         // the rights type has no row: the program ends
};
QString NoSuchOperatorMessage();
QString WrongPasswordMessage();
QString NoRightsMessage();

// The trimmed "姓名" of every operator, in table order.
QStringList OperatorNames(Database &db);

// True when the typed password is the one stored in "密码": a hash, a value
// in the legacy encoded form, or NULL/empty for an empty password. A
// non-empty stored value that is neither a hash nor a decodable legacy code
// matches no password.
bool PasswordMatches(const QVariant &stored, const QString &typed);

// Checks name and password; on success sets OperatorNo, OperatorName,
// OperatorPassword, OperatorRightType and opens the rights record
// (dm.ADOQuery1). A stored value that is not yet a hash is replaced by one.
LoginResult Login(TDM &dm, const QString &name, const QString &password);

// --- Operator archive --------------------------------------------------------
QList<OperatorRow> ListOperators(Database &db);
// Every "类型名称" of "操作权限", in table order.
QStringList RightTypeNames(Database &db);
// The next free "编号": four digits, first "0001".
QString NextOperatorNo(TDM &dm);
bool OperatorNoExists(Database &db, const QString &no);
bool OperatorNameExists(Database &db, const QString &name);

// Adds the operator with the hash of `password` and writes the log line;
// returns the new key. Number and name are stored trimmed. When the name is
// that of the logged-in operator the rights record is re-opened. With
// `renumberIfTaken` (the number is the one NextOperatorNo proposed) a number
// that another workstation saved meanwhile gives way to the next free one;
// *savedNo receives the number stored.
qint64 AddOperator(TDM &dm, const OperatorRow &row, const QString &password, bool renumberIfTaken = false,
                   QString *savedNo = nullptr);
// Stores number, name and rights type of the row with the same key: only
// those that differ from `original` (the row as the window read it; when
// null, as it is now), on condition that they still hold what was read.
// Returns an empty text, or ChangedMeanwhileMessage() / GoneMessage() when
// another workstation changed or deleted the row meanwhile (nothing stored).
QString UpdateOperator(TDM &dm, const OperatorRow &row, const OperatorRow *original = nullptr);
QString ChangedMeanwhileMessage();
QString GoneMessage();
void DeleteOperator(TDM &dm, const OperatorRow &row);

// The logged-in operator's own password: stores the hash in the row of the
// login (dm.OperatorId), then keeps the clear text in dm.OperatorPassword for
// the confirmation dialogs. False, and nothing changed, when that row is
// gone.
bool ChangeOwnPassword(TDM &dm, const QString &newPassword);
QString OwnRowMissingMessage();

// --- Rights types ---------------------------------------------------------------
// The Boolean columns of "操作权限", in column order.
QStringList RightColumnsOf(Database &db);
// The caption of a right column in the rights-type window.
QString RightCaption(const QString &column);

QList<RightsTypeRow> ListRightsTypes(Database &db);
bool RightsTypeExists(Database &db, const QString &name);
// Adds or stores a rights type with its log line. When the saved name is
// the type of the open rights record, that record is re-opened so the
// changed rights take effect at once.
qint64 AddRightsType(TDM &dm, const RightsTypeRow &row);
void UpdateRightsType(TDM &dm, const RightsTypeRow &row);
void DeleteRightsType(TDM &dm, const RightsTypeRow &row);

} // namespace Operators
