/*
 * Holds the run's data module: one global instance reached through DM(), the business connection
 * with the framework object bound to it, and the services built on them. setConnection has to come
 * before anything that calls db(), because db() throws while no connection is set. LoadParameters
 * then reads the shop row and the workstation INI keys, and it assigns the run's globals only
 * after every value has been read, so a failure leaves the previous values in place. The member
 * expiry and level refreshes and the log writes all run SQL through the same connection.
 */
#include "TDM.h"
#include "core/LogChain.h"

#include "goods/GoodsSearch.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The module DM() returns. SetDM sets it, and the destructor clears it only when it points at the
// instance being destroyed.
TDM *g_dm = nullptr;

// Each entry maps a condition field to the table it picks from, the columns shown and the column
// returned. Field names repeat: 编号 has one entry for 会员档案 and one for 商品档案, and 类型 and 会员类型 both
// point at 会员类型 with different display columns.
QVector<LookupField> buildLookupFields()
{
    const QString member = QStringLiteral("编号,卡号,姓名,类型");
    const QString goods = QStringLiteral("编号,名称,条形码,辅助条码,拼音简码,类型");
    // L converts the UTF-8 literals, and the display list is taken as a QString so the shared
    // member and goods column lists are written once.
    const auto L = [](const char *f, const char *t, const QString &d, const char *r) {
        return LookupField{QString::fromUtf8(f), QString::fromUtf8(t), d, QString::fromUtf8(r)};
    };
    return {
        L("产地", "产地类型", QStringLiteral("类型名称"), "类型名称"),
        L("供应商", "供应商档案", QStringLiteral("名称,地址,联系人,联系电话,联系传真,联系手机,联系邮箱"), "名称"),
        L("货位", "货位类型", QStringLiteral("类型名称"), "类型名称"),
        L("收支类型", "日常收支类型", QStringLiteral("类型名称"), "类型名称"),
        L("所在部门", "会员部门类型", QStringLiteral("类型名称"), "类型名称"),
        L("类型", "会员类型", QStringLiteral("类型名称,积分区间(下限),积分区间(上限)"), "类型名称"),
        L("会员类型", "会员类型", QStringLiteral("类型名称"), "类型名称"),
        L("商品类型", "商品类型", QStringLiteral("类型名称"), "类型名称"),
        L("有效证件", "证件类型", QStringLiteral("类型名称"), "类型名称"),
        L("编号", "会员档案", member, "编号"),
        L("卡号", "会员档案", member, "卡号"),
        L("姓名", "会员档案", member, "姓名"),
        L("会员编号", "会员档案", member, "编号"),
        L("会员卡号", "会员档案", member, "卡号"),
        L("会员姓名", "会员档案", member, "姓名"),
        L("商品编号", "商品档案", goods, "编号"),
        L("商品名称", "商品档案", goods, "名称"),
        L("商品条形码", "商品档案", goods, "条形码"),
        L("商品辅助条码", "商品档案", goods, "辅助条码"),
        L("商品拼音简码", "商品档案", goods, "拼音简码"),
        L("编号", "商品档案", goods, "编号"),
        L("名称", "商品档案", goods, "名称"),
        L("条形码", "商品档案", goods, "条形码"),
        L("辅助条码", "商品档案", goods, "辅助条码"),
        L("拼音简码", "商品档案", goods, "拼音简码"),
    };
}

// Clamps negative points and purchase totals and gives members that follow
// their points the type whose band holds them; with `only`, just those
// members. Rows whose values stay the same are not written. One statement
// (a sale runs it for its buyer and introducers: one round trip to a
// server, kept prepared): the clamps and the new type are worked out from
// the row as it was, the band from the points as clamped.
void refreshLevels(Database &db, const QStringList *only)
{
    const QString noCard = QStringLiteral("无卡会员");
    // Negative points read as 0. The same expression gives the new 积分 value and is also embedded
    // in the band query, so the band is chosen from the clamped points (-5 is looked up as 0).
    const QString points = QStringLiteral("(CASE WHEN \"积分\"<0 THEN 0 ELSE \"积分\" END)");
    // The type whose band holds the member's points; where bands overlap the
    // one with the higher lower bound wins, then the later type.
    const QString band = QStringLiteral(
        "(SELECT t.\"类型名称\" FROM \"会员类型\" t WHERE t.\"类型名称\" <> ? "
        "AND %1 >= t.\"积分区间(下限)\" AND %1 <= t.\"积分区间(上限)\" "
        "ORDER BY t.\"积分区间(下限)\" DESC, t.\"ID\" DESC LIMIT 1)").arg(points);
    // A member that follows its points, is no walk-in, and whose band names
    // another type.
    const QString moves = QStringLiteral("(\"是否根据积分自动升级\"=? AND COALESCE(\"类型\",'') <> ? "
                                         "AND COALESCE(\"姓名\",'') <> ? AND %1 IS NOT NULL "
                                         "AND COALESCE(\"类型\",'') <> %1)").arg(band);
    // These five values bind the ? marks of `moves` in text order: true for 是否根据积分自动升级, the
    // walk-in name for 类型, the walk-in name for 姓名, then the walk-in name for the one ? inside
    // each of the two copies of `band` that `moves` embeds.
    const QVariantList moveParams{true, noCard, noCard, noCard, noCard};
    // Right-hand sides of an UPDATE read the row's old values. So 购买总额 is zeroed when the old 购买数量
    // or the old 购买总额 was negative, even though 购买数量 is set to 0 in the same statement.
    QString sql = QStringLiteral(
        "UPDATE \"会员档案\" SET \"积分\"=%1,"
        "\"购买数量\"=CASE WHEN \"购买数量\"<0 THEN 0 ELSE \"购买数量\" END,"
        "\"购买总额\"=CASE WHEN \"购买数量\"<0 OR \"购买总额\"<0 THEN 0 ELSE \"购买总额\" END,"
        "\"类型\"=CASE WHEN %2 THEN %3 ELSE \"类型\" END "
        "WHERE (\"积分\"<0 OR \"购买数量\"<0 OR \"购买总额\"<0 OR %2)").arg(points, moves, band);
    // Values follow the ? marks in text order: the CASE's moves (5), the band that supplies the
    // new type (1), and the WHERE's moves (5), which makes 11 before any member numbers.
    QVariantList params = moveParams;
    params << noCard << moveParams;
    if (only) {
        QStringList marks;
        // One ? per member number, so the statement text depends only on how many members are
        // given; repeated calls for one buyer produce identical SQL.
        for (const QString &n : *only) { marks << QStringLiteral("?"); params << n; }
        sql += QStringLiteral(" AND \"编号\" IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    db.fetch(sql, params);
}
} // namespace

TDM &DM()
{
    // The check only asserts, so callers that may run without a module test HasDM first, as
    // HelpPages::Folder does.
    Q_ASSERT(g_dm);
    return *g_dm;
}

void SetDM(TDM *dm) { g_dm = dm; }

bool HasDM() { return g_dm != nullptr; }

bool RightsRecord::open(Database &db, const QString &typeName)
{
    // Closing first means a failed open leaves the record closed and empty, not holding the
    // previous type's rights.
    close();
    QSqlQuery query = db.exec(QStringLiteral("SELECT * FROM \"操作权限\" WHERE \"类型名称\"=?"), {typeName});
    if (!query.next()) return false;
    const QList<ColumnInfo> cols = db.columns(QStringLiteral("操作权限"));
    // Only columns the schema reports as Boolean become rights; right() returns false for any
    // other column of the row.
    for (const auto &c : cols)
        if (c.type == ColType::Boolean) m_rights.insert(c.name, Database::toBool(query.value(c.name)));
    m_typeName = query.value(QStringLiteral("类型名称")).toString().trimmed();
    m_open = true;
    return true;
}

TDM::TDM() : LookupFields(buildLookupFields()) {}

TDM::~TDM()
{
    // Destroying a module that is not the current one leaves DM() untouched.
    if (g_dm == this) g_dm = nullptr;
}

Database &TDM::db()
{
    // Throwing keeps every service that needs the database failing through ZvError, which
    // GuardAction catches and shows.
    if (!ADOConnection1) throw ZvError(QStringLiteral("数据库没有连接"));
    return *ADOConnection1;
}

void TDM::setConnection(std::unique_ptr<Database> database)
{
    // Move assignment destroys any previous connection here; Zelvorin1 receives only the raw
    // pointer while ownership stays in ADOConnection1. Passing null clears both and leaves
    // Zelvorin1's database class as it was.
    ADOConnection1 = std::move(database);
    Zelvorin1.setConnection(ADOConnection1.get());
    if (ADOConnection1) {
        Zelvorin1.setDatabaseClass(ADOConnection1->dialect().databaseClass());
    }
}

void TDM::LoadParameters()
{
    const QString failure = QStringLiteral("系统参数有误,没法正常运行");
    QSqlQuery row = [&] {
        try {
            return db().exec(QStringLiteral("SELECT * FROM \"系统参数\" ORDER BY \"ID\""));
        } catch (const ZvError &e) {
            // A lost connection is rethrown unchanged; any other query failure becomes the
            // parameters message.
            if (e.kind() == ZvError::Kind::ConnectionLost) throw;
            throw ZvError(failure);
        }
    }();
    // Only the first row by ID is read; an empty table is a failure.
    if (!row.next()) throw ZvError(failure);
    const QSqlRecord rec = row.record();
    // value rejects a missing column and a NULL, whereas text below rejects only a missing column,
    // so a NULL text reads as empty.
    const auto value = [&](const char *name) -> QVariant {
        const QString n = QString::fromUtf8(name);
        if (rec.indexOf(n) < 0) throw ZvError(failure);
        const QVariant v = row.value(n);
        if (v.isNull()) throw ZvError(failure);
        return v;
    };
    const auto text = [&](const char *name) {
        const QString n = QString::fromUtf8(name);
        if (rec.indexOf(n) < 0) throw ZvError(failure);
        return row.value(n).toString();
    };
    const auto integer = [&](const char *name) {
        bool ok = false;
        const QVariant v = value(name);
        int n = v.toInt(&ok);
        if (!ok) {
            const double d = v.toDouble(&ok);
            if (!ok) throw ZvError(failure);
            n = int(d);
        }
        return n;
    };
    const auto real = [&](const char *name) {
        bool ok = false;
        const double d = value(name).toDouble(&ok);
        if (!ok) throw ZvError(failure);
        return d;
    };
    const auto money = [&](const char *name) { return Money::fromVariant(value(name)); };
    const auto boolean = [&](const char *name) { return Database::toBool(value(name)); };

    SystemParameters p;
    const QString shopNo = text("店铺编号").trimmed();
    const QString shopName = text("店铺名称").trimmed();
    p.会员积分方式 = integer("会员积分方式");
    p.会员积分_金额 = money("会员积分_金额");
    p.会员积分_数量 = integer("会员积分_数量");
    p.会员是否允许欠款 = boolean("会员是否允许欠款");
    p.会员卡内的最高欠款额 = money("会员卡内的最高欠款额");
    p.启动显示库存报警信息 = boolean("启动显示库存报警信息");
    p.启动显示会员事件提醒 = boolean("启动显示会员事件提醒");
    p.启动显示欠款会员信息 = boolean("启动显示欠款会员信息");
    p.启动会员卡余额不足提醒 = boolean("启动会员卡余额不足提醒");
    p.余额提醒限值 = money("余额提醒限值");
    p.启动显示会员生日提醒 = boolean("启动显示会员生日提醒");
    p.会员生日提醒提前天数 = integer("会员生日提醒提前天数");
    p.启动显示会员卡到期提醒 = boolean("启动显示会员卡到期提醒");
    p.会员卡到期提醒提前天数 = integer("会员卡到期提醒提前天数");
    p.会员销售时打印小票 = boolean("会员销售时打印小票");
    p.销售退货时打印小票 = boolean("销售退货时打印小票");
    p.会员充值时打印小票 = boolean("会员充值时打印小票");
    p.小票打印份数 = integer("小票打印份数");
    p.小票标题1 = text("小票标题1");
    p.小票标题2 = text("小票标题2");
    p.小票脚注1 = text("小票脚注1");
    p.小票脚注2 = text("小票脚注2");
    p.小票脚注3 = text("小票脚注3");
    p.Pagesize = integer("Pagesize");
    p.当前是否促销 = boolean("当前是否促销");
    p.促销打折方式 = integer("促销打折方式");
    p.促销打折_全场打折率 = real("促销打折_全场打折率");
    p.促销打折_会员打折方式 = integer("促销打折_会员打折方式");
    p.退货时退货价的依据 = integer("退货时退货价的依据");
    p.是否允许零库存销售 = boolean("是否允许零库存销售");
    p.是否给会员介绍人积分 = boolean("是否给会员介绍人积分");
    p.是否给会员介绍人积分_积分值 = real("是否给会员介绍人积分_积分值");
    p.是否每推荐会员一名一次性奖励积分 = boolean("是否每推荐会员一名一次性奖励积分");
    p.每推荐会员一名一次性奖励积分 = real("每推荐会员一名一次性奖励积分");
    p.会员积分规则 = integer("会员积分规则");
    p.会员是否享受按会员类型打折优惠 = boolean("会员是否享受按会员类型打折优惠");
    p.会员是否享受冲值增值优惠 = boolean("会员是否享受冲值增值优惠");
    p.会员积分剩余金额累计到下次积分 = boolean("会员积分剩余金额累计到下次积分");
    p.是否允许会员多级积分 = boolean("是否允许会员多级积分");

    // Device keys of the workstation.
    TZelvorin &z = Zelvorin1;
    // The INI reads below go through Zelvorin1. Only the card reader track and the till number get
    // defaults written back.
    const QString P = QStringLiteral("PARAM");
    DeviceSettings d;
    d.是否有小票机 = z.IniReadBool(P, QStringLiteral("是否有小票机"));
    d.小票机类型 = z.IniReadString(P, QStringLiteral("小票机类型"));
    d.小票机编号 = z.IniReadInteger(P, QStringLiteral("小票机编号"));
    d.小票机名称 = z.IniReadString(P, QStringLiteral("小票机名称"));
    d.小票机打印字体 = z.IniReadInteger(P, QStringLiteral("小票机打印字体"));
    d.小票打印机端口 = z.IniReadString(P, QStringLiteral("小票打印机端口"));
    d.小票机走纸行数 = z.IniReadInteger(P, QStringLiteral("小票机走纸行数"));
    d.小票机是否接钱箱 = z.IniReadBool(P, QStringLiteral("小票机是否接钱箱"));
    d.是否有磁卡读写器 = z.IniReadBool(P, QStringLiteral("是否有磁卡读写器"));
    d.磁卡读写器类型 = z.IniReadString(P, QStringLiteral("磁卡读写器类型"));
    d.磁卡读写器端口 = z.IniReadString(P, QStringLiteral("磁卡读写器端口"));
    d.磁卡读写器磁道 = z.IniReadInteger(P, QStringLiteral("磁卡读写器磁道"));
    // A track of 0 becomes 2 and is written to the INI, so later starts read the value this run
    // uses.
    if (d.磁卡读写器磁道 == 0) {
        d.磁卡读写器磁道 = 2;
        z.IniWriteInteger(P, QStringLiteral("磁卡读写器磁道"), 2);
    }
    d.是否有ID卡读卡器 = z.IniReadBool(P, QStringLiteral("是否有ID卡读卡器"));
    d.ID卡读卡器端口 = z.IniReadString(P, QStringLiteral("ID卡读卡器端口"));
    d.ID卡读卡器波特率 = z.IniReadInteger(P, QStringLiteral("ID卡读卡器波特率"));
    d.是否有顾客显示器 = z.IniReadBool(P, QStringLiteral("是否有顾客显示器"));
    d.顾显类型 = z.IniReadString(P, QStringLiteral("顾显类型"));
    d.顾显端口 = z.IniReadString(P, QStringLiteral("顾显端口"));
    d.顾显波特率 = z.IniReadInteger(P, QStringLiteral("顾显波特率"));
    d.是否有条码打印机 = z.IniReadBool(P, QStringLiteral("是否有条码打印机"));
    d.条码打印机属性 = z.IniReadInteger(P, QStringLiteral("条码打印机属性"));
    d.条码打印机类型 = z.IniReadString(P, QStringLiteral("条码打印机类型"));
    d.条码打印机端口 = z.IniReadString(P, QStringLiteral("条码打印机端口"));

    QString pos = z.IniReadString(QStringLiteral("收银台"), QStringLiteral("编号")).trimmed();
    // An empty till number becomes 001 and is stored in section 收银台.
    if (pos.isEmpty()) {
        pos = QStringLiteral("001");
        z.IniWriteString(QStringLiteral("收银台"), QStringLiteral("编号"), pos);
    }
    const QString F = QStringLiteral("过滤项目");
    GoodsFilter f;
    f.编号 = z.IniReadBool(F, QStringLiteral("编号"));
    f.条形码 = z.IniReadBool(F, QStringLiteral("条形码"));
    f.辅助条码 = z.IniReadBool(F, QStringLiteral("辅助条码"));
    f.名称 = z.IniReadBool(F, QStringLiteral("名称"));
    f.拼音简码 = z.IniReadBool(F, QStringLiteral("拼音简码"));

    // An empty 店铺编号 falls back to 0001; nothing is assigned until every value above has been read
    // without a throw.
    ShopNo = shopNo.isEmpty() ? QStringLiteral("0001") : shopNo;
    ShopName = shopName;
    Param = p;
    Device = d;
    PosNo = pos;
    Filter = f;
    // Set only here, so a throw above leaves ParametersLoaded and the earlier values unchanged.
    ParametersLoaded = true;
    Zelvorin1.GetDefineIniValues();
}

SqlFragment TDM::BuildGoodsSearchSql(const QString &text, int wanted) const
{
    // The look-up's own conditions; found through the goods search index when the
    // database has one (GoodsSearch.h), with exactly the same rows.
    if (!ADOConnection1) {
        // Without a connection the plain look-up is built in the SQLite dialect and `wanted` is
        // not used.
        const std::unique_ptr<Dialect> sqlite = Dialect::create(Engine::SQLite);
        return GoodsSearch::PlainSql(*sqlite, text, Filter);
    }
    return GoodsSearch::BuildSql(*ADOConnection1, text, Filter, wanted);
}

void TDM::WriteLog(const QString &event)
{
    // Without a connection the event is dropped without an error.
    if (!ADOConnection1) return;
    WriteLog(*ADOConnection1, OperatorName, PosNo, event);
}

void TDM::WriteLog(Database &db, const QString &operatorName, const QString &posNo, const QString &event)
{
    // The timestamp is taken at the moment of writing.
    LogChain::Write(db, QDateTime::currentDateTime(), operatorName, posNo, event);
}

void TDM::RefreshMemberExpiry(const QDate &today)
{
    // A card expires on its expiry day: anything before tomorrow is past.
    const QVariant tomorrow = Database::sqlDate(today.addDays(1));
    // Both updates share one transaction committed at the end, and a throw from either skips the
    // commit. Only members with a term limit in state 生效中 or 已到期 are touched. With today D, a 到期日期
    // of D is before D+1 and becomes 已到期, while a card dated D+1 or later is set back to 生效中 even
    // if it was 已到期.
    Transaction tx(db());
    db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"是否有期限限制\"=? AND \"到期日期\" < ? "
                             "AND \"状态\" IN (?,?)"),
              {QStringLiteral("已到期"), true, tomorrow, QStringLiteral("生效中"), QStringLiteral("已到期")});
    db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"是否有期限限制\"=? AND \"到期日期\" >= ? "
                             "AND \"状态\" IN (?,?)"),
              {QStringLiteral("生效中"), true, tomorrow, QStringLiteral("生效中"), QStringLiteral("已到期")});
    tx.commit();
}

void TDM::RefreshMemberLevels()
{
    // Covers every member row.
    refreshLevels(db(), nullptr);
}

void TDM::RefreshMemberLevels(Database &db, const QStringList &memberNumbers)
{
    // Returning here keeps refreshLevels from building an empty IN () list.
    if (memberNumbers.isEmpty()) return;
    refreshLevels(db, &memberNumbers);
}
