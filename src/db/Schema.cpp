/*
 * Describes the point-of-sale database as data (every table with its columns and indexes), writes
 * the SQL that creates them for SQLite or PostgreSQL, and brings an existing database up to the
 * schema. CreateAll makes the missing tables inside one transaction and calls EnsureIndexes.
 * EnsureIndexes sets the goods table's fill factor, the change table and the log-chain tables,
 * adds, narrows or makes unique the indexes, and ends in EnsureKeptTotals. The kept totals are row
 * counts and sums that triggers maintain in zv_kept_totals for a whole table and in
 * zv_kept_group_totals per value of a column. ReadKeptTotals and ReadKeptGroupTotals return them
 * only while every trigger exists and nothing marks them inexact. Initialise fills a new, empty
 * database with its first administrator and default rows.
 */
#include "db/Schema.h"

#include "db/Database.h"
#include "db/SearchIndex.h"
#include "db/PasswordHash.h"
#include "db/RowChanges.h"
#include "db/ZvError.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace schema {
namespace {

// Markers stored as a column's default in place of SQL. CreateStatements swaps them for the
// dialect's spelling of true or false. Any other defaultSql goes into the DDL as written, so a
// text default carries its own quotes, as the '未联系' default of 提醒状态 does.
const QString kTrue = QStringLiteral("@true");
const QString kFalse = QStringLiteral("@false");

// Column builders used by every table below. K is always the column named ID of the Key type,
// whose whole definition comes from the dialect. T defaults to a length of 100; I, R and Mo
// default to 0; B turns its bool into the kTrue or kFalse marker. D, Memo and Img carry neither
// length nor default.
Column K() { return {QStringLiteral("ID"), ColType::Key}; }
Column T(const QString &n, int len = 100) { return {n, ColType::Text, len}; }
Column Memo(const QString &n) { return {n, ColType::Memo}; }
Column I(const QString &n, const QString &def = QStringLiteral("0")) { return {n, ColType::Integer, 0, def}; }
Column R(const QString &n, const QString &def = QStringLiteral("0")) { return {n, ColType::Real, 0, def}; }
Column Mo(const QString &n, const QString &def = QStringLiteral("0")) { return {n, ColType::Money, 0, def}; }
Column B(const QString &n, bool def = false) { return {n, ColType::Boolean, 0, def ? kTrue : kFalse}; }
Column D(const QString &n) { return {n, ColType::DateTime}; }
Column Img(const QString &n) { return {n, ColType::Image}; }

// Ix makes a plain index and Ux a unique one, both without a WHERE part. An index with a condition
// is written out in full, as the card index of 会员档案 is.
Index Ix(const QStringList &cols) { return {cols, false, {}}; }
Index Ux(const QStringList &cols) { return {cols, true, {}}; }

// The five goods columns repeated in every line table (sales, returns, held bills, stock
// movements, gifts). Each line therefore holds the goods' number, codes, name and type itself, and
// the indexes on 商品编号 and 商品类型 can be declared alike in each table.
QVector<Column> goodsColumns()
{
    return {T(QStringLiteral("商品编号"), 50), T(QStringLiteral("商品条形码"), 50), T(QStringLiteral("商品辅助条码"), 50),
            T(QStringLiteral("商品名称")), T(QStringLiteral("商品类型"))};
}


// A lookup table: an ID and a unique 类型名称, so the same name cannot be listed twice.
Table classification(const QString &name)
{
    return {name, {K(), T(QStringLiteral("类型名称"))}, {Ux({QStringLiteral("类型名称")})}};
}

// Header columns shared by both held-bill tables, 销售挂单 and 退货挂单, which differ only in their
// indexes. The member's details and the bill's totals are stored in the header itself.
QVector<Column> heldHeader()
{
    return {K(), T(QStringLiteral("单号"), 50), D(QStringLiteral("挂单时间")), T(QStringLiteral("操作员"), 50),
            T(QStringLiteral("会员编号"), 50), T(QStringLiteral("会员卡号"), 50), T(QStringLiteral("会员姓名")),
            T(QStringLiteral("会员类型")), T(QStringLiteral("会员性别"), 10), T(QStringLiteral("办卡时间"), 20),
            Mo(QStringLiteral("卡内金额")), R(QStringLiteral("累计积分")), R(QStringLiteral("会员打折率"), QStringLiteral("100")),
            R(QStringLiteral("总数量")), Mo(QStringLiteral("总金额")), B(QStringLiteral("是否失效"), false)};
}

// Builds the schema once for Tables(). Tables are created in this order. The position of each
// index in its table's list, counted from 1, becomes part of its name (ix_<table>_<n>). A new
// index therefore belongs at the end of its list: inserting one earlier would move the existing
// names onto other columns, and EnsureIndexes matches indexes by name.
QVector<Table> buildTables()
{
    QVector<Table> t;

    // Administrators: 编号 and 姓名 are both unique, so two administrators cannot share a number or a
    // name.
    t.push_back({QStringLiteral("管理员档案"),
                 {K(), T(QStringLiteral("编号"), 20), T(QStringLiteral("姓名"), 50), T(QStringLiteral("密码"), 255),
                  T(QStringLiteral("权限类型"))},
                 {Ux({QStringLiteral("编号")}), Ux({QStringLiteral("姓名")})}});

    {
        // The rights table has one Boolean column per entry of RightColumns, in that order, all
        // defaulting to false. Initialise inserts one row with every right set.
        Table r{QStringLiteral("操作权限"), {K(), T(QStringLiteral("类型名称"))}, {Ux({QStringLiteral("类型名称")})}};
        for (const QString &c : RightColumns()) r.columns.push_back(B(c, false));
        t.push_back(r);
    }

    // Shop-wide settings, with no index. Initialise inserts its one row. Booleans and counts have
    // defaults here, so an insert naming only the shop columns still gives every setting a value.
    t.push_back({QStringLiteral("系统参数"),
                 {K(), T(QStringLiteral("店铺编号"), 20), T(QStringLiteral("店铺名称")), T(QStringLiteral("联系电话"), 50),
                  T(QStringLiteral("传真号码"), 50), T(QStringLiteral("邮编"), 20), T(QStringLiteral("所在地址"), 200),
                  Memo(QStringLiteral("备注")),
                  I(QStringLiteral("会员积分方式")), Mo(QStringLiteral("会员积分_金额"), QStringLiteral("1")),
                  I(QStringLiteral("会员积分_数量"), QStringLiteral("1")), I(QStringLiteral("会员积分规则"), QStringLiteral("1")),
                  B(QStringLiteral("会员是否允许欠款")), Mo(QStringLiteral("会员卡内的最高欠款额")),
                  B(QStringLiteral("是否给会员介绍人积分")), R(QStringLiteral("是否给会员介绍人积分_积分值")),
                  B(QStringLiteral("是否每推荐会员一名一次性奖励积分")), R(QStringLiteral("每推荐会员一名一次性奖励积分")),
                  B(QStringLiteral("会员是否享受按会员类型打折优惠"), true), B(QStringLiteral("会员是否享受冲值增值优惠")),
                  B(QStringLiteral("会员积分剩余金额累计到下次积分")),
                  I(QStringLiteral("小票打印份数"), QStringLiteral("1")),
                  B(QStringLiteral("会员销售时打印小票"), true), B(QStringLiteral("销售退货时打印小票"), true),
                  B(QStringLiteral("会员充值时打印小票"), true),
                  T(QStringLiteral("小票标题1"), 200), T(QStringLiteral("小票标题2"), 200), T(QStringLiteral("小票脚注1"), 200),
                  T(QStringLiteral("小票脚注2"), 200), T(QStringLiteral("小票脚注3"), 200),
                  B(QStringLiteral("当前是否促销")), I(QStringLiteral("促销打折方式")),
                  R(QStringLiteral("促销打折_全场打折率"), QStringLiteral("100")), I(QStringLiteral("促销打折_会员打折方式")),
                  B(QStringLiteral("启动显示库存报警信息")), B(QStringLiteral("启动显示会员事件提醒")),
                  B(QStringLiteral("启动显示欠款会员信息")), B(QStringLiteral("启动会员卡余额不足提醒")),
                  Mo(QStringLiteral("余额提醒限值")), B(QStringLiteral("启动显示会员生日提醒")),
                  I(QStringLiteral("会员生日提醒提前天数"), QStringLiteral("3")), B(QStringLiteral("启动显示会员卡到期提醒")),
                  I(QStringLiteral("会员卡到期提醒提前天数"), QStringLiteral("7")), I(QStringLiteral("退货时退货价的依据")),
                  I(QStringLiteral("Pagesize"), QStringLiteral("100")), B(QStringLiteral("是否允许零库存销售"), true),
                  B(QStringLiteral("是否允许会员多级积分"))},
                 {}});

    // The operation log. 链序号 and 校验值 hold each row's place in its workstation's chain and its
    // hash, and ensureLogChain adds them to a log made without them. The unique index on (收银机,
    // 链序号) keeps one workstation from using a place twice, while rows whose 链序号 is NULL may
    // repeat.
    t.push_back({QStringLiteral("操作日志"),
                 {K(), D(QStringLiteral("操作时间")), T(QStringLiteral("操作员"), 50), T(QStringLiteral("收银机"), 20),
                  Memo(QStringLiteral("事件")), {QStringLiteral("链序号"), ColType::Integer},
                  T(QStringLiteral("校验值"), 64)},
                 {Ix({QStringLiteral("操作时间")}), Ix({QStringLiteral("操作员")}),
                  Ux({QStringLiteral("收银机"), QStringLiteral("链序号")})}});

    // Seven lookup tables made alike by classification(). The names are UTF-8 literals, hence
    // fromUtf8.
    for (const char *n : {"商品类型", "产地类型", "货位类型", "证件类型", "会员单位类型", "会员部门类型", "日常收支类型"})
        t.push_back(classification(QString::fromUtf8(n)));

    // Member types with a points range and a discount rate. 100 is the default of 折扣率 and the rate
    // Initialise gives 无卡会员.
    t.push_back({QStringLiteral("会员类型"),
                 {K(), T(QStringLiteral("类型名称")), I(QStringLiteral("积分区间(下限)")), I(QStringLiteral("积分区间(上限)")),
                  I(QStringLiteral("折扣率"), QStringLiteral("100"))},
                 {Ux({QStringLiteral("类型名称")}), Ix({QStringLiteral("积分区间(下限)")})}});

    t.push_back({QStringLiteral("销售分类打折信息"),
                 {K(), T(QStringLiteral("类型名称")), R(QStringLiteral("打折率"), QStringLiteral("100")),
                  T(QStringLiteral("类型属性"), 50)},
                 {Ix({QStringLiteral("类型名称")})}});

    t.push_back({QStringLiteral("店面信息"),
                 {K(), T(QStringLiteral("编号"), 20), T(QStringLiteral("名称")), T(QStringLiteral("分店地址"), 200),
                  T(QStringLiteral("联系人"), 50), T(QStringLiteral("联系电话"), 50), T(QStringLiteral("传真号码"), 50),
                  T(QStringLiteral("联系手机"), 50), T(QStringLiteral("联系邮箱")), Memo(QStringLiteral("备注"))},
                 {Ix({QStringLiteral("编号")}), Ux({QStringLiteral("名称")})}});

    t.push_back({QStringLiteral("供应商档案"),
                 {K(), T(QStringLiteral("名称")), T(QStringLiteral("地址"), 200), T(QStringLiteral("联系人"), 50),
                  T(QStringLiteral("联系电话"), 50), T(QStringLiteral("联系传真"), 50), T(QStringLiteral("联系手机"), 50),
                  T(QStringLiteral("联系邮箱")), Memo(QStringLiteral("备注"))},
                 {Ux({QStringLiteral("名称")})}});

    // The goods table. Its stock and sales columns change with every sale and are kept out of all
    // its indexes (see ensureGoodsRoom). The triggers of KeptTotalsTables and
    // KeptGroupTotalsTables read its 类型, 库存数量, 进货价, 零售价, 进货数量 and 进货总额 columns, so renaming one of
    // those means changing those lists too.
    t.push_back({QStringLiteral("商品档案"),
                 {K(), T(QStringLiteral("编号"), 50), T(QStringLiteral("名称")), T(QStringLiteral("条形码"), 50),
                  T(QStringLiteral("辅助条码"), 50), T(QStringLiteral("拼音简码")), T(QStringLiteral("类型")),
                  T(QStringLiteral("产地")), T(QStringLiteral("供应商")), T(QStringLiteral("货位")),
                  R(QStringLiteral("库存数量")), R(QStringLiteral("库存下限")), Mo(QStringLiteral("进货价")),
                  Mo(QStringLiteral("零售价")), Mo(QStringLiteral("最低售价")), B(QStringLiteral("是否参与积分"), true),
                  B(QStringLiteral("是否参与打折"), true), B(QStringLiteral("是否注销"), false), Memo(QStringLiteral("简介")),
                  D(QStringLiteral("登记日期")), T(QStringLiteral("操作员"), 50),
                  R(QStringLiteral("进货数量")), Mo(QStringLiteral("进货总额")), R(QStringLiteral("销售数量")),
                  Mo(QStringLiteral("销售总额")), R(QStringLiteral("报损数量")), Mo(QStringLiteral("报损总额")),
                  R(QStringLiteral("盘盈数量")), Mo(QStringLiteral("盘盈总额")), R(QStringLiteral("盘亏数量")),
                  Mo(QStringLiteral("盘亏总额"))},
                 {Ux({QStringLiteral("编号")}), Ix({QStringLiteral("条形码")}), Ix({QStringLiteral("辅助条码")}),
                  Ix({QStringLiteral("名称")}), Ix({QStringLiteral("拼音简码")}), Ix({QStringLiteral("类型")}),
                  Ix({QStringLiteral("供应商")}), Ix({QStringLiteral("登记日期")}),
                  // A type's rows in key order for paging. The count and totals
                  // by type are kept by triggers; the index holds no stock
                  // column, so a sale's stock change can stay a heap-only
                  // update instead of writing every goods index again.
                  Ix({QStringLiteral("类型"), QStringLiteral("ID")})}});

    // Members. The card number index is unique only where 卡号 is neither NULL nor empty, so any
    // number of members may have no card. Initialise adds the member 000000000 named 无卡会员.
    t.push_back({QStringLiteral("会员档案"),
                 {K(), T(QStringLiteral("编号"), 50), T(QStringLiteral("卡号"), 50), T(QStringLiteral("姓名")),
                  T(QStringLiteral("性别"), 10), D(QStringLiteral("出生日期")), T(QStringLiteral("类型")),
                  T(QStringLiteral("状态"), 20), T(QStringLiteral("密码"), 255), T(QStringLiteral("店号"), 20),
                  T(QStringLiteral("所在单位")), T(QStringLiteral("所在部门")), T(QStringLiteral("有效证件")),
                  T(QStringLiteral("证件号码"), 50), T(QStringLiteral("联系电话"), 50), T(QStringLiteral("联系手机"), 50),
                  T(QStringLiteral("联系邮箱")), T(QStringLiteral("其它联系方式")), T(QStringLiteral("住址"), 200),
                  D(QStringLiteral("登记日期")), T(QStringLiteral("操作员"), 50), Mo(QStringLiteral("办卡押金")),
                  Mo(QStringLiteral("卡内金额")), R(QStringLiteral("卡内次数")), R(QStringLiteral("积分")),
                  R(QStringLiteral("积分余数")), R(QStringLiteral("购买数量")), Mo(QStringLiteral("购买总额")),
                  I(QStringLiteral("充值次数")), Mo(QStringLiteral("充值总额")),
                  B(QStringLiteral("是否根据积分自动升级"), true), B(QStringLiteral("是否有期限限制"), false),
                  D(QStringLiteral("到期日期")), T(QStringLiteral("介绍人编号"), 50), T(QStringLiteral("介绍人卡号"), 50),
                  T(QStringLiteral("介绍人姓名")), T(QStringLiteral("照片"), 255), Img(QStringLiteral("IMAGE")),
                  Memo(QStringLiteral("备注"))},
                 {Ux({QStringLiteral("编号")}),
                  {{QStringLiteral("卡号")}, true, QStringLiteral("\"卡号\" IS NOT NULL AND \"卡号\" <> ''")},
                  Ix({QStringLiteral("姓名")}), Ix({QStringLiteral("类型")}), Ix({QStringLiteral("状态")}),
                  Ix({QStringLiteral("到期日期")}), Ix({QStringLiteral("登记日期")}), Ix({QStringLiteral("介绍人编号")}),
                  Ix({QStringLiteral("介绍人卡号")}), Ix({QStringLiteral("积分")})}});

    // Sale headers: 单号 is unique, and the index on (操作员, 开单时间) orders one operator's sales by
    // time.
    t.push_back({QStringLiteral("销售单"),
                 {K(), T(QStringLiteral("单号"), 50), D(QStringLiteral("开单时间")), T(QStringLiteral("店号"), 20),
                  T(QStringLiteral("操作员"), 50), T(QStringLiteral("付款方式"), 50), T(QStringLiteral("会员编号"), 50),
                  T(QStringLiteral("会员卡号"), 50), T(QStringLiteral("会员姓名")), Mo(QStringLiteral("原卡内金额")),
                  R(QStringLiteral("数量")), Mo(QStringLiteral("总金额")), Mo(QStringLiteral("原总金额")),
                  Mo(QStringLiteral("折让金额")), R(QStringLiteral("整单打折率")), Mo(QStringLiteral("总利润")),
                  Mo(QStringLiteral("应收金额")), Mo(QStringLiteral("现金支付")), Mo(QStringLiteral("卡内支付")),
                  Mo(QStringLiteral("找零金额")), Mo(QStringLiteral("现卡内余额")), Memo(QStringLiteral("备注"))},
                 {Ux({QStringLiteral("单号")}), Ix({QStringLiteral("开单时间")}), Ix({QStringLiteral("会员编号")}),
                  Ix({QStringLiteral("会员卡号")}), Ix({QStringLiteral("操作员"), QStringLiteral("开单时间")})}});

    // Sale lines: the header's number and time, then the goods columns, then price, quantity,
    // discount and profit. 销售单号 is a text column matching 单号 of 销售单, indexed for finding a bill's
    // lines.
    t.push_back({QStringLiteral("销售单信息"),
                 QVector<Column>{K(), T(QStringLiteral("销售单号"), 50), D(QStringLiteral("销售时间"))} + goodsColumns()
                     + QVector<Column>{Mo(QStringLiteral("单价")), R(QStringLiteral("数量")), Mo(QStringLiteral("合计金额")),
                                       Mo(QStringLiteral("原零售价")), Mo(QStringLiteral("原合计金额")),
                                       R(QStringLiteral("打折率"), QStringLiteral("100")), Mo(QStringLiteral("折让金额")),
                                       Mo(QStringLiteral("进货单价")), Mo(QStringLiteral("合计利润")),
                                       B(QStringLiteral("是否赠送"), false)},
                 {Ix({QStringLiteral("销售单号")}), Ix({QStringLiteral("销售时间")}), Ix({QStringLiteral("商品编号")}),
                  Ix({QStringLiteral("商品类型")})}});

    t.push_back({QStringLiteral("退货单"),
                 {K(), T(QStringLiteral("单号"), 50), D(QStringLiteral("开单时间")), T(QStringLiteral("店号"), 20),
                  T(QStringLiteral("操作员"), 50), T(QStringLiteral("付款方式"), 50), T(QStringLiteral("会员编号"), 50),
                  T(QStringLiteral("会员卡号"), 50), T(QStringLiteral("会员姓名")), Mo(QStringLiteral("原卡内金额")),
                  R(QStringLiteral("数量")), Mo(QStringLiteral("总金额")), Mo(QStringLiteral("总减少利润")),
                  Mo(QStringLiteral("应退金额")), Mo(QStringLiteral("退付现金")), Mo(QStringLiteral("退回卡内")),
                  Mo(QStringLiteral("现卡内余额")), Memo(QStringLiteral("备注"))},
                 {Ux({QStringLiteral("单号")}), Ix({QStringLiteral("开单时间")}), Ix({QStringLiteral("会员编号")}),
                  Ix({QStringLiteral("会员卡号")}), Ix({QStringLiteral("操作员"), QStringLiteral("开单时间")})}});

    t.push_back({QStringLiteral("退货单信息"),
                 QVector<Column>{K(), T(QStringLiteral("退货单号"), 50), D(QStringLiteral("退货时间"))} + goodsColumns()
                     + QVector<Column>{Mo(QStringLiteral("单价")), R(QStringLiteral("数量")), Mo(QStringLiteral("合计金额")),
                                       Mo(QStringLiteral("原零售价")), Mo(QStringLiteral("原合计金额")),
                                       Mo(QStringLiteral("进货单价")), Mo(QStringLiteral("减少利润"))},
                 {Ix({QStringLiteral("退货单号")}), Ix({QStringLiteral("退货时间")}), Ix({QStringLiteral("商品编号")}),
                  Ix({QStringLiteral("商品类型")})}});

    t.push_back({QStringLiteral("销售挂单"), heldHeader(),
                 {Ux({QStringLiteral("单号")}), Ix({QStringLiteral("挂单时间")})}});
    t.push_back({QStringLiteral("销售挂单信息"),
                 QVector<Column>{K(), T(QStringLiteral("挂单单号"), 50)} + goodsColumns()
                     + QVector<Column>{Mo(QStringLiteral("单价")), R(QStringLiteral("数量")), Mo(QStringLiteral("合计金额")),
                                       Mo(QStringLiteral("原单价")), Mo(QStringLiteral("原合计金额")),
                                       R(QStringLiteral("打折率"), QStringLiteral("100")), Mo(QStringLiteral("折让金额")),
                                       Mo(QStringLiteral("进货价")), Mo(QStringLiteral("利润")), Mo(QStringLiteral("最低售价")),
                                       B(QStringLiteral("是否参与积分"), true), B(QStringLiteral("是否参与打折"), true),
                                       B(QStringLiteral("是否赠送"), false)},
                 {Ix({QStringLiteral("挂单单号")})}});
    t.push_back({QStringLiteral("退货挂单"), heldHeader(),
                 {Ix({QStringLiteral("单号")}), Ix({QStringLiteral("挂单时间")})}});
    t.push_back({QStringLiteral("退货挂单信息"),
                 QVector<Column>{K(), T(QStringLiteral("挂单单号"), 50)} + goodsColumns()
                     + QVector<Column>{Mo(QStringLiteral("单价")), R(QStringLiteral("数量")), Mo(QStringLiteral("合计金额")),
                                       Mo(QStringLiteral("原零售价")), Mo(QStringLiteral("原合计金额")),
                                       Mo(QStringLiteral("进货价")), Mo(QStringLiteral("减少利润")),
                                       B(QStringLiteral("是否参与积分"), true), B(QStringLiteral("是否参与打折"), true)},
                 {Ix({QStringLiteral("挂单单号")})}});

    // The same four indexes for purchase lines and purchase-return lines, differing only in the
    // date column. Both tables get ix_<table>_1 on 单号, _2 on 商品编号, _3 on the date and _4 on 供应商.
    const auto stockIndexes = [](const QString &date) {
        return QVector<Index>{Ix({QStringLiteral("单号")}), Ix({QStringLiteral("商品编号")}), Ix({date}),
                              Ix({QStringLiteral("供应商")})};
    };
    t.push_back({QStringLiteral("商品进货信息"),
                 QVector<Column>{K(), T(QStringLiteral("店号"), 20), T(QStringLiteral("单号"), 50)} + goodsColumns()
                     + QVector<Column>{T(QStringLiteral("供应商")), R(QStringLiteral("进货数")), Mo(QStringLiteral("进货价")),
                                       Mo(QStringLiteral("进货总额")), D(QStringLiteral("进货日期")),
                                       T(QStringLiteral("操作员"), 50)},
                 stockIndexes(QStringLiteral("进货日期"))});
    t.push_back({QStringLiteral("商品退货信息"),
                 QVector<Column>{K(), T(QStringLiteral("店号"), 20), T(QStringLiteral("单号"), 50)} + goodsColumns()
                     + QVector<Column>{T(QStringLiteral("供应商")), R(QStringLiteral("退货数")), Mo(QStringLiteral("退货价")),
                                       Mo(QStringLiteral("退货总额")), D(QStringLiteral("退货日期")),
                                       T(QStringLiteral("操作员"), 50)},
                 stockIndexes(QStringLiteral("退货日期"))});
    t.push_back({QStringLiteral("商品报损"),
                 QVector<Column>{K(), T(QStringLiteral("店号"), 20)} + goodsColumns()
                     + QVector<Column>{R(QStringLiteral("报损数量")), Mo(QStringLiteral("进货价")), Mo(QStringLiteral("损失金额")),
                                       D(QStringLiteral("报损日期")), T(QStringLiteral("操作员"), 50)},
                 {Ix({QStringLiteral("商品编号")}), Ix({QStringLiteral("报损日期")})}});
    t.push_back({QStringLiteral("商品盘点"),
                 QVector<Column>{K(), T(QStringLiteral("店号"), 20)} + goodsColumns()
                     + QVector<Column>{R(QStringLiteral("电脑记录库存数量")), R(QStringLiteral("实际盘点库存数量")),
                                       Mo(QStringLiteral("进货价")), Mo(QStringLiteral("零售价")),
                                       R(QStringLiteral("盘盈数量")), Mo(QStringLiteral("盘盈金额")),
                                       R(QStringLiteral("盘亏数量")), Mo(QStringLiteral("盘亏金额")),
                                       D(QStringLiteral("盘点日期")), T(QStringLiteral("操作员"), 50)},
                 {Ix({QStringLiteral("商品编号")}), Ix({QStringLiteral("盘点日期")})}});

    // Member columns shared by the five member-event tables below. Each of those tables is indexed
    // by member number, card number and its own date through memberIndexes.
    const QVector<Column> memberRef{T(QStringLiteral("店号"), 20), T(QStringLiteral("会员编号"), 50),
                                    T(QStringLiteral("会员卡号"), 50), T(QStringLiteral("会员姓名"))};
    const auto memberIndexes = [](const QString &date) {
        return QVector<Index>{Ix({QStringLiteral("会员编号")}), Ix({QStringLiteral("会员卡号")}), Ix({date})};
    };
    t.push_back({QStringLiteral("会员充值"),
                 QVector<Column>{K()} + memberRef
                     + QVector<Column>{Mo(QStringLiteral("卡内余额")), Mo(QStringLiteral("充值金额")),
                                       Mo(QStringLiteral("赠送金额")), Mo(QStringLiteral("实充总额")),
                                       D(QStringLiteral("充值日期")), T(QStringLiteral("操作员"), 50),
                                       Memo(QStringLiteral("备注"))},
                 memberIndexes(QStringLiteral("充值日期"))});
    t.push_back({QStringLiteral("会员办卡押金处理"),
                 QVector<Column>{K()} + memberRef
                     + QVector<Column>{T(QStringLiteral("操作属性"), 20), Mo(QStringLiteral("金额")),
                                       D(QStringLiteral("处理日期")), T(QStringLiteral("操作员"), 50),
                                       Memo(QStringLiteral("备注"))},
                 memberIndexes(QStringLiteral("处理日期"))});
    t.push_back({QStringLiteral("会员积分送礼信息"),
                 QVector<Column>{K()} + memberRef
                     + QVector<Column>{R(QStringLiteral("原积分")), R(QStringLiteral("减少积分"))} + goodsColumns()
                     + QVector<Column>{Mo(QStringLiteral("商品价值")), Memo(QStringLiteral("备注")),
                                       D(QStringLiteral("操作日期")), T(QStringLiteral("操作员"), 50)},
                 memberIndexes(QStringLiteral("操作日期"))});
    t.push_back({QStringLiteral("会员换卡信息"),
                 QVector<Column>{K()} + memberRef
                     + QVector<Column>{T(QStringLiteral("原卡号"), 50), T(QStringLiteral("新卡号"), 50),
                                       D(QStringLiteral("换卡日期")), T(QStringLiteral("操作员"), 50),
                                       Memo(QStringLiteral("备注"))},
                 memberIndexes(QStringLiteral("换卡日期"))});
    t.push_back({QStringLiteral("会员注销信息"),
                 QVector<Column>{K()} + memberRef
                     + QVector<Column>{D(QStringLiteral("注销日期")), T(QStringLiteral("注销操作员"), 50),
                                       Mo(QStringLiteral("返还办卡押金")), Mo(QStringLiteral("返还卡内余额")),
                                       B(QStringLiteral("是否恢复"), false), D(QStringLiteral("恢复日期")),
                                       T(QStringLiteral("恢复操作员"), 50), Mo(QStringLiteral("收取办卡押金")),
                                       Mo(QStringLiteral("收取充值金额"))},
                 memberIndexes(QStringLiteral("注销日期"))});
    t.push_back({QStringLiteral("会员事件提醒"),
                 {K(), T(QStringLiteral("编号"), 50), T(QStringLiteral("会员编号"), 50), T(QStringLiteral("会员卡号"), 50),
                  T(QStringLiteral("会员姓名")), T(QStringLiteral("联系电话"), 50), T(QStringLiteral("联系手机"), 50),
                  T(QStringLiteral("联系邮箱")), T(QStringLiteral("其它联系方式")), T(QStringLiteral("住址"), 200),
                  Memo(QStringLiteral("提醒内容")), T(QStringLiteral("提醒方式"), 20),
                  {QStringLiteral("提醒状态"), ColType::Text, 20, QStringLiteral("'未联系'")},
                  T(QStringLiteral("联系结果"), 200), D(QStringLiteral("提醒时间")),
                  B(QStringLiteral("星期一")), B(QStringLiteral("星期二")), B(QStringLiteral("星期三")),
                  B(QStringLiteral("星期四")), B(QStringLiteral("星期五")), B(QStringLiteral("星期六")),
                  B(QStringLiteral("星期日")), I(QStringLiteral("每月提醒日期")), I(QStringLiteral("每年提醒月份")),
                  I(QStringLiteral("每年提醒日期")), D(QStringLiteral("登记日期"))},
                 {Ix({QStringLiteral("编号")}), Ix({QStringLiteral("会员编号")}), Ix({QStringLiteral("提醒时间")}),
                  Ix({QStringLiteral("登记日期")})}});

    t.push_back({QStringLiteral("日常收支信息"),
                 {K(), T(QStringLiteral("店号"), 20), D(QStringLiteral("收支日期")), T(QStringLiteral("收支类型")),
                  Mo(QStringLiteral("收支金额")), Memo(QStringLiteral("收支信息")), T(QStringLiteral("经手人"), 50),
                  D(QStringLiteral("登记日期")), T(QStringLiteral("操作员"), 50)},
                 {Ix({QStringLiteral("收支日期")}), Ix({QStringLiteral("收支类型")})}});

    {
        // The statistics table has six descriptive columns, then one figure column per entry of
        // figures, in that order.
        Table s{QStringLiteral("信息统计"),
                {K(), T(QStringLiteral("统计名称")), T(QStringLiteral("统计属性"), 50), T(QStringLiteral("统计店面"), 200),
                 D(QStringLiteral("开始日期")), D(QStringLiteral("结束日期"))},
                {Ix({QStringLiteral("统计名称")}), Ix({QStringLiteral("开始日期")})}};
        const char *figures[] = {
            "(销售信息)销售总数", "(销售信息)销售总额", "(销售信息)现金支付金额", "(销售信息)卡内支付金额",
            "(销售退货)退货总数", "(销售退货)退货总额", "(销售退货)现金退还金额", "(销售退货)卡内退还金额",
            "(销售汇总)实售总数", "(销售汇总)实售总额", "(销售汇总)现金实付金额", "(销售汇总)卡内实付金额",
            "(销售汇总)利润总额", "(进货信息)进货总数", "(进货信息)进货总额", "(进货信息)退货总数",
            "(进货信息)退货总额", "(盘点信息)盘盈总数", "(盘点信息)盘盈总额", "(盘点信息)盘亏总数",
            "(盘点信息)盘亏总额", "(报损信息)损失总数", "(报损信息)损失总额", "(会员信息)办卡数量",
            "(会员信息)办卡押金总额", "(会员信息)销卡数量", "(会员信息)销卡退还总额", "(会员信息)复卡数量",
            "(会员信息)复卡收取总额", "(会员信息)充值总额", "(日常收支)日常收入", "(日常收支)日常支出",
            "(日常收支)汇总金额", "合计金额", "合计现金总额", "合计卡付总额"};
        for (const char *f : figures) {
            const QString n = QString::fromUtf8(f);
            // A figure whose name ends in 总数 or 数量 is a count and becomes Real. Every other one,
            // such as 合计金额 or (销售信息)销售总额, is an amount and becomes Money.
            s.columns.push_back(n.endsWith(QStringLiteral("总数")) || n.endsWith(QStringLiteral("数量")) ? R(n) : Mo(n));
        }
        t.push_back(s);
    }

    // These text columns default to '', so a row inserted without them holds an empty string
    // rather than NULL.
    t.push_back({QStringLiteral("数据表导出模板"),
                 {K(), {QStringLiteral("数据表编号"), ColType::Text, 50, QStringLiteral("''")},
                  {QStringLiteral("数据表名称"), ColType::Text, 100, QStringLiteral("''")},
                  {QStringLiteral("对应表"), ColType::Text, 100, QStringLiteral("''")},
                  {QStringLiteral("导出模板名称"), ColType::Text, 100, QStringLiteral("''")}, D(QStringLiteral("更新时间")),
                  {QStringLiteral("模板项目信息"), ColType::Memo, 0, QStringLiteral("''")}},
                 {}});

    t.push_back({QStringLiteral("数据导入导出"),
                 {K(), T(QStringLiteral("发件电子邮箱")), T(QStringLiteral("邮箱帐户名称")), T(QStringLiteral("邮箱登录密码"), 255),
                  T(QStringLiteral("邮件中采用的名称")), T(QStringLiteral("SMTP服务器")), Memo(QStringLiteral("文本内容")),
                  T(QStringLiteral("导出路径"), 255), D(QStringLiteral("最后一次导出时间")), D(QStringLiteral("最后一次导入时间")),
                  T(QStringLiteral("最后一次导出操作员"), 50), T(QStringLiteral("最后一次导入操作员"), 50)},
                 {}});
    t.push_back({QStringLiteral("收件邮箱"),
                 {K(), {QStringLiteral("邮箱名称"), ColType::Text, 100, QStringLiteral("''")},
                  {QStringLiteral("邮箱地址"), ColType::Text, 100, QStringLiteral("''")}},
                 {}});
    // The sales a till made while the server could not be reached, as they
    // were sent later: the number it took offline beside the number it got,
    // and why the server would have refused it (empty when it would not).
    // Written with the sale in one transaction, so a sale sent again is
    // recognised by its till and offline number.
    t.push_back({QStringLiteral("脱机销售记录"),
                 {K(), T(QStringLiteral("单号"), 50), T(QStringLiteral("脱机单号"), 50), T(QStringLiteral("收银机"), 20),
                  D(QStringLiteral("开单时间")), D(QStringLiteral("上传时间")), T(QStringLiteral("操作员"), 50),
                  T(QStringLiteral("会员编号"), 50), T(QStringLiteral("会员卡号"), 50), T(QStringLiteral("会员姓名")),
                  Mo(QStringLiteral("总金额")), Mo(QStringLiteral("卡内支付")), Memo(QStringLiteral("原因"))},
                 {Ux({QStringLiteral("收银机"), QStringLiteral("脱机单号")}), Ix({QStringLiteral("上传时间")})}});
    return t;
}

// Only the table and the position go into the name, so the name stays the same when an index's
// columns change. That is what lets EnsureIndexes find the stored index for a place and compare
// its columns. Example: the card index of 会员档案 is ix_会员档案_2.
QString indexName(const Table &t, const Index &ix, int n)
{
    // Index names must be unique per database; table name plus position is.
    return QStringLiteral("ix_%1_%2").arg(t.name).arg(n);
}

// Writes CREATE [UNIQUE] INDEX for one index, quoting the index, table and column names through
// Dialect; the WHERE text is appended as raw SQL. Example: Ux({编号}) as the first index of 管理员档案
// gives CREATE UNIQUE INDEX ix_管理员档案_1 ON 管理员档案 (编号), each name quoted.
QString indexStatement(const Table &table, const Index &ix, int n)
{
    QStringList cols;
    for (const auto &c : ix.columns) cols << Dialect::quoteIdent(c);
    QString s = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), Dialect::quoteIdent(indexName(table, ix, n)),
                         Dialect::quoteIdent(table.name), cols.join(QStringLiteral(", ")));
    if (!ix.where.isEmpty()) s += QStringLiteral(" WHERE ") + ix.where;
    return s;
}

} // namespace

// Built once, on first use. This list and its order define the columns of 操作权限 in buildTables and
// the values Initialise inserts. An entry added here becomes a column of newly created databases
// only, because CreateAll skips a table that exists.
const QStringList &RightColumns()
{
    static const QStringList cols = [] {
        QStringList r;
        for (const char *c : {"商品档案_读写", "商品档案_浏览", "商品报损管理_读写", "商品报损管理_浏览", "商品盘点管理_读写",
                              "商品盘点管理_浏览", "分店调拨管理_读写", "分店调拨管理_浏览", "会员档案_读写", "会员档案_浏览",
                              "会员充值_读写", "会员充值_浏览", "会员换卡管理_读写", "会员换卡管理_浏览", "会员积分送礼_读写",
                              "会员积分送礼_浏览", "会员办卡押金处理_读写", "会员办卡押金处理_浏览", "会员注销管理_读写",
                              "会员注销管理_浏览", "进货及退货管理_读写", "进货及退货管理_浏览", "销售及退货管理_读写",
                              "销售及退货管理_浏览", "会员事件提醒_读写", "会员事件提醒_浏览", "日常收支管理_读写",
                              "日常收支管理_浏览", "信息统计管理_读写", "信息统计管理_浏览", "操作权限设置",
                              "允许销售时指定单价", "允许销售时指定赠送", "允许销售时指定折率", "查看进货价及利润",
                              "商品类型设置", "会员挂失及恢复管理", "管理员设置", "系统数据维护", "查看操作日志信息",
                              "查看资金汇总信息", "排行榜信息查询", "销售分类打折设置", "分店信息设置", "日常收支类型设置",
                              "证件类型设置", "会员类型设置", "供应商信息设置", "产地类型设置", "会员单位类型设置", "货位设置",
                              "会员部门类型设置", "店铺信息设置", "系统参数设置"})
            r << QString::fromUtf8(c);
        return r;
    }();
    return cols;
}

// Built on the first call and never changed, so the Table and Index addresses handed out by
// FindTable and held by EnsureIndexes stay valid for the rest of the program.
const QVector<Table> &Tables()
{
    static const QVector<Table> tables = buildTables();
    return tables;
}

// Linear search by exact name; returns nullptr when no table of the schema has it.
const Table *FindTable(const QString &name)
{
    for (const auto &t : Tables())
        if (t.name == name) return &t;
    return nullptr;
}

// Returns CREATE TABLE followed by one CREATE INDEX per index, numbered from 1 as indexName
// expects. Every column other than the key is its name, the dialect's type and an optional
// DEFAULT, with kTrue and kFalse replaced. Example: B("是否注销", false) gets DEFAULT with
// d.booleanDefault(false), and I("小票打印份数", "1") gets DEFAULT 1.
QStringList CreateStatements(const Table &table, const Dialect &d)
{
    QStringList parts;
    for (const auto &c : table.columns) {
        if (c.type == ColType::Key) { parts << d.keyColumnDef(c.name); continue; }
        QString def = Dialect::quoteIdent(c.name) + QLatin1Char(' ') + d.columnType(c.type, c.length);
        if (!c.defaultSql.isEmpty()) {
            QString v = c.defaultSql;
            if (v == kTrue) v = d.booleanDefault(true);
            else if (v == kFalse) v = d.booleanDefault(false);
            def += QStringLiteral(" DEFAULT ") + v;
        }
        parts << def;
    }
    QStringList r;
    r << QStringLiteral("CREATE TABLE %1 (%2)").arg(Dialect::quoteIdent(table.name), parts.join(QStringLiteral(", ")));
    int n = 0;
    for (const auto &ix : table.indexes) r << indexStatement(table, ix, ++n);
    return r;
}

// Creates every missing schema table with its indexes, then lets EnsureIndexes and the search
// index bring the rest up to date, all inside one Transaction committed at the end. A table that
// exists is skipped whole. EnsureIndexes finds its missing indexes, but columns added to the
// schema are not added to it here.
void CreateAll(Database &db)
{
    Transaction tx(db);
    for (const auto &t : Tables()) {
        if (db.tableExists(t.name)) continue;
        for (const QString &s : CreateStatements(t, db.dialect())) db.exec(s);
        // Invalidated after each new table, before EnsureIndexes asks which tables and indexes
        // exist.
        db.invalidateCatalogue();
    }
    EnsureIndexes(db);
    // The goods search index (SearchIndex.h): created, and filled from any
    // goods already there, when the database does not have it yet.
    SearchIndex::EnsureIndex(db);
    tx.commit();
}

namespace {

// Whether the rows of a table hold two equal keys of a unique index (rows
// with an empty key column may repeat: a unique index admits them).
bool hasDuplicates(Database &db, const Table &t, const Index &ix)
{
    // Counts groups of equal keys among the rows where every key column is set and, for a partial
    // index, its WHERE holds: the rows a unique index would compare. Example for the card index of
    // 会员档案: two members with 卡号 '' fall outside the condition and are not counted; two with 'A1'
    // are, and the query returns its one row.
    QStringList cols, conds;
    for (const auto &c : ix.columns) {
        cols << Dialect::quoteIdent(c);
        conds << Dialect::quoteIdent(c) + QStringLiteral(" IS NOT NULL");
    }
    if (!ix.where.isEmpty()) conds << QStringLiteral("(") + ix.where + QStringLiteral(")");
    const RowSet r = db.fetch(QStringLiteral("SELECT 1 FROM %1 WHERE %2 GROUP BY %3 HAVING count(*) > 1 LIMIT 1")
                                  .arg(Dialect::quoteIdent(t.name), conds.join(QStringLiteral(" AND ")),
                                       cols.join(QStringLiteral(", "))),
                              {}, 1);
    return !r.rows.isEmpty();
}

} // namespace

// Reads the key columns out of a stored index definition. Traced on CREATE INDEX "ix_a_9" ON "a"
// USING btree ("类型", "ID", "库存数量"): the scan starts at the first ( after " ON " and drops the
// quotes. Each comma at depth 0 ends a name, and the closing ) returns [类型, ID, 库存数量]. A bracket
// inside an expression such as lower(x) raises the depth, so the comma inside it stays part of the
// name.
QStringList IndexColumnsOf(const QString &definition)
{
    // "CREATE [UNIQUE] INDEX name ON table [USING btree] (a, "b", ...) [WHERE ...]":
    // the first bracketed list after " ON ", names without their quotes.
    const int on = definition.indexOf(QLatin1String(" ON "), 0, Qt::CaseInsensitive);
    if (on < 0) return {};
    const int open = definition.indexOf(QLatin1Char('('), on);
    if (open < 0) return {};
    QStringList columns;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (int i = open + 1; i < definition.size(); ++i) {
        const QChar c = definition.at(i);
        // A double quote toggles quoting and is left out of the name. Inside quotes, brackets and
        // commas are part of the name.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == QLatin1Char('(')) ++depth;
        if (!quoted && c == QLatin1Char(')')) {
            if (depth == 0) {
                columns << current.trimmed();
                return columns;
            }
            --depth;
        }
        if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            columns << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return {};   // not closed: not understood
}

// On PostgreSQL every sale changes the stock and sales counters of its
// goods rows. None of those columns is in a goods index, so the new row
// version can stay on its page without new index entries (a heap-only
// update), but only when the page has room for it: a goods page filled to
// the brim by a bulk load or years of new goods sends each sale's update
// into all the goods indexes, the two search indexes included. Pages are
// filled to 80 % from now on; pages written before fill up as vacuum frees
// them (VACUUM FULL on the goods table does it at once).
namespace {
void ensureGoodsRoom(Database &db)
{
    if (db.engine() != Engine::PostgreSQL || !db.tableExists(QStringLiteral("商品档案"))) return;
    const QString options = db.scalar(QStringLiteral("SELECT array_to_string(c.reloptions, ',') FROM pg_class c "
                                                     "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                     "WHERE n.nspname = current_schema() AND c.relname = ?"),
                                      {QStringLiteral("商品档案")})
                                .toString();
    // Any fillfactor already set, 80 or another, is left as it is. Only a table with no such
    // option is altered, so later calls find the option and return.
    if (options.contains(QLatin1String("fillfactor="))) return;
    db.exec(QStringLiteral("ALTER TABLE \"商品档案\" SET (fillfactor = 80)"));
}
// The operation log's seal: each row's place in its workstation's chain and
// its hash (rows written before the seal existed keep both empty), the last
// link of every workstation's chain, and the runs of sealed rows taken out
// by a purge or an initialisation (with the hash the next row links to).
void ensureLogChain(Database &db)
{
    if (!db.tableExists(QStringLiteral("操作日志"))) return;
    const bool pg = db.engine() == Engine::PostgreSQL;
    // Types per engine: PostgreSQL gets bounded VARCHAR and BIGINT, SQLite gets TEXT and INTEGER.
    const QString text64 = pg ? QStringLiteral("VARCHAR(64)") : QStringLiteral("TEXT");
    const QString big = pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const bool needSeq = !db.columnExists(QStringLiteral("操作日志"), QStringLiteral("链序号"));
    const bool needHash = !db.columnExists(QStringLiteral("操作日志"), QStringLiteral("校验值"));
    const bool needTip = !db.tableExists(QStringLiteral("zv_log_chain"));
    const bool needGap = !db.tableExists(QStringLiteral("zv_log_gap"));
    // All four parts are checked before any transaction opens. For a database made by CreateAll
    // the two columns already exist, and only the two tables are created, on the first call.
    if (!needSeq && !needHash && !needTip && !needGap) return;
    Transaction tx(db);
    // The columns are added as NULLable, so rows written before the seal keep them empty. The
    // unique index on (收银机, 链序号) admits any number of such rows.
    if (needSeq) db.exec(QStringLiteral("ALTER TABLE \"操作日志\" ADD COLUMN \"链序号\" INTEGER"));
    if (needHash) db.exec(QStringLiteral("ALTER TABLE \"操作日志\" ADD COLUMN \"校验值\" %1").arg(text64));
    // zv_log_chain has one row per workstation, keyed by 收银机; its link columns default to 0 and
    // ''.
    if (needTip)
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zv_log_chain (\"收银机\" %1 NOT NULL PRIMARY KEY, "
                               "\"末行ID\" %2 NOT NULL DEFAULT 0, \"链序号\" %2 NOT NULL DEFAULT 0, "
                               "\"校验值\" %3 NOT NULL DEFAULT '')")
                    .arg(pg ? QStringLiteral("VARCHAR(20)") : QStringLiteral("TEXT"), big, text64));
    // zv_log_gap has one row per removed run of one workstation's rows, from 起始序号 to 截止序号, keyed
    // by the workstation and the run's first number.
    if (needGap)
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zv_log_gap (\"收银机\" %1 NOT NULL, "
                               "\"起始序号\" %2 NOT NULL, \"截止序号\" %2 NOT NULL, \"校验值\" %3 NOT NULL, "
                               "PRIMARY KEY (\"收银机\", \"起始序号\"))")
                    .arg(pg ? QStringLiteral("VARCHAR(20)") : QStringLiteral("TEXT"), big, text64));
    db.invalidateCatalogue();
    tx.commit();
}
} // namespace

// Brings the indexes and the upkeep tables to the schema. Returns the names of unique indexes left
// plain because stored rows hold duplicate keys; an empty list means every index is as declared.
// The steps run in this order: goods fill factor, change table on PostgreSQL, log chain, indexes.
// EnsureKeptTotals runs last on both return paths, so the totals are checked even when no index
// changes.
QStringList EnsureIndexes(Database &db)
{
    ensureGoodsRoom(db);
    // The change table the tills' local copies are refreshed from. Only a
    // server has tills with copies; an embedded file would pay for the
    // triggers in every sale and have nobody to read them.
    if (db.engine() == Engine::PostgreSQL) RowChanges::Ensure(db);
    ensureLogChain(db);
    // Names are read from the catalogue first: a CREATE INDEX for an index
    // that is there would still wait for the table's lock on PostgreSQL.
    const RowSet have = db.engine() == Engine::SQLite
                            ? db.fetch(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index'"))
                            : db.fetch(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"));
    // Uniqueness is read from the definition text. SQLite keeps the CREATE statement as it was
    // written, and PostgreSQL's indexdef begins with CREATE UNIQUE INDEX for a unique index. A
    // SQLite index whose sql is NULL reads as empty and plain.
    QHash<QString, bool> existing;   // name -> unique
    QHash<QString, QString> definitions;
    for (const auto &row : have.rows) {
        const QString definition = row.value(1).toString().trimmed();
        existing.insert(row.value(0).toString(), definition.startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive));
        definitions.insert(row.value(0).toString(), definition);
    }
    QStringList missing;
    // Points into Tables(), whose storage never moves, with the index's 1-based position for its
    // name.
    struct Upgrade { const Table *table; const Index *index; int n; };
    QVector<Upgrade> upgrades;
    QVector<Upgrade> narrowed;
    for (const auto &t : Tables()) {
        int n = 0;
        for (const auto &ix : t.indexes) {
            ++n;
            const QString name = indexName(t, ix, n);
            const auto it = existing.constFind(name);
            // When the table itself does not exist, its index is not listed here; CreateAll writes
            // it together with the table.
            if (it == existing.constEnd()) {
                if (db.tableExists(t.name)) missing << indexStatement(t, ix, n);
                continue;
            }
            // Made by an older version with more columns after this
            // index's own (the goods covering index by type): rebuilt.
            const QStringList had = IndexColumnsOf(definitions.value(name));
            // Example: the schema's ix_商品档案_9 is (类型, ID). A stored index on (类型, ID, 库存数量) has
            // three columns starting with those two, so it is dropped and made again. An index
            // whose columns differ in any other way is left as it stands. A narrowed index is
            // rebuilt with the schema's uniqueness, so it is not listed for an upgrade as well.
            if (had.size() > ix.columns.size() && had.mid(0, ix.columns.size()) == ix.columns) {
                narrowed.push_back({&t, &ix, n});
            } else if (ix.unique && !it.value()) {
                // Made by an older version without the unique rule.
                upgrades.push_back({&t, &ix, n});
            }
        }
    }
    QStringList keptPlain;
    // Nothing to change: no transaction opens here, and only the kept totals are checked.
    if (missing.isEmpty() && upgrades.isEmpty() && narrowed.isEmpty()) {
        EnsureKeptTotals(db);
        return keptPlain;
    }
    Transaction tx(db);
    // New indexes first, then the narrowed ones rebuilt, then the upgrades to unique, each upgrade
    // in a savepoint of its own.
    for (const QString &s : missing) db.exec(s);
    for (const Upgrade &u : narrowed) {
        db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Dialect::quoteIdent(indexName(*u.table, *u.index, u.n))));
        db.exec(indexStatement(*u.table, *u.index, u.n));
    }
    for (const Upgrade &u : upgrades) {
        const QString name = indexName(*u.table, *u.index, u.n);
        // Duplicates already stored keep the plain index (the rows are
        // not ours to change); the caller reports them.
        if (hasDuplicates(db, *u.table, *u.index)) {
            keptPlain << name;
            continue;
        }
        try {
            Transaction step(db);   // a savepoint: a failure leaves the plain index
            db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(Dialect::quoteIdent(name)));
            db.exec(indexStatement(*u.table, *u.index, u.n));
            step.commit();
        } catch (const ZvError &) {
            // A duplicate written by another workstation since the check.
            keptPlain << name;
        }
    }
    // Runs inside the outer transaction, after the index changes; its own Transaction nests as a
    // savepoint, as at the upgrade step.
    EnsureKeptTotals(db);
    tx.commit();
    return keptPlain;
}

// Fills a new, empty database with its first rows. Throws before any transaction when the
// administrator name is blank or an administrator already exists; every insert then runs in one
// transaction. Rows written: member type 无卡会员 (points 0 to 0, rate 100), member 000000000 of that
// type, the settings row, one rights row granting every right under c.rightTypeName, administrator
// 0001, and an empty 数据导入导出 row.
void Initialise(Database &db, const InitialContent &c)
{
    if (c.adminName.trimmed().isEmpty()) throw ZvError(QStringLiteral("管理员姓名不能为空，请你重新输入"));
    const QVariant existing = db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\""));
    if (existing.toLongLong() > 0) throw ZvError(QStringLiteral("该数据库已经有管理员，不能再次初始化"));

    Transaction tx(db);
    const QDateTime now = QDateTime::currentDateTime();

    db.exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") "
                           "VALUES (?,?,?,?)"),
            {QStringLiteral("无卡会员"), 0, 0, 100});
    // The member row takes the trimmed shop number as given, even when it is empty. The settings
    // row below writes 0001 in that case.
    db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"类型\",\"状态\",\"店号\",\"登记日期\","
                           "\"操作员\",\"是否根据积分自动升级\",\"是否有期限限制\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {QStringLiteral("000000000"), QStringLiteral("000000000"), QStringLiteral("无卡会员"),
             QStringLiteral("无卡会员"), QStringLiteral("生效中"), c.shopNo.trimmed(), now, c.adminName.trimmed(),
             false, false});
    db.exec(QStringLiteral("INSERT INTO \"系统参数\" (\"店铺编号\",\"店铺名称\",\"小票标题1\",\"小票标题2\",\"小票脚注1\","
                           "\"小票脚注2\",\"小票脚注3\") VALUES (?,?,?,?,?,?,?)"),
            {c.shopNo.trimmed().isEmpty() ? QStringLiteral("0001") : c.shopNo.trimmed(), c.shopName.trimmed(),
             c.shopName.trimmed(), QString(), QStringLiteral("谢谢惠顾，欢迎再次光临"), QString(), QString()});

    {
        // Columns and placeholders come from RightColumns, so this insert matches the columns
        // buildTables gave 操作权限. Every right is set true for the administrator's right type.
        QStringList cols{Dialect::quoteIdent(QStringLiteral("类型名称"))};
        QStringList marks{QStringLiteral("?")};
        QVariantList vals{c.rightTypeName};
        for (const QString &r : RightColumns()) {
            cols << Dialect::quoteIdent(r);
            marks << QStringLiteral("?");
            vals << true;
        }
        db.exec(QStringLiteral("INSERT INTO \"操作权限\" (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), vals);
    }
    // The password is stored as zv::HashPassword's result. 权限类型 names the rights row inserted just
    // above.
    db.exec(QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\",\"密码\",\"权限类型\") VALUES (?,?,?,?)"),
            {QStringLiteral("0001"), c.adminName.trimmed(), zv::HashPassword(c.adminPassword), c.rightTypeName});
    db.exec(QStringLiteral("INSERT INTO \"数据导入导出\" (\"文本内容\") VALUES (?)"), {QString()});
    tx.commit();
}

} // namespace schema

// ---- kept totals ------------------------------------------------------------

namespace schema {
namespace {

// Name of the whole-table figures table; its rows are keyed by table name and slot.
const char *const kTotals = "zv_kept_totals";
// A kept table may have at most this many items, stored in s0 to s5. Both figures tables are made
// with all six sum columns whatever the items.
constexpr int kSums = 6;       // columns s0..s5
// PostgreSQL triggers write to slot pg_backend_pid() % 64, that is 0 to 63, and the recounted base
// row sits in slot -1. SQLite uses slot 0 alone.
constexpr int kSlots = 64;     // PostgreSQL: rows per table, by server process

QString totalsName() { return QString::fromLatin1(kTotals); }

// The columns of an item ("a" or "a*b").
QStringList itemColumns(const QString &item)
{
    // Splits an item at * and trims each part: "库存数量*进货价" gives [库存数量, 进货价], and a plain name
    // gives itself alone.
    QStringList r;
    for (const QString &c : item.split(QLatin1Char('*'))) r << c.trimmed();
    return r;
}

// A column reference on a row alias, such as NEW or r, followed by the quoted column name.
QString colOf(const QString &row, const QString &c) { return row + QLatin1Char('.') + Dialect::quoteIdent(c); }

// SQLite: a value in integers of 1/10,000; a product in 1/100,000,000.
QString sqliteScaled(const QString &row, const QString &item)
{
    // Each column becomes a rounded integer count of 1/10,000, NULL counting as 0, and a product
    // multiplies those counts. Example: 库存数量 2.5 and 进货价 3.2 give 25000 and 32000, whose product
    // 800000000 is 8 in units of 1/10^8. scaledText at scale 8 writes it back as 8.00000000.
    QStringList f;
    for (const QString &c : itemColumns(item))
        f << QStringLiteral("CAST(round(coalesce(%1,0)*10000) AS INTEGER)").arg(colOf(row, c));
    return QLatin1Char('(') + f.join(QLatin1Char('*')) + QLatin1Char(')');
}

// SQLite: 1 when a value of the row has more than four decimals or is too
// large for the integers.
QString sqliteInexact(const QString &row, const KeptTotals &k)
{
    // Lists each column of the items once, then tests each value for an absolute size of 10^11 or
    // more, or for a part below 1/10,000 that rounding would lose (0.001 of slack). Example:
    // 1.23456 times 10000 is 12345.6, 0.4 from its rounding, so the row counts as inexact; 1.2345
    // does not.
    QStringList cols, conds;
    for (const QString &item : k.items)
        for (const QString &c : itemColumns(item))
            if (!cols.contains(c)) cols << c;
    for (const QString &c : cols) {
        const QString v = QStringLiteral("coalesce(%1,0)").arg(colOf(row, c));
        conds << QStringLiteral("abs(%1) >= 100000000000 OR abs(%1*10000 - round(%1*10000)) > 0.001").arg(v);
    }
    return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(conds.join(QStringLiteral(" OR ")));
}

// PostgreSQL numerics are exact, so the values are cast to numeric and multiplied unscaled. A NULL
// in any factor makes the whole item 0.
QString pgValue(const QString &row, const QString &item)
{
    QStringList f;
    for (const QString &c : itemColumns(item)) f << QStringLiteral("CAST(%1 AS numeric)").arg(colOf(row, c));
    return QStringLiteral("coalesce(%1, 0)").arg(f.join(QLatin1Char('*')));
}

QString sumColumn(int i) { return QStringLiteral("s%1").arg(i); }

// Rows are keyed by (表名, 槽). SQLite sums are INTEGER counts of the scaled units; PostgreSQL sums
// are NUMERIC values. IF NOT EXISTS lets a second call do nothing.
QString createTotalsTable(Engine e)
{
    QStringList cols{QStringLiteral("\"表名\" TEXT NOT NULL"), QStringLiteral("\"槽\" INTEGER NOT NULL"),
                     e == Engine::SQLite ? QStringLiteral("\"行数\" INTEGER NOT NULL DEFAULT 0")
                                         : QStringLiteral("\"行数\" BIGINT NOT NULL DEFAULT 0"),
                     QStringLiteral("\"非精确\" INTEGER NOT NULL DEFAULT 0")};
    for (int i = 0; i < kSums; ++i)
        cols << sumColumn(i) + (e == Engine::SQLite ? QStringLiteral(" INTEGER NOT NULL DEFAULT 0")
                                                     : QStringLiteral(" NUMERIC NOT NULL DEFAULT 0"));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (\"表名\", \"槽\"))").arg(totalsName(), cols.join(QStringLiteral(", ")));
}

QString triggerBase(int n) { return QStringLiteral("zv_kept_totals_%1").arg(n); }

// The trigger statements of a kept table (n: its place in the list).
QStringList triggerStatements(Engine e, const KeptTotals &k, int n)
{
    // n is the table's 1-based place in KeptTotalsTables and fixes the trigger names. The SQLite
    // triggers update the slot-0 row that EnsureKeptTotals inserts first; an UPDATE that finds no
    // such row changes nothing. The PostgreSQL CREATE TRIGGER statements have no IF NOT EXISTS, so
    // they run after dropKept.
    const QString t = Dialect::quoteIdent(k.table);
    const QString base = triggerBase(n);
    QStringList r;
    if (e == Engine::SQLite) {
        // Builds one UPDATE of slot 0: sign is + or -, row is NEW or OLD, and flag adds the row's
        // inexact mark. Only additions carry the mark, so 非精确 never falls when a marked row is
        // deleted or changed. It stays above 0 until EnsureKeptTotals counts the table again.
        const auto update = [&](const QString &sign, const QString &row, bool flag) {
            QStringList sets{QStringLiteral("\"行数\" = \"行数\" %1 1").arg(sign)};
            if (flag) sets << QStringLiteral("\"非精确\" = \"非精确\" + ") + sqliteInexact(row, k);
            for (int i = 0; i < k.items.size(); ++i)
                sets << QStringLiteral("%1 = %1 %2 %3").arg(sumColumn(i), sign, sqliteScaled(row, k.items[i]));
            return QStringLiteral("UPDATE %1 SET %2 WHERE \"表名\" = %3 AND \"槽\" = 0;")
                .arg(totalsName(), sets.join(QStringLiteral(", ")), Dialect::textLiteral(k.table));
        };
        // The item columns, quoted and listed once, for UPDATE OF. An update that sets none of
        // them, such as a change of name alone, fires no trigger.
        QStringList cols;
        for (const QString &item : k.items)
            for (const QString &c : itemColumns(item))
                if (!cols.contains(Dialect::quoteIdent(c))) cols << Dialect::quoteIdent(c);
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN %3 END")
                 .arg(base, t, update(QStringLiteral("+"), QStringLiteral("NEW"), true));
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN %3 END")
                 .arg(base, t, update(QStringLiteral("-"), QStringLiteral("OLD"), false));
        // An update first takes the old row's values out, then puts the new row's in. Example:
        // 库存数量 going from 10 to 7 subtracts 100000 from s0 and adds 70000, a net -30000, which
        // reads as -3.
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
                 .arg(base, cols.join(QStringLiteral(", ")), t, update(QStringLiteral("-"), QStringLiteral("OLD"), false),
                      update(QStringLiteral("+"), QStringLiteral("NEW"), true));
        return r;
    }
    // PostgreSQL: a row trigger deferred to the commit, so that the slot's
    // row is locked last and briefly: writers never wait for each other's
    // slot while holding rows the other needs. Writers use the slot of
    // their server process, so concurrent tills rarely share one.
    QStringList decl, plus, minus, nonzero, ins, sets;
    // v<i> collects the row's change per item: NEW added on insert and update, OLD subtracted on
    // delete and update; d does the same for the row count. Example: 库存数量 from 10 to 7 at 进货价 2
    // leaves d at 0, v0 at -3 and v1 at -6.
    for (int i = 0; i < k.items.size(); ++i) {
        const QString v = QStringLiteral("v%1").arg(i);
        decl << QStringLiteral("%1 numeric := 0;").arg(v);
        plus << QStringLiteral("%1 := %1 + %2;").arg(v, pgValue(QStringLiteral("NEW"), k.items[i]));
        minus << QStringLiteral("%1 := %1 - %2;").arg(v, pgValue(QStringLiteral("OLD"), k.items[i]));
        nonzero << QStringLiteral("%1 <> 0").arg(v);
        ins << v;
        sets << QStringLiteral("%1 = k.%1 + EXCLUDED.%1").arg(sumColumn(i));
    }
    QStringList sumCols;
    for (int i = 0; i < k.items.size(); ++i) sumCols << sumColumn(i);
    // Upserts into the process's slot only when d or some v<i> is not 0, so an update that leaves
    // every item equal writes no figures row. The arg calls fill %1 to %8 first, then %9 with
    // kSlots, then %10 and %11. Reordering them would put values into the wrong markers.
    r << QStringLiteral(
             "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $zv$ "
             "DECLARE d bigint := 0; %2 "
             "BEGIN "
             "IF TG_OP = 'INSERT' OR TG_OP = 'UPDATE' THEN d := d + 1; %3 END IF; "
             "IF TG_OP = 'DELETE' OR TG_OP = 'UPDATE' THEN d := d - 1; %4 END IF; "
             "IF d <> 0 OR %5 THEN "
             "INSERT INTO %6 AS k (\"表名\", \"槽\", \"行数\", %7) VALUES (%8, pg_backend_pid() % %9, d, %10) "
             "ON CONFLICT (\"表名\", \"槽\") DO UPDATE SET \"行数\" = k.\"行数\" + EXCLUDED.\"行数\", %11; "
             "END IF; RETURN NULL; END $zv$")
             .arg(base, decl.join(QLatin1Char(' ')), plus.join(QLatin1Char(' ')), minus.join(QLatin1Char(' ')),
                  nonzero.join(QStringLiteral(" OR ")), totalsName(), sumCols.join(QStringLiteral(", ")),
                  Dialect::textLiteral(k.table))
             .arg(kSlots)
             .arg(ins.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
    // INITIALLY DEFERRED: the figures rows are written at commit, which is why ReadKeptTotals
    // declines inside a transaction on PostgreSQL.
    r << QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 DEFERRABLE INITIALLY DEFERRED "
                        "FOR EACH ROW EXECUTE FUNCTION %1()")
             .arg(base, t);
    // TRUNCATE fires no row trigger: the figures of the table are counted
    // again from nothing.
    r << QStringLiteral("CREATE OR REPLACE FUNCTION %1_t() RETURNS trigger LANGUAGE plpgsql AS $zv$ BEGIN "
                        "DELETE FROM %2 WHERE \"表名\" = %3 AND \"槽\" <> -1; "
                        "UPDATE %2 SET \"行数\" = 0, %4 WHERE \"表名\" = %3 AND \"槽\" = -1; RETURN NULL; END $zv$")
             .arg(base, totalsName(), Dialect::textLiteral(k.table), [&] {
                 // All six sums are zeroed along with 行数, used or not. The slot -1 row itself
                 // stays, so keptInPlace and ReadKeptTotals still find exactly one base row.
                 QStringList z;
                 for (int i = 0; i < kSums; ++i) z << sumColumn(i) + QStringLiteral(" = 0");
                 return z.join(QStringLiteral(", "));
             }());
    r << QStringLiteral("CREATE TRIGGER %1_t AFTER TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %1_t()").arg(base, t);
    return r;
}

// The names triggerStatements creates: three row triggers on SQLite; on PostgreSQL the row trigger
// and the TRUNCATE trigger, each named like its function.
QStringList triggerNames(Engine e, int n)
{
    const QString base = triggerBase(n);
    if (e == Engine::SQLite) return {base + QStringLiteral("_ai"), base + QStringLiteral("_ad"), base + QStringLiteral("_au")};
    return {base, base + QStringLiteral("_t")};
}

// Whether a kept table's triggers and base row are all there, and its
// figures not marked.
bool keptInPlace(Database &db, const KeptTotals &k, int n)
{
    // Triggers are found by name alone, not by what they compute. The base row must exist once, in
    // slot 0 on SQLite or -1 on PostgreSQL, with 非精确 at 0. Any other answer makes EnsureKeptTotals
    // drop the table's figures and count them again.
    const QStringList names = triggerNames(db.engine(), n);
    const QString countTriggers = db.engine() == Engine::SQLite
        ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
        : QStringLiteral("SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                         "JOIN pg_namespace s ON s.oid = c.relnamespace WHERE s.nspname = current_schema() AND g.tgname IN (%1)");
    QStringList marks;
    QVariantList params;
    for (const QString &t : names) { marks << QStringLiteral("?"); params << t; }
    if (db.scalar(countTriggers.arg(marks.join(QLatin1Char(','))), params).toInt() != names.size()) return false;
    const int base = db.engine() == Engine::SQLite ? 0 : -1;
    const RowSet r = db.fetch(QStringLiteral("SELECT \"非精确\" FROM %1 WHERE \"表名\" = ? AND \"槽\" = ?").arg(totalsName()),
                              {k.table, base});
    return r.rows.size() == 1 && r.rows[0][0].toLongLong() == 0;
}

// Drops the table's triggers and deletes its figures rows in every slot, base row included. The
// PostgreSQL functions remain, and triggerStatements replaces them.
void dropKept(Database &db, int n, const KeptTotals &k)
{
    if (db.engine() == Engine::SQLite) {
        for (const QString &t : triggerNames(Engine::SQLite, n)) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t));
    } else {
        const QString t = Dialect::quoteIdent(k.table);
        for (const QString &g : triggerNames(Engine::PostgreSQL, n))
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(g, t));
    }
    db.exec(QStringLiteral("DELETE FROM %1 WHERE \"表名\" = ?").arg(totalsName()), {k.table});
}

bool totalsTableExists(Database &db)
{
    return db.engine() == Engine::SQLite
        ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {totalsName()}).toInt() > 0
        : db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = ?"),
                    {totalsName()}).toInt() > 0;
}

// Exact decimal text of an integer count of 1/10^scale.
QString scaledText(qint64 v, int scale)
{
    // Pads the digits to at least scale+1 so a digit always stands before the point, then splits
    // off the last scale digits. Examples at scale 4: 12345 gives 1.2345, 5 gives 0.0005, -150000
    // gives -15.0000. The magnitude is taken unsigned, so the most negative qint64 is written
    // correctly.
    const bool neg = v < 0;
    const quint64 a = neg ? quint64(0) - quint64(v) : quint64(v);
    QString digits = QString::number(a);
    if (digits.size() <= scale) digits = QString(scale - digits.size() + 1, QLatin1Char('0')) + digits;
    QString r = digits.left(digits.size() - scale) + QLatin1Char('.') + digits.right(scale);
    return neg ? QLatin1Char('-') + r : r;
}

// The positions of a list's sum items among the kept ones (blanks and quotes
// aside); false when one of them is not kept.
bool keptItemPositions(const QStringList &kept, const QStringList &items, QVector<int> *at)
{
    // Spaces and double quotes are removed before the lookup, so "库存数量" * "进货价" matches 库存数量*进货价.
    // Positions follow the kept list (s0, s1, ...); *at follows the order of items. One unknown
    // item fails the whole list.
    for (const QString &item : items) {
        QString norm = item;
        norm.remove(QLatin1Char(' '));
        norm.remove(QLatin1Char('"'));
        const int i = int(kept.indexOf(norm));
        if (i < 0) return false;
        *at << i;
    }
    return true;
}

// The kept sums of a figures row, from column `first` on, as exact decimal
// texts; false when a SQLite sum left the integers (it became a real).
bool keptSums(Engine e, const QVector<QVariant> &row, int first, const QStringList &kept, const QVector<int> &at,
              QStringList *sums)
{
    // On SQLite a sum is an integer count of 1/10^4, or of 1/10^8 for an item with *, turned into
    // exact decimal text. A value of any other type fails the read. A NULL reads as 0 on both
    // engines. PostgreSQL sums arrive already as numeric text.
    for (int j = 0; j < at.size(); ++j) {
        const QVariant &v = row[first + j];
        if (e == Engine::SQLite) {
            if (!v.isNull() && v.metaType().id() != QMetaType::LongLong && v.metaType().id() != QMetaType::Int) return false;
            *sums << scaledText(v.toLongLong(), kept[at[j]].contains(QLatin1Char('*')) ? 8 : 4);
        } else {
            *sums << (v.isNull() ? QStringLiteral("0") : v.toString());
        }
    }
    return true;
}


// ---- kept totals per value of a column ---------------------------------------

const char *const kGroupTotals = "zv_kept_group_totals";

QString groupTotalsName() { return QString::fromLatin1(kGroupTotals); }

// One row per table, column, value and slot, the value held as text; otherwise laid out like
// createTotalsTable.
QString createGroupTotalsTable(Engine e)
{
    QStringList cols{QStringLiteral("\"表名\" TEXT NOT NULL"), QStringLiteral("\"列\" TEXT NOT NULL"),
                     QStringLiteral("\"值\" TEXT NOT NULL"), QStringLiteral("\"槽\" INTEGER NOT NULL"),
                     e == Engine::SQLite ? QStringLiteral("\"行数\" INTEGER NOT NULL DEFAULT 0")
                                         : QStringLiteral("\"行数\" BIGINT NOT NULL DEFAULT 0"),
                     QStringLiteral("\"非精确\" INTEGER NOT NULL DEFAULT 0")};
    for (int i = 0; i < kSums; ++i)
        cols << sumColumn(i) + (e == Engine::SQLite ? QStringLiteral(" INTEGER NOT NULL DEFAULT 0")
                                                     : QStringLiteral(" NUMERIC NOT NULL DEFAULT 0"));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (\"表名\", \"列\", \"值\", \"槽\"))")
        .arg(groupTotalsName(), cols.join(QStringLiteral(", ")));
}

// Named to sort after the whole-table trigger (triggerBase): PostgreSQL
// runs a row's triggers in the order of their names, so a writer holds its
// slot of the whole-table figures before any row of the per-value ones, and
// two writers on the same slot cannot lock two values' rows in opposite
// orders.
QString groupTriggerBase(int n) { return QStringLiteral("zv_kept_totals_g%1").arg(n); }

// SQLite needs four triggers: the update is split in two, so the old value's row and the new
// value's row each change under their own WHEN. PostgreSQL has one row trigger and one TRUNCATE
// trigger, as for the whole table.
QStringList groupTriggerNames(Engine e, int n)
{
    const QString base = groupTriggerBase(n);
    if (e == Engine::SQLite)
        return {base + QStringLiteral("_ai"), base + QStringLiteral("_ad"), base + QStringLiteral("_auo"),
                base + QStringLiteral("_aun")};
    return {base, base + QStringLiteral("_t")};
}

// The figures of a group as the whole-table ones, for the list of items.
KeptTotals asWhole(const KeptGroupTotals &g) { return KeptTotals{g.table, g.items}; }

QStringList groupTriggerStatements(Engine e, const KeptGroupTotals &g, int n)
{
    // n is the 1-based place in KeptGroupTotalsTables. Items and sum columns are laid out as in
    // the whole-table figures, so s<i> holds the same item in both tables.
    const QString t = Dialect::quoteIdent(g.table);
    const QString c = Dialect::quoteIdent(g.column);
    const QString base = groupTriggerBase(n);
    const KeptTotals k = asWhole(g);
    QStringList sumCols;
    for (int i = 0; i < g.items.size(); ++i) sumCols << sumColumn(i);
    QStringList r;
    if (e == Engine::SQLite) {
        // One row per value (slot 0); a value's first row is inserted, later
        // changes added to it.
        const auto upsert = [&](bool plus, const QString &row) {
            // Values in column order: table, column, the row's value of the group column, slot 0,
            // +1 or -1 rows, the inexact mark (additions only), then each scaled item, negated
            // with 0 - when a row is taken out. On conflict every field is added to the value's
            // existing row.
            QStringList vals{Dialect::textLiteral(g.table), Dialect::textLiteral(g.column), row + QLatin1Char('.') + c,
                             QStringLiteral("0"), plus ? QStringLiteral("1") : QStringLiteral("-1"),
                             plus ? sqliteInexact(row, k) : QStringLiteral("0")};
            QStringList sets{QStringLiteral("\"行数\" = \"行数\" + excluded.\"行数\""),
                             QStringLiteral("\"非精确\" = \"非精确\" + excluded.\"非精确\"")};
            for (int i = 0; i < g.items.size(); ++i) {
                vals << (plus ? QString() : QStringLiteral("0 - ")) + sqliteScaled(row, g.items[i]);
                sets << QStringLiteral("%1 = %1 + excluded.%1").arg(sumColumn(i));
            }
            return QStringLiteral("INSERT INTO %1 (\"表名\", \"列\", \"值\", \"槽\", \"行数\", \"非精确\", %2) VALUES (%3) "
                                  "ON CONFLICT (\"表名\", \"列\", \"值\", \"槽\") DO UPDATE SET %4;")
                .arg(groupTotalsName(), sumCols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")),
                     sets.join(QStringLiteral(", ")));
        };
        // UPDATE OF covers the group column and the item columns. Moving a row to another type
        // fires both update triggers: _auo takes it out of the old type's row, _aun adds it to the
        // new one. A change of an item alone takes the row out of its value's row and puts it
        // back.
        QStringList cols{c};
        for (const QString &item : g.items)
            for (const QString &col : itemColumns(item))
                if (!cols.contains(Dialect::quoteIdent(col))) cols << Dialect::quoteIdent(col);
        const QString of = cols.join(QStringLiteral(", "));
        const QString names = base;
        // A NULL value is counted nowhere, which matches ensureGroups' recount, where such rows
        // are skipped too.
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 WHEN NEW.%3 IS NOT NULL BEGIN %4 END")
                 .arg(names, t, c, upsert(true, QStringLiteral("NEW")));
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 WHEN OLD.%3 IS NOT NULL BEGIN %4 END")
                 .arg(names, t, c, upsert(false, QStringLiteral("OLD")));
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_auo AFTER UPDATE OF %2 ON %3 WHEN OLD.%4 IS NOT NULL BEGIN %5 END")
                 .arg(names, of, t, c, upsert(false, QStringLiteral("OLD")));
        r << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_aun AFTER UPDATE OF %2 ON %3 WHEN NEW.%4 IS NOT NULL BEGIN %5 END")
                 .arg(names, of, t, c, upsert(true, QStringLiteral("NEW")));
        return r;
    }
    // PostgreSQL: deferred to the commit and spread over slots by server
    // process, as the whole-table figures; a change that keeps the value
    // adds its differences to that value's row, or nothing.
    QStringList decl, diff, nonzero, plusVals, minusVals, sets;
    // v<i> holds NEW minus OLD for an update that keeps the value. plusVals and minusVals are the
    // row's whole items, added to the new value or taken from the old one.
    for (int i = 0; i < g.items.size(); ++i) {
        const QString v = QStringLiteral("v%1").arg(i);
        decl << QStringLiteral("%1 numeric := 0;").arg(v);
        diff << QStringLiteral("%1 := %2 - %3;").arg(v, pgValue(QStringLiteral("NEW"), g.items[i]), pgValue(QStringLiteral("OLD"), g.items[i]));
        nonzero << QStringLiteral("%1 <> 0").arg(v);
        plusVals << pgValue(QStringLiteral("NEW"), g.items[i]);
        minusVals << QStringLiteral("-") + pgValue(QStringLiteral("OLD"), g.items[i]);
        sets << QStringLiteral("%1 = k.%1 + EXCLUDED.%1").arg(sumColumn(i));
    }
    // head and tail wrap one upsert into the group figures. head ends after the table and column
    // literals. The trigger body supplies value, slot, row change and sums, and tail adds them to
    // an existing row.
    const QString head = QStringLiteral("INSERT INTO %1 AS k (\"表名\", \"列\", \"值\", \"槽\", \"行数\", %2) VALUES (%3, %4, ")
                             .arg(groupTotalsName(), sumCols.join(QStringLiteral(", ")), Dialect::textLiteral(g.table),
                                  Dialect::textLiteral(g.column));
    const QString tail = QStringLiteral(" ON CONFLICT (\"表名\", \"列\", \"值\", \"槽\") DO UPDATE SET \"行数\" = k.\"行数\" + EXCLUDED.\"行数\", %1;")
                             .arg(sets.join(QStringLiteral(", ")));
    const QString slot = QStringLiteral("pg_backend_pid() % %1").arg(kSlots);
    // An update that keeps the value adds only the differences, with 0 rows, and writes nothing
    // when the value is NULL or no item changed. Otherwise an update first touches its whole-table
    // slot row, then takes OLD from the old value's row (-1) and adds NEW to the new value's row
    // (+1). An insert does only the second step, a delete only the first. Example: goods of stock
    // 5 moving from type A to B add -1 and -5 to A's row and +1 and +5 to B's.
    r << QStringLiteral(
             "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $zv$ "
             "DECLARE %2 "
             "BEGIN "
             "IF TG_OP = 'UPDATE' AND OLD.%3 IS NOT DISTINCT FROM NEW.%3 THEN "
             "IF NEW.%3 IS NULL THEN RETURN NULL; END IF; %4 "
             "IF %5 THEN %6 CAST(NEW.%3 AS text), %7, 0, %8)%9 END IF; RETURN NULL; END IF; "
             "IF TG_OP = 'UPDATE' THEN %12 END IF; "
             "IF TG_OP <> 'INSERT' AND OLD.%3 IS NOT NULL THEN %6 CAST(OLD.%3 AS text), %7, -1, %10)%9 END IF; "
             "IF TG_OP <> 'DELETE' AND NEW.%3 IS NOT NULL THEN %6 CAST(NEW.%3 AS text), %7, 1, %11)%9 END IF; "
             "RETURN NULL; END $zv$")
             .arg(base, decl.join(QLatin1Char(' ')), c, diff.join(QLatin1Char(' ')), nonzero.join(QStringLiteral(" OR ")), head, slot,
                  [&] {
                      QStringList v;
                      for (int i = 0; i < g.items.size(); ++i) v << QStringLiteral("v%1").arg(i);
                      return v.join(QStringLiteral(", "));
                  }(),
                  tail)
             .arg(minusVals.join(QStringLiteral(", ")), plusVals.join(QStringLiteral(", ")),
                  // A change of value alone leaves the whole-table figures
                  // alone, and their trigger takes no lock: the slot's row is
                  // taken here first all the same.
                  QStringLiteral("INSERT INTO %1 AS w (\"表名\", \"槽\", \"行数\") VALUES (%2, %3, 0) "
                                 "ON CONFLICT (\"表名\", \"槽\") DO UPDATE SET \"行数\" = w.\"行数\";")
                      .arg(totalsName(), Dialect::textLiteral(g.table), slot));
    r << QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 DEFERRABLE INITIALLY DEFERRED "
                        "FOR EACH ROW EXECUTE FUNCTION %1()")
             .arg(base, t);
    // After a TRUNCATE, every value's rows for this table and column are deleted; the next insert
    // of a value starts its row again.
    r << QStringLiteral("CREATE OR REPLACE FUNCTION %1_t() RETURNS trigger LANGUAGE plpgsql AS $zv$ BEGIN "
                        "DELETE FROM %2 WHERE \"表名\" = %3 AND \"列\" = %4; RETURN NULL; END $zv$")
             .arg(base, groupTotalsName(), Dialect::textLiteral(g.table), Dialect::textLiteral(g.column));
    r << QStringLiteral("CREATE TRIGGER %1_t AFTER TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %1_t()").arg(base, t);
    return r;
}

// Counts how many of the names exist as triggers, in sqlite_master or among the current schema's
// PostgreSQL triggers. Callers compare the result with the list's length.
int countTriggers(Database &db, const QStringList &names)
{
    const QString sql = db.engine() == Engine::SQLite
        ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
        : QStringLiteral("SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                         "JOIN pg_namespace s ON s.oid = c.relnamespace WHERE s.nspname = current_schema() AND g.tgname IN (%1)");
    QStringList marks;
    QVariantList params;
    for (const QString &t : names) { marks << QStringLiteral("?"); params << t; }
    return db.scalar(sql.arg(marks.join(QLatin1Char(','))), params).toInt();
}

// Drops the group triggers and deletes every value's rows for this table and column, in all slots.
void dropGroup(Database &db, int n, const KeptGroupTotals &g)
{
    if (db.engine() == Engine::SQLite) {
        for (const QString &t : groupTriggerNames(Engine::SQLite, n)) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(t));
    } else {
        const QString t = Dialect::quoteIdent(g.table);
        for (const QString &name : groupTriggerNames(Engine::PostgreSQL, n))
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, t));
    }
    db.exec(QStringLiteral("DELETE FROM %1 WHERE \"表名\" = ? AND \"列\" = ?").arg(groupTotalsName()), {g.table, g.column});
}

bool groupTableExists(Database &db)
{
    return db.engine() == Engine::SQLite
        ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {groupTotalsName()}).toInt() > 0
        : db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename = ?"),
                    {groupTotalsName()}).toInt() > 0;
}

// Creates the group figures whose triggers are missing and counts them from
// the rows (a no-op when all are in place).
void ensureGroups(Database &db, const QVector<KeptGroupTotals> &all)
{
    // A group is counted again only when the group table or one of its triggers is missing. A
    // group whose own table does not exist is skipped.
    const Engine e = db.engine();
    const bool tableThere = groupTableExists(db);
    QVector<int> todo;
    for (int n = 0; n < all.size(); ++n) {
        if (!db.tableExists(all[n].table)) continue;
        if (!tableThere || countTriggers(db, groupTriggerNames(e, n + 1)) != groupTriggerNames(e, n + 1).size()) todo << n;
    }
    if (todo.isEmpty()) return;
    Transaction tx(db);
    if (!tableThere) db.exec(createGroupTotalsTable(e));
    for (int n : todo) {
        const KeptGroupTotals &g = all[n];
        const KeptTotals k = asWhole(g);
        const QString t = Dialect::quoteIdent(g.table);
        const QString c = Dialect::quoteIdent(g.column);
        // The lock keeps writers out from the recount until the triggers exist, so no row change
        // falls between the two. SHARE ROW EXCLUSIVE does not block plain readers.
        if (e == Engine::PostgreSQL) db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t));
        dropGroup(db, n + 1, g);
        QStringList cols{QStringLiteral("\"表名\""), QStringLiteral("\"列\""), QStringLiteral("\"值\""), QStringLiteral("\"槽\""),
                         QStringLiteral("\"行数\""), QStringLiteral("\"非精确\"")};
        // The recount writes one row per non-NULL value, in slot 0 (SQLite) or -1 (PostgreSQL),
        // with the value cast to text. Example: goods of types A, A and B give two rows, A with 行数
        // 2 and B with 1, each with its sums. PostgreSQL's 非精确 is always 0 because its values are
        // exact.
        QStringList vals{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("CAST(r.%1 AS TEXT)").arg(c), QStringLiteral("?"),
                         QStringLiteral("count(*)")};
        vals << (e == Engine::SQLite ? QStringLiteral("coalesce(sum(%1), 0)").arg(sqliteInexact(QStringLiteral("r"), k))
                                     : QStringLiteral("0"));
        for (int i = 0; i < g.items.size(); ++i) {
            cols << sumColumn(i);
            vals << (e == Engine::SQLite ? QStringLiteral("coalesce(sum(%1), 0)").arg(sqliteScaled(QStringLiteral("r"), g.items[i]))
                                         : QStringLiteral("coalesce(sum(%1), 0)").arg(pgValue(QStringLiteral("r"), g.items[i])));
        }
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 AS r WHERE r.%5 IS NOT NULL GROUP BY r.%5")
                    .arg(groupTotalsName(), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), t, c),
                {g.table, g.column, e == Engine::SQLite ? 0 : -1});
        for (const QString &s : groupTriggerStatements(e, g, n + 1)) db.exec(s);
    }
    tx.commit();
}

} // namespace

// Each table's place in this list names its triggers (zv_kept_totals_1, _2, ...), so entries are
// appended, not reordered. Each entry has at most kSums items. A product item has two factors,
// since keptSums reads any item containing * at scale 8.
const QVector<KeptTotals> &KeptTotalsTables()
{
    // The goods list's totals (with and without the purchase price) and the
    // sale lines' ones.
    static const QVector<KeptTotals> kept = {
        {QStringLiteral("商品档案"),
         {QStringLiteral("库存数量"), QStringLiteral("库存数量*进货价"), QStringLiteral("库存数量*零售价"), QStringLiteral("进货数量"),
          QStringLiteral("进货总额")}},
        {QStringLiteral("销售单信息"), {QStringLiteral("数量"), QStringLiteral("合计金额"), QStringLiteral("合计利润")}},
    };
    return kept;
}

// Returns nullptr when the table has no kept figures. The pointer stays valid, the list being a
// function static.
const KeptTotals *FindKeptTotals(const QString &table)
{
    for (const auto &k : KeptTotalsTables())
        if (k.table == table) return &k;
    return nullptr;
}

// Checks every declared kept table that exists. A table with a trigger missing, no base row or a
// marked base row is counted again from its rows, all such tables in one transaction. ensureGroups
// then checks the per-value figures. When every table is in place, only ensureGroups may write.
void EnsureKeptTotals(Database &db)
{
    const Engine e = db.engine();
    const auto &all = KeptTotalsTables();
    bool tableThere = totalsTableExists(db);
    QVector<int> todo;
    for (int n = 0; n < all.size(); ++n) {
        if (!db.tableExists(all[n].table)) continue;
        if (!tableThere || !keptInPlace(db, all[n], n + 1)) todo << n;
    }
    if (todo.isEmpty()) {
        ensureGroups(db, KeptGroupTotalsTables());
        return;
    }
    Transaction tx(db);
    if (!tableThere) db.exec(createTotalsTable(e));
    for (int n : todo) {
        const KeptTotals &k = all[n];
        const QString t = Dialect::quoteIdent(k.table);
        // Writers of the table wait until its rows are counted and the
        // triggers are in place (readers go on).
        if (e == Engine::PostgreSQL) db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t));
        // Old triggers and rows go first, so the recount is the table's only row and CREATE
        // TRIGGER finds no trigger of the same name.
        dropKept(db, n + 1, k);
        QStringList cols{QStringLiteral("\"表名\""), QStringLiteral("\"槽\""), QStringLiteral("\"行数\""), QStringLiteral("\"非精确\"")};
        QStringList vals{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("count(*)")};
        vals << (e == Engine::SQLite ? QStringLiteral("coalesce(sum(%1), 0)").arg(sqliteInexact(QStringLiteral("r"), k))
                                     : QStringLiteral("0"));
        for (int i = 0; i < k.items.size(); ++i) {
            cols << sumColumn(i);
            vals << (e == Engine::SQLite ? QStringLiteral("coalesce(sum(%1), 0)").arg(sqliteScaled(QStringLiteral("r"), k.items[i]))
                                         : QStringLiteral("coalesce(sum(%1), 0)").arg(pgValue(QStringLiteral("r"), k.items[i])));
        }
        // The aggregate has no GROUP BY, so it writes exactly one base row even for an empty
        // table, with 行数 0 and zero sums. Its slot is 0 on SQLite and -1 on PostgreSQL, where the
        // triggers later add rows in slots 0 to 63.
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 AS r")
                    .arg(totalsName(), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")), t),
                {k.table, e == Engine::SQLite ? 0 : -1});
        for (const QString &s : triggerStatements(e, k, n + 1)) db.exec(s);
    }
    tx.commit();
    // Called after this function's own commit, so the per-value figures are made in a transaction
    // of their own.
    ensureGroups(db, KeptGroupTotalsTables());
}

// Removes the triggers and figures rows of every kept table that exists. Both figures tables stay
// in place, for a later EnsureKeptTotals to fill again.
void DropKeptTotals(Database &db)
{
    const bool whole = totalsTableExists(db), groups = groupTableExists(db);
    if (!whole && !groups) return;
    Transaction tx(db);
    const auto &all = KeptTotalsTables();
    for (int n = 0; whole && n < all.size(); ++n)
        if (db.tableExists(all[n].table)) dropKept(db, n + 1, all[n]);
    const auto &byGroup = KeptGroupTotalsTables();
    for (int n = 0; groups && n < byGroup.size(); ++n)
        if (db.tableExists(byGroup[n].table)) dropGroup(db, n + 1, byGroup[n]);
    tx.commit();
}

// The group items are the goods table's whole-table items, in the same order. On its first call
// this static calls FindKeptTotals, which builds KeptTotalsTables first.
const QVector<KeptGroupTotals> &KeptGroupTotalsTables()
{
    // The goods window's totals for the goods of one type (its type tree).
    static const QVector<KeptGroupTotals> kept = {
        {QStringLiteral("商品档案"), QStringLiteral("类型"), FindKeptTotals(QStringLiteral("商品档案"))->items},
    };
    return kept;
}

// Both table and column must match; returns nullptr otherwise.
const KeptGroupTotals *FindKeptGroupTotals(const QString &table, const QString &column)
{
    for (const auto &g : KeptGroupTotalsTables())
        if (g.table == table && g.column == column) return &g;
    return nullptr;
}

// Reads, in one query, the kept count, the asked sums and the key range of the rows whose column
// equals value. On false, *out is left as it was. False comes from no declared group, a NULL
// value, an open PostgreSQL transaction, an item not kept, a query error other than a lost
// connection, a missing trigger, a marked value, a negative count, a SQLite sum no longer an
// integer, or a count that disagrees with the rows on whether any exist.
bool ReadKeptGroupTotals(Database &db, const QString &table, const QString &column, const QVariant &value,
                         const QStringList &items, KeptFigures *out)
{
    const KeptGroupTotals *g = FindKeptGroupTotals(table, column);
    if (!g || value.isNull()) return false;
    // Inside a transaction, PostgreSQL's figures do not yet hold its own changes, as in
    // ReadKeptTotals.
    if (db.engine() == Engine::PostgreSQL && db.transactionDepth() > 0) return false;
    QVector<int> at;
    if (!keptItemPositions(g->items, items, &at)) return false;
    const bool sqlite = db.engine() == Engine::SQLite;
    // The same 1-based place ensureGroups used for this entry's trigger names.
    const int n = int(g - KeptGroupTotalsTables().constData()) + 1;
    const QStringList names = groupTriggerNames(db.engine(), n);
    QStringList marks;
    QVariantList params;
    for (const QString &t : names) { marks << QStringLiteral("?"); params << t; }
    const QString triggers = sqlite
        ? QStringLiteral("(SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1))").arg(marks.join(QLatin1Char(',')))
        : QStringLiteral("(SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace s "
                         "ON s.oid = c.relnamespace WHERE s.nspname = current_schema() AND g.tgname IN (%1))")
              .arg(marks.join(QLatin1Char(',')));
    const QString t = Dialect::quoteIdent(table), c = Dialect::quoteIdent(column);
    // Sums over every slot of the value. When the value has no figures row, the aggregates are
    // NULL and the count reads as 0.
    QStringList sel{triggers, sqlite ? QStringLiteral("sum(k.\"行数\")") : QStringLiteral("CAST(sum(k.\"行数\") AS bigint)"),
                    QStringLiteral("sum(k.\"非精确\")")};
    for (int i : at) sel << (sqlite ? QStringLiteral("sum(k.%1)") : QStringLiteral("CAST(sum(k.%1) AS text)")).arg(sumColumn(i));
    // The key range in the order of an index on (column, "ID"): no plan of
    // the kept-prepared statement can walk the key index instead (for a
    // rare value, through most of the table).
    sel << QStringLiteral("(SELECT \"ID\" FROM %1 WHERE %2 = ? ORDER BY %2 DESC, \"ID\" DESC LIMIT 1)").arg(t, c)
        << QStringLiteral("(SELECT \"ID\" FROM %1 WHERE %2 = ? ORDER BY %2, \"ID\" LIMIT 1)").arg(t, c);
    // Parameters in the order of their ?: the trigger names in the first column, then the value
    // twice for the two key subqueries, then table, column and the value as text, the form stored
    // in 值.
    params << value << value << table << column << value.toString();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 AS k WHERE k.\"表名\" = ? AND k.\"列\" = ? AND k.\"值\" = ?")
                            .arg(sel.join(QStringLiteral(", ")), groupTotalsName());
    RowSet r;
    try {
        r = db.fetch(sql, params, 1);
    } catch (const ZvError &e) {
        // No figures table yet (a database not brought up to date).
        if (e.kind() == ZvError::Kind::ConnectionLost) throw;
        return false;
    }
    if (r.rows.size() != 1) return false;
    const auto &row = r.rows[0];
    // row[0] is the trigger count and row[2] the sum of the inexact marks.
    if (row[0].toInt() != names.size() || row[2].toLongLong() != 0) return false;
    KeptFigures f;
    f.count = row[1].isNull() ? 0 : row[1].toLongLong();
    if (f.count < 0) return false;
    if (!keptSums(db.engine(), row, 3, g->items, at, &f.sums)) return false;
    const int keys = 3 + int(at.size());
    // A key subquery returns NULL when no row has the value, read as -1. maxKey comes from the
    // DESC subquery, which is selected first.
    f.maxKey = row[keys].isNull() ? -1 : row[keys].toLongLong();
    f.minKey = row[keys + 1].isNull() ? -1 : row[keys + 1].toLongLong();
    // The kept count and the rows must agree on there being any.
    if ((f.count == 0) != (f.maxKey < 0)) return false;
    *out = f;
    return true;
}

// Whole-table counterpart of ReadKeptGroupTotals: count, the asked sums in the asked order, and
// the table's highest and lowest ID. Returns false with *out untouched when the figures cannot be
// used. SQLite reads its single slot-0 row; PostgreSQL sums every slot.
bool ReadKeptTotals(Database &db, const QString &table, const QStringList &items, KeptFigures *out)
{
    const KeptTotals *k = FindKeptTotals(table);
    if (!k) return false;
    // PostgreSQL adds a transaction's changes to the figures at its commit:
    // inside one, its own changes are not there yet.
    if (db.engine() == Engine::PostgreSQL && db.transactionDepth() > 0) return false;
    QVector<int> at;
    if (!keptItemPositions(k->items, items, &at)) return false;
    const QString t = Dialect::quoteIdent(table);
    QStringList sel;
    const bool sqlite = db.engine() == Engine::SQLite;
    QString sql;
    if (sqlite) {
        // SQLite has one row, picked by its slot, so its third column is the constant 1, the value
        // the check below wants from PostgreSQL's count of base rows.
        sel << QStringLiteral("k.\"行数\"") << QStringLiteral("k.\"非精确\"") << QStringLiteral("1");
        for (int i : at) sel << QStringLiteral("k.") + sumColumn(i);
        sql = QStringLiteral("SELECT %1, (SELECT max(\"ID\") FROM %2), (SELECT min(\"ID\") FROM %2) FROM %3 AS k "
                             "WHERE k.\"表名\" = ? AND k.\"槽\" = 0")
                  .arg(sel.join(QStringLiteral(", ")), t, totalsName());
    } else {
        // Sums every slot of the table. FILTER counts the base rows in slot -1, which must be
        // exactly one. With no row for the table, the sum of 行数 is NULL.
        sel << QStringLiteral("CAST(sum(k.\"行数\") AS bigint)") << QStringLiteral("sum(k.\"非精确\")")
            << QStringLiteral("count(*) FILTER (WHERE k.\"槽\" = -1)");
        for (int i : at) sel << QStringLiteral("CAST(sum(k.%1) AS text)").arg(sumColumn(i));
        sql = QStringLiteral("SELECT %1, (SELECT max(\"ID\") FROM %2), (SELECT min(\"ID\") FROM %2) FROM %3 AS k "
                             "WHERE k.\"表名\" = ?")
                  .arg(sel.join(QStringLiteral(", ")), t, totalsName());
    }
    RowSet r;
    try {
        r = db.fetch(sql, {table}, 1);
    } catch (const ZvError &e) {
        // No totals table (a database not yet brought up to date).
        // (Never inside a transaction on PostgreSQL, where it would end it.)
        if (e.kind() == ZvError::Kind::ConnectionLost) throw;
        return false;
    }
    if (r.rows.size() != 1) return false;
    const auto &row = r.rows[0];
    // A NULL count means the table has no figures row; a nonzero 非精确 means a SQLite figure is
    // marked.
    if (row[0].isNull() || row[1].toLongLong() != 0 || row[2].toLongLong() != 1) return false;
    KeptFigures f;
    f.count = row[0].toLongLong();
    if (f.count < 0) return false;
    if (!keptSums(db.engine(), row, 3, k->items, at, &f.sums)) return false;
    const int keys = 3 + int(at.size());
    // The keys come from the table itself, -1 when it is empty.
    f.maxKey = row[keys].isNull() ? -1 : row[keys].toLongLong();
    f.minKey = row[keys + 1].isNull() ? -1 : row[keys + 1].toLongLong();
    *out = f;
    return true;
}

} // namespace schema
