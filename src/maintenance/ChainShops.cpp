/*
 * Reads, searches, numbers, stores and deletes the rows of the shop table. columns() fixes the
 * order of the nine stored fields and values() gives a shop's fields in that same order, so Find,
 * the insert in Save and the RowEdit loop all match a field to its column by position. Save first
 * checks the name and its uniqueness, then either inserts a new row and writes back its id, or
 * hands the fields of `read` and of the edited shop to RowEdit; any outcome other than Stored
 * becomes the other-workstation message.
 */
#include "ChainShops.h"

#include "db/Database.h"
#include "db/RowEdit.h"
#include "db/SqlFragment.h"
#include "framework/TZelvorin.h"

namespace chainshops {
namespace {
const QString kTable = QStringLiteral("店面信息");
QString q(const QString &n) { return Dialect::quoteIdent(n); }
const QStringList &columns()
{
    static const QStringList c = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("分店地址"),
                                  QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("传真号码"),
                                  QStringLiteral("联系手机"), QStringLiteral("联系邮箱"), QStringLiteral("备注")};
    return c;
}
// Only the number and the name are trimmed; the other fields are stored as entered. The order must
// stay that of columns(), since Save indexes both lists together.
QStringList values(const Shop &s)
{
    return {s.number.trimmed(), s.name.trimmed(), s.address, s.contact, s.phone, s.fax, s.mobile, s.email, s.note};
}
} // namespace

QVector<Shop> Load(Database &db) { return Find(db, QString()); }

QVector<Shop> Find(Database &db, const QString &textIn)
{
    QStringList cols;
    for (const QString &c : columns()) cols << q(c);
    QString where;
    QVariantList params;
    const QString text = textIn.trimmed();
    if (!text.isEmpty()) {
        QString pattern = text;
        // The backslash is doubled first, so the escapes added next for "%" and "_" are not
        // doubled again: "a_1%" becomes "%a\_1\%%", which matches only the literal text.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
        where = QStringLiteral(" WHERE %1 LIKE ? ESCAPE '\\' OR %2 LIKE ? ESCAPE '\\'").arg(q(QStringLiteral("编号")), q(QStringLiteral("名称")));
        params << pattern << pattern;
    }
    // ID is selected first, so row[0] is the key and row[i + 1] is columns()[i].
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3%4 ORDER BY %1").arg(q(QStringLiteral("ID")), cols.join(','), q(kTable), where), params);
    QVector<Shop> r;
    for (const auto &row : rs.rows) {
        Shop s;
        s.id = row[0].toLongLong();
        QString *f[] = {&s.number, &s.name, &s.address, &s.contact, &s.phone, &s.fax, &s.mobile, &s.email, &s.note};
        // The nine pointers follow the order of columns(); a column added there needs a field
        // added here as well.
        for (int i = 0; i < 9; ++i) *f[i] = row[i + 1].toString();
        r << s;
    }
    return r;
}

QString NextNumber(TZelvorin &z)
{
    // Four digits counted from "0001" after the unit code.
    return z.NextRecordNo(kTable, QStringLiteral("0001"), 4, QString(), QString(), SqlFragment(), QStringLiteral("编号"));
}

QString Save(Database &db, const Shop &read, Shop &shop)
{
    if (shop.name.trimmed().isEmpty()) return QStringLiteral("连锁店名称不能为空，请你重新输入");
    // Looks for another row carrying the same trimmed name; `shop.id` keeps the shop's own row out
    // of the match when it is being edited.
    const QVariant other = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND %1<>?")
                                         .arg(q(QStringLiteral("ID")), q(kTable), q(QStringLiteral("名称"))),
                                     {shop.name.trimmed(), shop.id});
    // No matching row gives an invalid or null value, so only a real ID means the name is already
    // taken.
    if (other.isValid() && !other.isNull()) return QStringLiteral("该连锁店名称已经存在，请你重新输入");
    const QStringList now = values(shop);
    if (shop.id == 0) {
        QStringList cols, marks;
        QVariantList params;
        for (int i = 0; i < columns().size(); ++i) {
            cols << q(columns()[i]);
            marks << QStringLiteral("?");
            params << now[i];
        }
        shop.id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(kTable), cols.join(','), marks.join(',')), params);
        return QString();
    }
    const QStringList before = values(read);
    RowEdit e(kTable, QStringLiteral("ID"), shop.id);
    // Each column gets the value as read and the value now; Save trusts RowEdit to write only what
    // changed.
    for (int i = 0; i < columns().size(); ++i) e.change(columns()[i], before[i], now[i]);
    if (e.run(db) != RowEdit::Outcome::Stored) return QStringLiteral("该连锁店信息已被其它工作站修改或删除,没有保存,请刷新后重新修改");
    return QString();
}

void Remove(Database &db, qint64 id)
{
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(q(kTable), q(QStringLiteral("ID"))), {id});
}

} // namespace chainshops
