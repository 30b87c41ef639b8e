#pragma once
// A logged-in data module on a fresh database with helpers for goods rows
// and the rows copied from them.
#include "framework/Pinyin.h"
#include "goods/GoodsArchive.h"
#include "login/LoginFixture.h"

#include <QSqlQuery>

struct GoodsFixture : DmFixture {
    GoodsFixture() { loginAdmin(); }

    // A goods type the archive accepts (goods of a type not in "商品类型" are refused).
    void ensureType(const QString &type)
    {
        if (type.trimmed().isEmpty()) return;
        if (!dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品类型\" WHERE \"类型名称\"=?"), {type}).toLongLong())
            dm.db().exec(QStringLiteral("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)"), {type});
    }

    // Another workstation on the same database, logged in as the administrator.
    struct Workstation {
        TDM dm;
        Workstation(DmFixture &f)
        {
            dm.Zelvorin1.setAppPath(f.home.path());
            dm.Zelvorin1.setIniFilePath(f.home.iniPath());
            dm.setConnection(f.db.openAnother());
            dm.LoadParameters();
            Operators::Login(dm, TestDb::adminName(), TestDb::adminPassword());
        }
    };

    // Stores a goods row through the archive (checks included); returns its key.
    qint64 addGoods(const QString &no, const QString &name, const QString &type = QStringLiteral("饮料"),
                    const QString &barcode = QString(), double stock = 0, const QString &price = QStringLiteral("0"))
    {
        ensureType(type);
        GoodsRecord r = GoodsArchive::NewRecord(dm);
        r.编号 = no;
        r.名称 = name;
        r.拼音简码 = zv::PinyinInitials(name);
        r.类型 = type;
        r.条形码 = barcode;
        r.库存数量 = QString::number(stock);
        r.零售价 = price;
        const GoodsCheck c = GoodsArchive::Check(dm, r);
        if (!c.ok()) qFatal("addGoods: %s", qPrintable(c.message));
        return GoodsArchive::Save(dm, r).id;
    }

    // A sale line, a stock-in row and a write-off row holding the goods.
    void addCopies(const QString &no, const QString &name, const QString &type = QStringLiteral("饮料"))
    {
        Database &db = dm.db();
        db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"商品编号\",\"商品名称\",\"商品类型\",\"数量\") VALUES (?,?,?,?,?)"),
                {QStringLiteral("NO.1"), no, name, type, 1});
        db.exec(QStringLiteral("INSERT INTO \"商品进货信息\" (\"单号\",\"商品编号\",\"商品名称\",\"商品类型\",\"供应商\") VALUES (?,?,?,?,?)"),
                {QStringLiteral("J1"), no, name, type, QStringLiteral("甲公司")});
        db.exec(QStringLiteral("INSERT INTO \"商品报损\" (\"店号\",\"商品编号\",\"商品名称\",\"商品类型\") VALUES (?,?,?,?)"),
                {QStringLiteral("0001"), no, name, type});
    }

    // "商品编号|商品名称|商品类型" of every copied row of a table, by key.
    QStringList copies(const QString &table)
    {
        QStringList r;
        QSqlQuery q = dm.db().exec(QStringLiteral("SELECT \"商品编号\",\"商品名称\",\"商品类型\",\"商品条形码\" FROM %1 ORDER BY \"ID\"")
                                       .arg(Dialect::quoteIdent(table)));
        while (q.next())
            r << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString()
                     + QLatin1Char('|') + q.value(3).toString();
        return r;
    }
};
