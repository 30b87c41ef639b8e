#pragma once
#include "db/Database.h"
#include "db/Money.h"
#include "db/SqlFragment.h"
#include "framework/TZelvorin.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// The shop's parameters, one row of "系统参数".
struct SystemParameters {
    int 会员积分方式 = 0;
    Money 会员积分_金额;
    int 会员积分_数量 = 1;
    bool 会员是否允许欠款 = false;
    Money 会员卡内的最高欠款额;
    bool 启动显示库存报警信息 = false, 启动显示会员事件提醒 = false, 启动显示欠款会员信息 = false,
         启动会员卡余额不足提醒 = false;
    Money 余额提醒限值;
    bool 启动显示会员生日提醒 = false;
    int 会员生日提醒提前天数 = 0;
    bool 启动显示会员卡到期提醒 = false;
    int 会员卡到期提醒提前天数 = 0;
    bool 会员销售时打印小票 = false, 销售退货时打印小票 = false, 会员充值时打印小票 = false;
    int 小票打印份数 = 1;
    QString 小票标题1, 小票标题2, 小票脚注1, 小票脚注2, 小票脚注3;
    int Pagesize = 100;
    bool 当前是否促销 = false;
    int 促销打折方式 = 0;
    double 促销打折_全场打折率 = 100;
    int 促销打折_会员打折方式 = 0;
    int 退货时退货价的依据 = 0;
    bool 是否允许零库存销售 = true;
    bool 是否给会员介绍人积分 = false;
    double 是否给会员介绍人积分_积分值 = 0;
    bool 是否每推荐会员一名一次性奖励积分 = false;
    double 每推荐会员一名一次性奖励积分 = 0;
    int 会员积分规则 = 0;
    bool 会员是否享受按会员类型打折优惠 = false, 会员是否享受冲值增值优惠 = false,
         会员积分剩余金额累计到下次积分 = false, 是否允许会员多级积分 = false;
};

// The workstation's devices, from INI section "PARAM".
struct DeviceSettings {
    bool 是否有小票机 = false;
    QString 小票机类型;
    int 小票机编号 = -1, 小票机打印字体 = -1;
    // The printer's name beside its index: the list order changes when printers are added.
    QString 小票机名称;
    QString 小票打印机端口;
    int 小票机走纸行数 = -1;
    bool 小票机是否接钱箱 = false;
    bool 是否有磁卡读写器 = false;
    QString 磁卡读写器类型, 磁卡读写器端口;
    int 磁卡读写器磁道 = -1;
    bool 是否有ID卡读卡器 = false;
    QString ID卡读卡器端口;
    int ID卡读卡器波特率 = -1;
    bool 是否有顾客显示器 = false;
    QString 顾显类型, 顾显端口;
    int 顾显波特率 = -1;
    bool 是否有条码打印机 = false;
    int 条码打印机属性 = -1;
    QString 条码打印机类型, 条码打印机端口;
};

// Which goods columns the goods search matches ("过滤项目").
struct GoodsFilter {
    bool 编号 = false, 条形码 = false, 辅助条码 = false, 名称 = false, 拼音简码 = false;
};

// A lookup definition: a condition on `field` offers a pick list from
// `table`, showing `display` and returning `result`.
struct LookupField {
    QString field, table, display, result;
};

// The rights row of the logged-in operator's rights type.
class RightsRecord {
public:
    bool isOpen() const { return m_open; }
    const QString &typeName() const { return m_typeName; }
    // The Boolean value of the right column (false for an unknown column).
    bool right(const QString &column) const { return m_rights.value(column, false); }
    // Either of the two columns of a "_读写"/"_浏览" pair.
    bool eitherRight(const QString &readWrite, const QString &browse) const
    {
        return right(readWrite) || right(browse);
    }
    // Loads the row; false when the rights type has no row.
    bool open(Database &db, const QString &typeName);
    void close() { m_open = false; m_rights.clear(); m_typeName.clear(); }

private:
    bool m_open = false;
    QString m_typeName;
    QHash<QString, bool> m_rights;
};

// The data module: the business connection, the framework object, the
// global values of the run and the services every window uses.
class TDM {
public:
    TDM();
    ~TDM();

    TZelvorin Zelvorin1;
    std::unique_ptr<Database> ADOConnection1;
    RightsRecord ADOQuery1;

    // Global values of the run.
    QString ShopNo = QStringLiteral("0001");
    QString ShopName;
    QString PosNo = QStringLiteral("001");
    QString OperatorNo, OperatorName, OperatorPassword, OperatorRightType;
    qint64 OperatorId = 0;   // "ID" of the logged-in operator's row
    QString PostState;
    bool ParametersLoaded = false;
    QString AccessDatabasePath, AccessDatabaseName, DatabaseName, databasepwd, BackupPath, BackupTitle;
    SystemParameters Param;
    DeviceSettings Device;
    GoodsFilter Filter;
    QVector<LookupField> LookupFields;

    Database &db();
    bool isConnected() const { return ADOConnection1 != nullptr; }
    // Takes over an open connection and sets the dialect values from it.
    void setConnection(std::unique_ptr<Database> db);

    // Reads "系统参数", the device keys, the POS number and the goods filter;
    // raises ZvError when the row is missing or a value cannot be read.
    void LoadParameters();
    // The goods look-up of the sale windows: the conditions of the enabled
    // filter columns, bracketed so that an appended condition applies to all.
    // Windows run it with Database::fetch, which keeps it prepared.
    // `wanted`: how many rows the caller reads in "编号" order (the sale
    // window's Enter reads two: one match or several), which decides
    // between walking the 编号 index and reading the search index's rows.
    SqlFragment BuildGoodsSearchSql(const QString &text, int wanted = 100) const;
    // Appends one row to "操作日志"; a failure is dropped silently.
    void WriteLog(const QString &event);
    // The same on a given connection (a posting's own), for an operator and till.
    static void WriteLog(Database &db, const QString &operatorName, const QString &posNo, const QString &event);
    void RefreshMemberExpiry(const QDate &today = QDate::currentDate());
    void RefreshMemberLevels();
    // The same limited to the given members (a sale's buyer and introducers):
    // only their rows are read, and only those whose type changes are written.
    static void RefreshMemberLevels(Database &db, const QStringList &memberNumbers);

    // The operator's right; shows nothing (the caller shows "您没有这个权限!").
    bool HasRight(const QString &column) const { return ADOQuery1.right(column); }
    static QString NoRightMessage() { return QStringLiteral("您没有这个权限!"); }
};

// The data module of the running program.
TDM &DM();
void SetDM(TDM *dm);
// True when a data module has been set (tools and tests may run without one).
bool HasDM();
