#pragma once
// The small name tables of the member area: units ("会员单位类型"),
// departments ("会员部门类型") and ID document kinds ("证件类型"). A renamed
// entry is carried to every table that holds it, in one transaction.
#include <QString>
#include <QVector>

class Database;
class TDM;

namespace members {

struct LookupKind {
    QString table;          // "会员单位类型"
    QString column;         // the members' column that holds the name: "所在单位"
    QString classification; // the log's word: "单位类型"
    QString emptyMessage;
    QString duplicateMessage;
};
const LookupKind &UnitKind();
const LookupKind &DepartmentKind();
const LookupKind &DocumentKind();

struct LookupEntry {
    qint64 id = 0;
    QString name;
};

class MemberLookupTable {
public:
    explicit MemberLookupTable(const LookupKind &kind) : m_kind(kind) {}
    const LookupKind &kind() const { return m_kind; }

    QVector<LookupEntry> list(Database &db) const;
    QStringList names(Database &db) const;
    // The save check: the message, or empty when the name may be stored
    // (not empty, not taken when adding, fits its column).
    QString check(Database &db, const QString &name, bool adding) const;
    // Stores the entry with its log line; a rename is carried to every table
    // with the referring column. Returns the key. An edited entry is renamed
    // only while it still holds the name `original` read: when another
    // workstation renamed or deleted it meanwhile nothing is stored, 0 comes
    // back and *refusal says why.
    qint64 save(TDM &dm, const LookupEntry &entry, const LookupEntry *original, QString *refusal = nullptr) const;
    void remove(TDM &dm, const LookupEntry &entry) const;

private:
    LookupKind m_kind;
};

} // namespace members
