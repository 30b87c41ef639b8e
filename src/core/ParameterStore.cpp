/*
 * Converts the shop's parameters between three forms: the values loaded for the run, the texts the
 * parameter window edits, and the stored "系统参数" row plus the INI keys. FromCurrent turns dm.Param,
 * dm.Device, dm.Filter and the INI POS number into form texts. Prepare trims those texts, fills
 * defaults and reports the first one that does not parse. Save parses them again, updates the row
 * with the lowest "ID", writes the INI keys, reloads the parameters and logs. Prepare must run
 * before Save, because an empty number fails to parse in Save and raises ZvError. LoadShopInfo and
 * SaveShopInfo read and write the identity columns of that same first row.
 */
#include "ParameterStore.h"

#include "TDM.h"
#include "db/ZvError.h"

namespace {

// The text is quoted as the operator typed it. Prepare returns these messages as faults, and Save
// raises them as ZvError.
QString NotInteger(const QString &t) { return QStringLiteral("'%1' 不是有效的整数值").arg(t); }
QString NotNumber(const QString &t) { return QStringLiteral("'%1' 不是有效的数值").arg(t); }

// The text is trimmed first, so " 12 " gives 12, while "1.5" or "12abc" fail. With a null out the
// text is only checked, which is how Prepare uses it. out is written only on success.
bool ParseInt(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && out) *out = v;
    return ok;
}

bool ParseReal(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && out) *out = v;
    return ok;
}

// out keeps its old value unless Money::fromString reports success for the trimmed text.
bool ParseMoney(const QString &text, Money *out)
{
    bool ok = false;
    const Money m = Money::fromString(text.trimmed(), &ok);
    if (ok && out) *out = m;
    return ok;
}

QString Trim(const QString &t) { return t.trimmed(); }

} // namespace

// Numbers become their text so the window can show and edit them. Reals use 'g' with 15 digits, so
// 95.5 shows as "95.5" rather than padded digits.
ParameterForm ParameterForm::FromCurrent(const TDM &dm)
{
    const SystemParameters &p = dm.Param;
    const DeviceSettings &d = dm.Device;
    ParameterForm f;
    f.会员积分方式 = p.会员积分方式;
    f.会员积分_金额 = p.会员积分_金额.toString();
    f.会员积分_数量 = QString::number(p.会员积分_数量);
    f.会员积分规则 = p.会员积分规则;
    f.会员是否允许欠款 = p.会员是否允许欠款;
    f.会员卡内的最高欠款额 = p.会员卡内的最高欠款额.toString();
    f.是否给会员介绍人积分 = p.是否给会员介绍人积分;
    f.是否给会员介绍人积分_积分值 = QString::number(p.是否给会员介绍人积分_积分值, 'g', 15);
    f.是否每推荐会员一名一次性奖励积分 = p.是否每推荐会员一名一次性奖励积分;
    f.每推荐会员一名一次性奖励积分 = QString::number(p.每推荐会员一名一次性奖励积分, 'g', 15);
    f.会员是否享受按会员类型打折优惠 = p.会员是否享受按会员类型打折优惠;
    f.会员是否享受冲值增值优惠 = p.会员是否享受冲值增值优惠;
    f.会员积分剩余金额累计到下次积分 = p.会员积分剩余金额累计到下次积分;
    f.小票打印份数 = QString::number(p.小票打印份数);
    f.会员销售时打印小票 = p.会员销售时打印小票;
    f.销售退货时打印小票 = p.销售退货时打印小票;
    f.会员充值时打印小票 = p.会员充值时打印小票;
    f.小票标题1 = p.小票标题1.trimmed();
    f.小票标题2 = p.小票标题2.trimmed();
    f.小票脚注1 = p.小票脚注1.trimmed();
    f.小票脚注2 = p.小票脚注2.trimmed();
    f.小票脚注3 = p.小票脚注3.trimmed();
    f.当前是否促销 = p.当前是否促销;
    f.促销打折方式 = p.促销打折方式;
    f.促销打折_全场打折率 = QString::number(p.促销打折_全场打折率, 'g', 15);
    f.促销打折_会员打折方式 = p.促销打折_会员打折方式;
    f.启动显示库存报警信息 = p.启动显示库存报警信息;
    f.启动显示会员事件提醒 = p.启动显示会员事件提醒;
    f.启动显示欠款会员信息 = p.启动显示欠款会员信息;
    f.启动会员卡余额不足提醒 = p.启动会员卡余额不足提醒;
    f.余额提醒限值 = p.余额提醒限值.toString();
    f.启动显示会员生日提醒 = p.启动显示会员生日提醒;
    f.会员生日提醒提前天数 = QString::number(p.会员生日提醒提前天数);
    f.启动显示会员卡到期提醒 = p.启动显示会员卡到期提醒;
    f.会员卡到期提醒提前天数 = QString::number(p.会员卡到期提醒提前天数);
    f.退货时退货价的依据 = p.退货时退货价的依据;
    f.Pagesize = QString::number(p.Pagesize);
    // The POS number lives in the INI section "收银台", key "编号", the same key Save writes.
    f.PosNo = dm.Zelvorin1.IniReadString(QStringLiteral("收银台"), QStringLiteral("编号"));
    f.过滤编号 = dm.Filter.编号;
    f.过滤条形码 = dm.Filter.条形码;
    f.过滤辅助条码 = dm.Filter.辅助条码;
    f.过滤名称 = dm.Filter.名称;
    f.过滤拼音简码 = dm.Filter.拼音简码;

    f.是否有小票机 = d.是否有小票机;
    f.小票机类型 = d.小票机类型;
    f.小票打印机端口 = d.小票打印机端口;
    // Out-of-range device values are shown as defaults rather than as stored. A negative printer
    // number shows "0"; a font of 0 or less shows "10", e.g. 0 → "10".
    f.小票机编号 = d.小票机编号 < 0 ? QStringLiteral("0") : QString::number(d.小票机编号);
    f.小票机名称 = d.小票机名称;
    f.小票机打印字体 = d.小票机打印字体 <= 0 ? QStringLiteral("10") : QString::number(d.小票机打印字体);
    // A negative feed or baud rate shows as empty. Prepare later turns an empty feed into "2", but
    // leaves empty baud rates as they are.
    f.小票机走纸行数 = d.小票机走纸行数 < 0 ? QString() : QString::number(d.小票机走纸行数);
    f.小票机是否接钱箱 = d.小票机是否接钱箱;
    f.是否有磁卡读写器 = d.是否有磁卡读写器;
    f.磁卡读写器类型 = d.磁卡读写器类型;
    f.磁卡读写器端口 = d.磁卡读写器端口;
    // A track outside 1..3 falls back to 2, e.g. 0 or 5 → 2, matching the form's default.
    f.磁卡读写器磁道 = d.磁卡读写器磁道 >= 1 && d.磁卡读写器磁道 <= 3 ? d.磁卡读写器磁道 : 2;
    f.是否有顾客显示器 = d.是否有顾客显示器;
    f.顾显类型 = d.顾显类型;
    f.顾显端口 = d.顾显端口;
    f.顾显波特率 = d.顾显波特率 < 0 ? QString() : QString::number(d.顾显波特率);
    f.是否有ID卡读卡器 = d.是否有ID卡读卡器;
    f.ID卡读卡器端口 = d.ID卡读卡器端口;
    f.ID卡读卡器波特率 = d.ID卡读卡器波特率 < 0 ? QString() : QString::number(d.ID卡读卡器波特率);
    f.是否有条码打印机 = d.是否有条码打印机;
    // A negative attribute is shown as 0.
    f.条码打印机属性 = d.条码打印机属性 < 0 ? 0 : d.条码打印机属性;
    f.条码打印机类型 = d.条码打印机类型;
    f.条码打印机端口 = d.条码打印机端口;
    return f;
}

namespace ParameterStore {

// Runs in two passes. First every number text is trimmed and defaulted, then each one is parsed
// without storing the result. Only the texts in the form change.
std::optional<ParameterFault> Prepare(ParameterForm &f)
{
    // Empty numbers become 0; an empty POS number becomes "001".
    for (QString *s : {&f.会员积分_金额, &f.会员积分_数量, &f.会员卡内的最高欠款额, &f.是否给会员介绍人积分_积分值,
                       &f.每推荐会员一名一次性奖励积分, &f.Pagesize, &f.小票打印份数, &f.余额提醒限值,
                       &f.促销打折_全场打折率, &f.会员生日提醒提前天数, &f.会员卡到期提醒提前天数}) {
        *s = s->trimmed();
        // Whitespace-only counts as empty, so "  " becomes "0". After this Save never meets an
        // empty text for these fields.
        if (s->isEmpty()) *s = QStringLiteral("0");
    }
    // An empty POS number becomes "001" before it is written to the INI.
    f.PosNo = f.PosNo.trimmed();
    if (f.PosNo.isEmpty()) f.PosNo = QStringLiteral("001");
    // The device numbers get their own defaults: printer "0", font "10", feed "2".
    f.小票机编号 = f.小票机编号.trimmed();
    if (f.小票机编号.isEmpty()) f.小票机编号 = QStringLiteral("0");
    f.小票机打印字体 = f.小票机打印字体.trimmed();
    if (f.小票机打印字体.isEmpty()) f.小票机打印字体 = QStringLiteral("10");
    f.小票机走纸行数 = f.小票机走纸行数.trimmed();
    if (f.小票机走纸行数.isEmpty()) f.小票机走纸行数 = QStringLiteral("2");

    // kind selects the parser. field is the form member's name, so the window can point the
    // operator at it.
    struct Check { const char *field; QString *text; char kind; };   // i: integer, m: money, r: real
    const Check checks[] = {
        {"会员积分_金额", &f.会员积分_金额, 'm'},
        {"会员积分_数量", &f.会员积分_数量, 'i'},
        {"会员卡内的最高欠款额", &f.会员卡内的最高欠款额, 'm'},
        {"是否给会员介绍人积分_积分值", &f.是否给会员介绍人积分_积分值, 'i'},
        {"每推荐会员一名一次性奖励积分", &f.每推荐会员一名一次性奖励积分, 'i'},
        {"Pagesize", &f.Pagesize, 'i'},
        {"余额提醒限值", &f.余额提醒限值, 'm'},
        {"会员生日提醒提前天数", &f.会员生日提醒提前天数, 'i'},
        {"会员卡到期提醒提前天数", &f.会员卡到期提醒提前天数, 'i'},
        {"小票打印份数", &f.小票打印份数, 'i'},
        {"促销打折_全场打折率", &f.促销打折_全场打折率, 'r'},
        {"小票机编号", &f.小票机编号, 'i'},
        {"小票机打印字体", &f.小票机打印字体, 'i'},
        {"小票机走纸行数", &f.小票机走纸行数, 'i'},
    };
    // The checks run in this table's order, not the window's. If both "Pagesize" and "小票打印份数" are
    // bad, the fault names "Pagesize".
    for (const Check &c : checks) {
        const bool ok = c.kind == 'i' ? ParseInt(*c.text, nullptr)
                        : c.kind == 'm' ? ParseMoney(*c.text, nullptr) : ParseReal(*c.text, nullptr);
        // Integer fields get the integer message; money and real fields get the number message.
        if (!ok)
            return ParameterFault{QString::fromUtf8(c.field), c.kind == 'i' ? NotInteger(*c.text) : NotNumber(*c.text)};
    }
    // Baud rates have no default and may stay empty. Only a non-empty one must be an integer, so
    // "9600" passes and "96OO" is a fault.
    for (const QString *baud : {&f.顾显波特率, &f.ID卡读卡器波特率})
        if (!baud->trimmed().isEmpty() && !ParseInt(*baud, nullptr))
            return ParameterFault{baud == &f.顾显波特率 ? QStringLiteral("顾显波特率") : QStringLiteral("ID卡读卡器波特率"),
                                  NotInteger(*baud)};
    // No fault means every text parses, so Save raises no parse error for a prepared form.
    return std::nullopt;
}

// Every conversion that can throw is done before the row is touched. Both the column list and the
// three INI integers are built first, so a bad text aborts with nothing written.
void Save(TDM &dm, const ParameterForm &f)
{
    // The INI check comes first, so a missing INI file stops the save before the row is updated.
    if (!dm.Zelvorin1.IniFileExists()) throw ZvError(TZelvorin::IniMissingMessage());
    // These raise the same messages Prepare would report, for a form that was not prepared.
    const auto integer = [](const QString &t) {
        int v = 0;
        if (!ParseInt(t, &v)) throw ZvError(NotInteger(t));
        return v;
    };
    const auto money = [](const QString &t) {
        Money m;
        if (!ParseMoney(t, &m)) throw ZvError(NotNumber(t));
        return m;
    };
    const auto real = [](const QString &t) {
        double v = 0;
        if (!ParseReal(t, &v)) throw ZvError(NotNumber(t));
        return v;
    };
    // A value of zero (however it is written) earns nothing: one point per
    // yuan or per item instead, and a store-wide rate of 100 (no discount).
    Money perPoint = money(f.会员积分_金额);
    // A zero amount becomes Money::fromFen(100); a typed "0" is stored as that value instead.
    if (perPoint == Money()) perPoint = Money::fromFen(100);
    int perItems = integer(f.会员积分_数量);
    // For example, "0" items per point is stored as 1.
    if (perItems == 0) perItems = 1;
    double rate = real(f.促销打折_全场打折率);
    // A rate of "0" or "0.0" is stored as 100.
    if (rate == 0) rate = 100;

    // Each pair is a column name and its value. The order here sets both the SET list and the
    // placeholder values.
    const QList<QPair<QString, QVariant>> columns = {
        {QStringLiteral("会员积分方式"), f.会员积分方式},
        {QStringLiteral("会员积分_金额"), QVariant::fromValue(perPoint)},
        {QStringLiteral("会员积分_数量"), perItems},
        {QStringLiteral("会员是否允许欠款"), f.会员是否允许欠款},
        {QStringLiteral("会员卡内的最高欠款额"), QVariant::fromValue(money(f.会员卡内的最高欠款额))},
        {QStringLiteral("是否给会员介绍人积分"), f.是否给会员介绍人积分},
        {QStringLiteral("是否给会员介绍人积分_积分值"), integer(f.是否给会员介绍人积分_积分值)},
        {QStringLiteral("是否每推荐会员一名一次性奖励积分"), f.是否每推荐会员一名一次性奖励积分},
        {QStringLiteral("每推荐会员一名一次性奖励积分"), integer(f.每推荐会员一名一次性奖励积分)},
        {QStringLiteral("会员积分规则"), f.会员积分规则},
        {QStringLiteral("会员是否享受按会员类型打折优惠"), f.会员是否享受按会员类型打折优惠},
        {QStringLiteral("会员是否享受冲值增值优惠"), f.会员是否享受冲值增值优惠},
        {QStringLiteral("会员积分剩余金额累计到下次积分"), f.会员积分剩余金额累计到下次积分},
        {QStringLiteral("退货时退货价的依据"), f.退货时退货价的依据},
        {QStringLiteral("Pagesize"), integer(f.Pagesize)},
        {QStringLiteral("启动显示库存报警信息"), f.启动显示库存报警信息},
        {QStringLiteral("启动显示会员事件提醒"), f.启动显示会员事件提醒},
        {QStringLiteral("启动显示欠款会员信息"), f.启动显示欠款会员信息},
        {QStringLiteral("启动会员卡余额不足提醒"), f.启动会员卡余额不足提醒},
        {QStringLiteral("余额提醒限值"), QVariant::fromValue(money(f.余额提醒限值))},
        {QStringLiteral("启动显示会员生日提醒"), f.启动显示会员生日提醒},
        {QStringLiteral("会员生日提醒提前天数"), integer(f.会员生日提醒提前天数)},
        {QStringLiteral("启动显示会员卡到期提醒"), f.启动显示会员卡到期提醒},
        {QStringLiteral("会员卡到期提醒提前天数"), integer(f.会员卡到期提醒提前天数)},
        {QStringLiteral("会员销售时打印小票"), f.会员销售时打印小票},
        {QStringLiteral("销售退货时打印小票"), f.销售退货时打印小票},
        {QStringLiteral("会员充值时打印小票"), f.会员充值时打印小票},
        {QStringLiteral("小票打印份数"), integer(f.小票打印份数)},
        {QStringLiteral("小票标题1"), Trim(f.小票标题1)},
        {QStringLiteral("小票标题2"), Trim(f.小票标题2)},
        {QStringLiteral("小票脚注1"), Trim(f.小票脚注1)},
        {QStringLiteral("小票脚注2"), Trim(f.小票脚注2)},
        {QStringLiteral("小票脚注3"), Trim(f.小票脚注3)},
        {QStringLiteral("当前是否促销"), f.当前是否促销},
        {QStringLiteral("促销打折方式"), f.促销打折方式},
        {QStringLiteral("促销打折_全场打折率"), rate},
        {QStringLiteral("促销打折_会员打折方式"), f.促销打折_会员打折方式},
    };
    // Checked before anything is written: the INI values that are numbers.
    const int printerNo = integer(f.小票机编号);
    const int fontSize = integer(f.小票机打印字体);
    const int feed = integer(f.小票机走纸行数);

    Database &db = dm.db();
    // MIN("ID") picks the first row, the one LoadShopInfo also reads first. An empty table gives
    // NULL and raises before any write.
    const QVariant id = db.scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"系统参数\""));
    if (!id.isValid() || id.isNull()) throw ZvError(QStringLiteral("系统参数有误,没法正常运行"));
    // Names and values are appended in the same loop, so each "?" matches its value. The id is
    // appended last for the WHERE placeholder.
    QStringList sets;
    QVariantList values;
    for (const auto &c : columns) {
        sets << Dialect::quoteIdent(c.first) + QStringLiteral("=?");
        values << c.second;
    }
    values << id;
    db.exec(QStringLiteral("UPDATE \"系统参数\" SET %1 WHERE \"ID\"=?").arg(sets.join(QLatin1Char(','))), values);

    TZelvorin &z = dm.Zelvorin1;
    const QString P = QStringLiteral("PARAM");
    // The POS number goes to "收银台", the device keys to "PARAM" and the lookup filter flags to
    // "过滤项目". These are the sections this file reads back in FromCurrent and the POS number.
    z.IniWriteString(QStringLiteral("收银台"), QStringLiteral("编号"), f.PosNo.trimmed());
    z.IniWriteBool(P, QStringLiteral("是否有小票机"), f.是否有小票机);
    z.IniWriteString(P, QStringLiteral("小票机类型"), Trim(f.小票机类型));
    z.IniWriteInteger(P, QStringLiteral("小票机编号"), printerNo);
    z.IniWriteString(P, QStringLiteral("小票机名称"), Trim(f.小票机名称));
    z.IniWriteInteger(P, QStringLiteral("小票机打印字体"), fontSize);
    z.IniWriteString(P, QStringLiteral("小票打印机端口"), Trim(f.小票打印机端口));
    z.IniWriteInteger(P, QStringLiteral("小票机走纸行数"), feed);
    z.IniWriteBool(P, QStringLiteral("小票机是否接钱箱"), f.小票机是否接钱箱);
    z.IniWriteBool(P, QStringLiteral("是否有磁卡读写器"), f.是否有磁卡读写器);
    z.IniWriteString(P, QStringLiteral("磁卡读写器类型"), Trim(f.磁卡读写器类型));
    z.IniWriteString(P, QStringLiteral("磁卡读写器端口"), Trim(f.磁卡读写器端口));
    z.IniWriteInteger(P, QStringLiteral("磁卡读写器磁道"), f.磁卡读写器磁道);
    z.IniWriteBool(P, QStringLiteral("是否有顾客显示器"), f.是否有顾客显示器);
    z.IniWriteString(P, QStringLiteral("顾显类型"), Trim(f.顾显类型));
    z.IniWriteString(P, QStringLiteral("顾显端口"), Trim(f.顾显端口));
    // Baud rates are written as trimmed text, so an empty one is stored empty rather than as 0.
    z.IniWriteString(P, QStringLiteral("顾显波特率"), Trim(f.顾显波特率));
    z.IniWriteBool(P, QStringLiteral("是否有ID卡读卡器"), f.是否有ID卡读卡器);
    z.IniWriteString(P, QStringLiteral("ID卡读卡器端口"), Trim(f.ID卡读卡器端口));
    z.IniWriteString(P, QStringLiteral("ID卡读卡器波特率"), Trim(f.ID卡读卡器波特率));
    z.IniWriteBool(P, QStringLiteral("是否有条码打印机"), f.是否有条码打印机);
    z.IniWriteInteger(P, QStringLiteral("条码打印机属性"), f.条码打印机属性);
    z.IniWriteString(P, QStringLiteral("条码打印机类型"), Trim(f.条码打印机类型));
    z.IniWriteString(P, QStringLiteral("条码打印机端口"), Trim(f.条码打印机端口));
    const QString F = QStringLiteral("过滤项目");
    z.IniWriteBool(F, QStringLiteral("编号"), f.过滤编号);
    z.IniWriteBool(F, QStringLiteral("条形码"), f.过滤条形码);
    z.IniWriteBool(F, QStringLiteral("辅助条码"), f.过滤辅助条码);
    z.IniWriteBool(F, QStringLiteral("名称"), f.过滤名称);
    z.IniWriteBool(F, QStringLiteral("拼音简码"), f.过滤拼音简码);

    // The reload comes after both the row and the INI are written, so the run's parameters show
    // what was saved. The log line is reached only if nothing raised.
    dm.LoadParameters();
    dm.WriteLog(QStringLiteral("修改[系统参数]"));
}

// Reads the row with the lowest "ID", the row Save and SaveShopInfo update. An empty table raises
// the same message they use.
ShopInfo LoadShopInfo(TDM &dm)
{
    QSqlQuery q = dm.db().exec(QStringLiteral(
        "SELECT \"店铺编号\",\"店铺名称\",\"联系电话\",\"传真号码\",\"邮编\",\"所在地址\",\"备注\" FROM \"系统参数\" "
        "ORDER BY \"ID\""));
    if (!q.next()) throw ZvError(QStringLiteral("系统参数有误,没法正常运行"));
    ShopInfo s;
    s.店铺编号 = q.value(0).toString();
    s.店铺名称 = q.value(1).toString();
    s.联系电话 = q.value(2).toString();
    s.传真号码 = q.value(3).toString();
    s.邮编 = q.value(4).toString();
    s.所在地址 = q.value(5).toString();
    s.备注 = q.value(6).toString();
    return s;
}

// Only number and name are trimmed; the other identity fields are stored as typed. dm.ShopNo and
// dm.ShopName take the new values at once, so Startup::Caption shows the new name without a
// reload.
void SaveShopInfo(TDM &dm, const ShopInfo &s)
{
    Database &db = dm.db();
    const QVariant id = db.scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"系统参数\""));
    if (!id.isValid() || id.isNull()) throw ZvError(QStringLiteral("系统参数有误,没法正常运行"));
    db.exec(QStringLiteral("UPDATE \"系统参数\" SET \"店铺编号\"=?,\"店铺名称\"=?,\"联系电话\"=?,\"传真号码\"=?,\"邮编\"=?,"
                           "\"所在地址\"=?,\"备注\"=? WHERE \"ID\"=?"),
            {s.店铺编号.trimmed(), s.店铺名称.trimmed(), s.联系电话, s.传真号码, s.邮编, s.所在地址, s.备注, id});
    dm.ShopNo = s.店铺编号.trimmed();
    dm.ShopName = s.店铺名称.trimmed();
    dm.WriteLog(QStringLiteral("修改店铺信息"));
}

} // namespace ParameterStore
