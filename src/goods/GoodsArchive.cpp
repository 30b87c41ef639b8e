/*
 * Checks, stores and changes rows of the goods table through the data module's database. Check
 * validates a GoodsRecord field by field in a fixed order and returns the first failure, filling
 * in a missing number on the way. Save inserts a new row, or for a stored row runs a RowEdit that
 * writes only the changed fields on condition they still hold what the dialog read. After such an
 * edit, Save copies a changed identity (number, name, bar codes, type) into every table that has a
 * "商品编号" column, all in one transaction. Load reads a row back into the text fields the dialog
 * edits, and the other functions delete rows, flag them cancelled and give the list's sum
 * expressions and captions.
 */
#include "GoodsArchive.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/RowEdit.h"
#include "db/ZvError.h"

#include <QSqlQuery>
#include <cmath>

namespace GoodsArchive {

namespace {

// Goods numbers have kWidth digits, starting from kStart; both go to NextRecordNo.
const QString kStart = QStringLiteral("0000001");
constexpr int kWidth = 7;

QString q(const QString &name) { return Dialect::quoteIdent(name); }

QString numberFormatMessage(const QString &field)
{
    return QStringLiteral("[%1]输入的格式有误,必须为数字型,请您重新输入").arg(field);
}

// The text is trimmed before reading, and non-finite results such as infinity are refused. *value
// is written only on success, and a null value makes this a plain check.
bool parseNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(v);
    if (ok && value) *value = v;
    return ok;
}

// Unreadable text counts as 0.
double numberOf(const QString &text)
{
    double v = 0;
    parseNumber(text, &v);
    return v;
}

GoodsCheck fail(GoodsField f, const QString &message) { return {f, message}; }

// The columns a goods row is stored with, in statement order (no key).
const QStringList &storedColumns()
{
    static const QStringList cols{
        QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("条形码"), QStringLiteral("辅助条码"),
        QStringLiteral("拼音简码"), QStringLiteral("类型"), QStringLiteral("产地"), QStringLiteral("货位"),
        QStringLiteral("供应商"), QStringLiteral("库存数量"), QStringLiteral("库存下限"), QStringLiteral("进货价"),
        QStringLiteral("零售价"), QStringLiteral("最低售价"), QStringLiteral("简介"), QStringLiteral("是否参与积分"),
        QStringLiteral("是否参与打折"), QStringLiteral("登记日期"), QStringLiteral("操作员")};
    return cols;
}

// The values must stay in exactly the order of storedColumns, one for one. Unreadable stock
// figures are stored as 0, a missing date as today, and 简介 untrimmed; 是否注销 is not written here.
QVariantList storedValues(const GoodsRecord &r)
{
    double stock = 0, minimum = 0;
    parseNumber(r.库存数量, &stock);
    parseNumber(r.库存下限, &minimum);
    return {r.编号.trimmed(), r.名称.trimmed(), r.条形码.trimmed(), r.辅助条码.trimmed(), r.拼音简码.trimmed(),
            r.类型.trimmed(), r.产地.trimmed(), r.货位.trimmed(), r.供应商.trimmed(), stock, minimum,
            Money::fromString(r.进货价).toSql(), Money::fromString(r.零售价).toSql(),
            Money::fromString(r.最低售价).toSql(), r.简介, r.是否参与积分, r.是否参与打折,
            Database::sqlDate(r.登记日期.isValid() ? r.登记日期 : QDate::currentDate()), r.操作员.trimmed()};
}

QString countText(const QVariant &v)
{
    // Fifteen significant digits, with trailing zeros dropped: 12.50 is shown as "12.5" and 3 as
    // "3".
    return QString::number(v.toDouble(), 'g', 15);
}

} // namespace

QString DuplicateNumberMessage() { return QStringLiteral("该编号已经存在，请输入新的编号"); }
QString ChangedMeanwhileMessage() { return QStringLiteral("该商品信息已被其它工作站修改,请重新读取"); }
QString GoneMessage() { return QStringLiteral("该商品已经被删除"); }
QString UnknownTypeMessage() { return QStringLiteral("您所输入的商品类型并不存在,请您重新输入"); }
QString DeleteQuestion() { return QStringLiteral("您确定要删除当前的记录信息么？"); }
QString CancelQuestion() { return QStringLiteral("您确定要注销您所选择的这些商品么?"); }
QString RestoreQuestion() { return QStringLiteral("您确定要恢复您所选择的这些商品么?"); }

// The shop number is passed as the prefix; a ZvError gives an empty number instead of an
// exception.
QString NextGoodsNo(TDM &dm)
{
    try {
        return dm.Zelvorin1.NextRecordNo(Table(), kStart, kWidth, dm.ShopNo.trimmed(), QString(), {},
                                         QStringLiteral("编号"));
    } catch (const ZvError &) {
        return QString();
    }
}

QString NextGoodsNoWithoutPrefix(TDM &dm)
{
    try {
        return dm.Zelvorin1.NextRecordNo(Table(), kStart, kWidth, QString(), QString(), {}, QStringLiteral("编号"));
    } catch (const ZvError &) {
        return QString();
    }
}

GoodsRecord NewRecord(TDM &dm)
{
    GoodsRecord r;
    r.编号 = NextGoodsNo(dm);
    r.登记日期 = QDate::currentDate();
    r.操作员 = dm.OperatorName.trimmed();
    return r;
}

// Counts and totals are read as doubles and money as Money, but the figures the dialog edits are
// turned into text. A missing ID gives no record.
std::optional<GoodsRecord> Load(Database &db, qint64 id)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM %1 WHERE \"ID\"=?").arg(q(Table())), {id}, 1);
    if (rs.rows.isEmpty()) return std::nullopt;
    auto s = [&](const char *c) { return rs.value(0, QString::fromUtf8(c)).toString(); };
    auto d = [&](const char *c) { return rs.value(0, QString::fromUtf8(c)).toDouble(); };
    auto m = [&](const char *c) { return Money::fromVariant(rs.value(0, QString::fromUtf8(c))); };
    GoodsRecord r;
    r.id = id;
    r.编号 = s("编号");
    r.名称 = s("名称");
    r.条形码 = s("条形码");
    r.辅助条码 = s("辅助条码");
    r.拼音简码 = s("拼音简码");
    r.类型 = s("类型");
    r.产地 = s("产地");
    r.货位 = s("货位");
    r.供应商 = s("供应商");
    r.库存数量 = countText(rs.value(0, QStringLiteral("库存数量")));
    r.库存下限 = countText(rs.value(0, QStringLiteral("库存下限")));
    r.进货价 = m("进货价").toString();
    r.零售价 = m("零售价").toString();
    r.最低售价 = m("最低售价").toString();
    r.简介 = s("简介");
    r.是否参与积分 = Database::toBool(rs.value(0, QStringLiteral("是否参与积分")));
    r.是否参与打折 = Database::toBool(rs.value(0, QStringLiteral("是否参与打折")));
    r.是否注销 = Database::toBool(rs.value(0, QStringLiteral("是否注销")));
    r.登记日期 = Database::toDateTime(rs.value(0, QStringLiteral("登记日期"))).date();
    r.操作员 = s("操作员");
    r.进货数量 = d("进货数量");
    r.销售数量 = d("销售数量");
    r.报损数量 = d("报损数量");
    r.盘盈数量 = d("盘盈数量");
    r.盘亏数量 = d("盘亏数量");
    r.进货总额 = m("进货总额");
    r.销售总额 = m("销售总额");
    r.报损总额 = m("报损总额");
    r.盘盈总额 = m("盘盈总额");
    r.盘亏总额 = m("盘亏总额");
    return r;
}

GoodsIdentity IdentityOf(const GoodsRecord &r)
{
    return {r.编号.trimmed(), r.名称.trimmed(), r.条形码.trimmed(), r.辅助条码.trimmed(), r.类型.trimmed()};
}

bool NumberExists(Database &db, const QString &number, qint64 exceptId)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"编号\"=?").arg(q(Table()));
    QVariantList params{number.trimmed()};
    // exceptId 0 means a new row, so every row with that number counts; otherwise the row itself
    // is left out.
    if (exceptId) {
        sql += QStringLiteral(" AND \"ID\"<>?");
        params << exceptId;
    }
    return db.scalar(sql, params).toLongLong() > 0;
}

// The record is changed in two cases: an empty number is replaced by a new one without the shop
// prefix, and the check still fails so the user sees it; an empty 库存下限 becomes "0".
GoodsCheck Check(TDM &dm, GoodsRecord &r)
{
    if (r.编号.trimmed().isEmpty()) {
        r.编号 = NextGoodsNoWithoutPrefix(dm);
        return fail(GoodsField::编号, QStringLiteral("编号不能为空，系统将自己为你重新分配一个，你也可以自己修改"));
    }
    if (r.名称.trimmed().isEmpty()) return fail(GoodsField::名称, QStringLiteral("名称不能为空，请你重新输入"));
    if (r.类型.trimmed().isEmpty()) return fail(GoodsField::类型, QStringLiteral("类型不能为空，请您重新输入"));
    // Every text must fit its column, on both engines alike.
    const struct { GoodsField field; const QString *text; const char *column; bool trimmed; } texts[] = {
        {GoodsField::编号, &r.编号, "编号", true}, {GoodsField::名称, &r.名称, "名称", true},
        {GoodsField::条形码, &r.条形码, "条形码", true}, {GoodsField::辅助条码, &r.辅助条码, "辅助条码", true},
        {GoodsField::拼音简码, &r.拼音简码, "拼音简码", true}, {GoodsField::类型, &r.类型, "类型", true},
        {GoodsField::产地, &r.产地, "产地", true}, {GoodsField::货位, &r.货位, "货位", true},
        {GoodsField::供应商, &r.供应商, "供应商", true}, {GoodsField::简介, &r.简介, "简介", false},
    };
    for (const auto &t : texts) {
        const QString column = QString::fromUtf8(t.column);
        // Texts are checked trimmed, as they are stored, except 简介, which is checked and stored as
        // typed.
        const QString m = fieldlimits::CheckText(Table(), column, t.trimmed ? t.text->trimmed() : *t.text);
        if (!m.isEmpty()) return fail(t.field, m);
    }
    // A type that no tree node shows and no category discount reaches is refused.
    if (!dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品类型\" WHERE \"类型名称\"=?"), {r.类型.trimmed()}).toLongLong())
        return fail(GoodsField::类型, UnknownTypeMessage());
    const struct { GoodsField field; const QString *text; const char *name; bool money; } numbers[] = {
        {GoodsField::库存数量, &r.库存数量, "库存数量", false},
        {GoodsField::进货价, &r.进货价, "进货价", true},
        {GoodsField::零售价, &r.零售价, "零售价", true},
        {GoodsField::最低售价, &r.最低售价, "最低售价", true},
    };
    for (const auto &n : numbers) {
        const QString name = QString::fromUtf8(n.name);
        if (n.text->trimmed().isEmpty()) return fail(n.field, name + QStringLiteral("不能为空，请您重新输入"));
        bool ok = false;
        // A price is never negative.
        if (n.money) ok = Money::fromString(n.text->trimmed(), &ok) >= Money() && ok;
        else ok = parseNumber(*n.text, nullptr);
        if (!ok) return fail(n.field, numberFormatMessage(name));
    }
    if (r.库存下限.trimmed().isEmpty()) r.库存下限 = QStringLiteral("0");
    if (!parseNumber(r.库存下限, nullptr)) return fail(GoodsField::库存下限, numberFormatMessage(QStringLiteral("库存下限")));
    // The duplicate test comes last and leaves the record's own row out.
    if (NumberExists(dm.db(), r.编号, r.id)) return fail(GoodsField::编号, DuplicateNumberMessage());
    return {};
}

bool IdentityChanged(const GoodsIdentity &old, const GoodsIdentity &now)
{
    // An empty new number, name or type never counts as a change, while the bar codes compare even
    // when empty, so clearing a bar code is a change.
    return (!now.编号.isEmpty() && now.编号 != old.编号) || (!now.名称.isEmpty() && now.名称 != old.名称)
        || now.条形码 != old.条形码 || now.辅助条码 != old.辅助条码 || (!now.类型.isEmpty() && now.类型 != old.类型);
}

void CascadeIdentity(Database &db, const GoodsIdentity &old, const GoodsIdentity &now)
{
    const QString numberCol = QStringLiteral("商品编号");
    const QString nameCol = QStringLiteral("商品名称");
    const struct { const char *column; const QString *value; } assigned[] = {
        {"商品编号", &now.编号}, {"商品名称", &now.名称}, {"商品条形码", &now.条形码},
        {"商品辅助条码", &now.辅助条码}, {"商品类型", &now.类型}};
    for (const QString &table : db.tables()) {
        QStringList have;
        for (const ColumnInfo &c : db.columns(table)) have << c.name;
        // Tables without the number column are skipped; in every other table at least the number
        // is set, so the SET list is never empty.
        if (!have.contains(numberCol)) continue;
        QStringList sets;
        QVariantList params;
        for (const auto &a : assigned) {
            const QString col = QString::fromUtf8(a.column);
            if (!have.contains(col)) continue;
            sets << q(col) + QStringLiteral("=?");
            params << *a.value;
        }
        // Matched through the indexed number first; the name narrows it.
        QString where = q(numberCol) + QStringLiteral("=?");
        // The SET values come first in params and the WHERE values after them, in placeholder
        // order. A table holding 商品编号 and 商品名称 gets "UPDATE t SET 商品编号=?,商品名称=? WHERE 商品编号=? AND
        // 商品名称=?".
        params << old.编号;
        if (have.contains(nameCol)) {
            where += QStringLiteral(" AND ") + q(nameCol) + QStringLiteral("=?");
            params << old.名称;
        }
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(q(table), sets.join(QLatin1Char(',')), where), params);
    }
}

namespace {

// The edit of a stored row: the fields that differ from what the dialog
// read, each on condition that it still holds that; the stock as a change.
RowEdit editOf(const GoodsRecord &r, const GoodsRecord &read)
{
    RowEdit e(Table(), QStringLiteral("ID"), r.id);
    const struct { const char *column; const QString *now; const QString *was; } texts[] = {
        {"编号", &r.编号, &read.编号}, {"名称", &r.名称, &read.名称}, {"条形码", &r.条形码, &read.条形码},
        {"辅助条码", &r.辅助条码, &read.辅助条码}, {"拼音简码", &r.拼音简码, &read.拼音简码}, {"类型", &r.类型, &read.类型},
        {"产地", &r.产地, &read.产地}, {"货位", &r.货位, &read.货位}, {"供应商", &r.供应商, &read.供应商}};
    for (const auto &t : texts)
        if (t.now->trimmed() != t.was->trimmed()) e.change(QString::fromUtf8(t.column), *t.was, t.now->trimmed());
    e.change(QStringLiteral("简介"), read.简介, r.简介);
    e.change(QStringLiteral("库存下限"), numberOf(read.库存下限), numberOf(r.库存下限));
    const struct { const char *column; const QString *now; const QString *was; } prices[] = {
        {"进货价", &r.进货价, &read.进货价}, {"零售价", &r.零售价, &read.零售价}, {"最低售价", &r.最低售价, &read.最低售价}};
    for (const auto &p : prices)
        e.change(QString::fromUtf8(p.column), Money::fromString(*p.was).toSql(), Money::fromString(*p.now).toSql());
    e.change(QStringLiteral("是否参与积分"), read.是否参与积分, r.是否参与积分);
    e.change(QStringLiteral("是否参与打折"), read.是否参与打折, r.是否参与打折);
    const double delta = numberOf(r.库存数量) - numberOf(read.库存数量);
    // The stock is written as a difference: read 10 and now 12 gives add(2). Differences below
    // 1e-9 are treated as floating-point noise and not written.
    if (std::abs(delta) > 1e-9) e.add(QStringLiteral("库存数量"), delta);
    return e;
}

} // namespace

SaveResult Save(TDM &dm, GoodsRecord &r, const GoodsRecord *original)
{
    Database &db = dm.db();
    SaveResult result;
    const bool adding = r.isNew();
    try {
        Transaction tx(db);
        if (adding) {
            dm.WriteLog(QStringLiteral("添加新的[商品信息],;编号：") + r.编号.trimmed() + QStringLiteral(";名称：") + r.名称.trimmed());
            QStringList cols;
            for (const QString &c : storedColumns()) cols << q(c);
            const QVariantList values = storedValues(r);
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
            result.id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(q(Table()), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                  values);
        } else {
            std::optional<GoodsRecord> now;
            // Without the dialog's copy, the row as stored now becomes the base the edit is
            // checked against.
            if (!original) {
                now = Load(db, r.id);
                if (!now) {
                    result.gone = true;
                    result.check = {GoodsField::None, GoneMessage()};
                    // Early returns leave the function before tx.commit() is reached.
                    return result;
                }
                original = &*now;
            }
            const RowEdit edit = editOf(r, *original);
            switch (edit.run(db)) {
            case RowEdit::Outcome::Stored: break;
            case RowEdit::Outcome::ChangedMeanwhile:
                result.changedMeanwhile = true;
                result.check = {GoodsField::None, ChangedMeanwhileMessage()};
                return result;
            case RowEdit::Outcome::Gone:
                result.gone = true;
                result.check = {GoodsField::None, GoneMessage()};
                return result;
            }
            // The copied rows hold what the row held until now: the fields
            // changed here held what the dialog read (the statement checked
            // it); the others are as the row holds them, locked by the write.
            const std::optional<GoodsRecord> after = Load(db, r.id);
            if (!after) throw ZvError(GoneMessage());
            GoodsIdentity old = IdentityOf(*after);
            const GoodsIdentity was = IdentityOf(*original);
            // The old identity takes what the dialog read for the fields this edit changed, and
            // the stored values for the rest. Changing the number from "0000005" to "0000009"
            // therefore matches copied rows on "0000005" together with the current name.
            if (edit.changes(QStringLiteral("编号"))) old.编号 = was.编号;
            if (edit.changes(QStringLiteral("名称"))) old.名称 = was.名称;
            if (edit.changes(QStringLiteral("条形码"))) old.条形码 = was.条形码;
            if (edit.changes(QStringLiteral("辅助条码"))) old.辅助条码 = was.辅助条码;
            if (edit.changes(QStringLiteral("类型"))) old.类型 = was.类型;
            const GoodsIdentity now2 = IdentityOf(*after);
            if (IdentityChanged(old, now2)) CascadeIdentity(db, old, now2);
            // The log names the row as it is now stored.
            dm.WriteLog(QStringLiteral("修改[商品信息],;编号：") + now2.编号 + QStringLiteral(";名称：") + now2.名称);
            result.id = r.id;
        }
        tx.commit();
    } catch (const ZvError &) {
        // A number taken by another workstation since the check.
        bool taken = false;
        try {
            taken = NumberExists(db, r.编号, r.id);
        } catch (const ZvError &) {
        }
        if (!taken) throw;
        result.id = 0;
        result.check = {GoodsField::编号, DuplicateNumberMessage()};
        return result;
    }
    // The caller's record gets the new ID only on success; after a duplicate-number failure it
    // keeps its old ID.
    r.id = result.id;
    return result;
}

void Delete(TDM &dm, const GoodsKey &key)
{
    Database &db = dm.db();
    Transaction tx(db);
    // The key's number and name serve only the log; the row is found by its ID.
    dm.WriteLog(QStringLiteral("删除[商品信息],;编号：") + key.编号.trimmed() + QStringLiteral(";名称：") + key.名称.trimmed());
    db.exec(QStringLiteral("DELETE FROM %1 WHERE \"ID\"=?").arg(q(Table())), {key.id});
    tx.commit();
}

void SetCancelled(TDM &dm, const QList<GoodsKey> &rows, bool cancelled)
{
    Database &db = dm.db();
    Transaction tx(db);
    const QString prefix = cancelled ? QStringLiteral("注销[商品信息],;编号：") : QStringLiteral("注销恢复[商品信息],;编号：");
    // All rows change in one transaction; an empty list writes and logs nothing.
    for (const GoodsKey &k : rows) {
        dm.WriteLog(prefix + k.编号.trimmed() + QStringLiteral(";名称：") + k.名称.trimmed());
        db.exec(QStringLiteral("UPDATE %1 SET \"是否注销\"=? WHERE \"ID\"=?").arg(q(Table())), {cancelled, k.id});
    }
    tx.commit();
}

QString ListSums(bool purchase)
{
    // Expressions are separated by "|" and pair index by index with ListSumCaptions: five of each
    // for the purchase view, four otherwise, where the stock value at purchase price is left out.
    return purchase ? QStringLiteral("库存数量|库存数量*进货价|库存数量*零售价|进货数量|进货总额")
                    : QStringLiteral("库存数量|库存数量*零售价|进货数量|进货总额");
}

QStringList ListSumCaptions(bool purchase)
{
    if (purchase)
        return {QStringLiteral("库存总量:"), QStringLiteral("库存总值:"), QStringLiteral("零售总值:"),
                QStringLiteral("进货总量:"), QStringLiteral("进货总额:")};
    return {QStringLiteral("库存总量:"), QStringLiteral("零售总值:"), QStringLiteral("进货总量:"), QStringLiteral("进货总额:")};
}

} // namespace GoodsArchive
