/*
 * Defines every menu command of the main window once, as a table of Command records built with the
 * chained Row builder. Each record holds its menu, caption, the right columns it needs, its target
 * window or action, and, for list windows, the table, order, date column, base filter and hidden
 * buttons. The table is built on the first call to Commands and is read-only after that, so the
 * Command pointers handed out by MenuCommands, Find, ToolBar and GraphicMenu stay valid for the
 * life of the program. Callers check a command with Allowed and then turn it into a CommandRequest
 * with Request; the request's statement() produces the SELECT that the list window runs.
 */
#include "CommandTable.h"

#include "db/Dialect.h"
#include "TDM.h"

namespace {

// Menu captions. A command is grouped under a menu only when its menu field equals one of these
// exactly, and Menus lists them in display order.
const QString kSysMgmt = QStringLiteral("【系统管理】");
const QString kBasic = QStringLiteral("【基本设置】");
const QString kArchive = QStringLiteral("【档案管理】");
const QString kOperate = QStringLiteral("【基本操作】");
const QString kQuery = QStringLiteral("【系统查询】");
const QString kReport = QStringLiteral("【系统报表】");
const QString kToday = QStringLiteral("【今日信息】");
const QString kRanking = QStringLiteral("【统计排行】");
const QString kMaint = QStringLiteral("【系统维护】");
const QString kHelp = QStringLiteral("【帮助】");

// Graphic menu groups.
enum { GSystem = 1, GGoods, GMembers, GSales, GReports, GHelp };

// Builds one row of the table.
struct Row {
    // The record being built. Each setter changes only its own fields and returns *this so calls
    // can be chained, and the conversion operator lets a Row be appended straight to a
    // QVector<Command>.
    Command c;
    // Every field not set here keeps the value of a default-constructed Command.
    Row(const QString &menu, const QString &caption) { c.menu = menu; c.caption = caption; }
    Row &right(const QString &column) { c.right = column; c.rightPair = false; return *this; }
    // Stores a stem rather than a column name; rightColumns later expands it into the "_读写" and
    // "_浏览" columns, and either one grants access.
    Row &pair(const QString &stem) { c.right = stem; c.rightPair = true; return *this; }
    Row &window(const QString &cls, Placement p, OpenMode m = OpenMode::None)
    {
        c.target = cls; c.placement = p; c.mode = m;
        // Today and Query windows are always refreshed when reopened. Other modes are refreshed
        // only when reapply() is called, and window() never clears a flag that reapply() already
        // set.
        if (m == OpenMode::Today || m == OpenMode::Query) c.reapplyWhenOpen = true;
        return *this;
    }
    // An action row keeps the action name in target, and Placement::None marks that no window is
    // opened.
    Row &action(const QString &name) { c.target = name; c.placement = Placement::None; return *this; }
    Row &table(const QString &t) { c.table = t; return *this; }
    Row &date(const QString &column) { c.dateColumn = column; return *this; }
    Row &order(const QString &o) { c.order = o; return *this; }
    // Alongside the button captions, sets how many toolbar separators the list window also hides.
    Row &hide(const QStringList &buttons, int separators) { c.hiddenButtons = buttons; c.hiddenSeparators = separators; return *this; }
    Row &base(BaseCondition b) { c.base = b; return *this; }
    Row &caption(const QString &text) { c.windowCaption = text; return *this; }
    Row &argument(const QString &a) { c.argument = a; return *this; }
    Row &reapply() { c.reapplyWhenOpen = true; return *this; }
    Row &tool(int slot, const QString &toolCaption = QString(), const QString &menu = QString())
    {
        // The tens digit of the slot decides the toolbar group (see ToolBar). Adjacent slots that
        // give the same menu text are merged into one drop-down item.
        c.toolSlot = slot; c.toolCaption = toolCaption; c.toolMenu = menu;
        return *this;
    }
    Row &graphic(int group) { c.graphicGroup = group; return *this; }
    operator Command() const { return c; }
};

// A separator is a Command whose only field is its menu. Its empty caption means Find never
// returns it.
Command separator(const QString &menu)
{
    Command c;
    c.menu = menu;
    return c;
}

// Turns UTF-8 literals into a QStringList for the hidden-button lists.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList r;
    for (const char *s : items) r << QString::fromUtf8(s);
    return r;
}

// Buttons the report, today and query commands hide in each list window.
const QStringList kGoodsHidden = L({"新增", "修改", "删除", "注销", "恢复", "标签"});
const QStringList kBSHidden = L({"报损", "修改"});
const QStringList kPDHidden = L({"盘点", "修改"});
const QStringList kEditHidden = L({"新增", "修改", "删除"});

// Rows are listed in menu order, and that order is kept by MenuCommands and GraphicMenu and, for
// equal slots, by ToolBar.
QVector<Command> buildCommands()
{
    using P = Placement;
    using M = OpenMode;
    QVector<Command> t;

    // 【系统管理】
    t << Row(kSysMgmt, QStringLiteral("店铺信息")).right(QStringLiteral("店铺信息设置")).window(QStringLiteral("TfrmShopInfo"), P::Centred);
    // Slot 11 puts this command in toolbar group 1, shown under the short caption given here.
    t << Row(kSysMgmt, QStringLiteral("操作权限设置")).right(QStringLiteral("操作权限设置")).window(QStringLiteral("TfrmUserRight"), P::Centred)
             .tool(11, QStringLiteral("操作权限")).graphic(GSystem);
    t << Row(kSysMgmt, QStringLiteral("管理员设置")).right(QStringLiteral("管理员设置")).window(QStringLiteral("TfrmUserClass"), P::Centred)
             .tool(12, QStringLiteral("管理员")).graphic(GSystem);
    t << Row(kSysMgmt, QStringLiteral("系统参数")).right(QStringLiteral("系统参数设置")).window(QStringLiteral("TfrmParam"), P::Centred)
             .tool(21).graphic(GSystem);
    t << Row(kSysMgmt, QStringLiteral("默认输入法")).window(QStringLiteral("TfrmDefineImeSet"), P::Modal);
    t << Row(kSysMgmt, QStringLiteral("背景图设置")).window(QStringLiteral("TfrmBackPic"), P::Modal);
    t << separator(kSysMgmt);
    // Slots 23 and 24 share the menu text "更改密码", so ToolBar shows them as one drop-down item
    // holding both commands.
    t << Row(kSysMgmt, QStringLiteral("更改管理员密码")).window(QStringLiteral("TfrmRePwd"), P::Own)
             .tool(23, QString(), QStringLiteral("更改密码"));
    t << Row(kSysMgmt, QStringLiteral("更改会员密码")).window(QStringLiteral("TfrmMemRePwd"), P::Own)
             .tool(24, QString(), QStringLiteral("更改密码"));
    t << separator(kSysMgmt);
    // The same action is reachable from two menus; the captions differ, so Find tells them apart.
    t << Row(kSysMgmt, QStringLiteral("系统初始化")).right(QStringLiteral("系统数据维护")).action(CommandTable::InitializeAction());
    t << Row(kSysMgmt, QStringLiteral("离开挂起")).window(QStringLiteral("TfrmSysHandup"), P::Modal).tool(13);
    t << Row(kSysMgmt, QStringLiteral("系统报警")).window(QStringLiteral("TfrmSysWaring"), P::Centred).tool(22).graphic(GHelp);
    t << separator(kSysMgmt);
    t << Row(kSysMgmt, QStringLiteral("退出系统")).action(CommandTable::ExitAction()).tool(61);

    // 【基本设置】
    t << Row(kBasic, QStringLiteral("商品类型")).right(QStringLiteral("商品类型设置")).window(QStringLiteral("TfrmSpClass"), P::Centred);
    t << Row(kBasic, QStringLiteral("产地类型")).right(QStringLiteral("产地类型设置")).window(QStringLiteral("TfrmAreaClass"), P::Centred);
    t << Row(kBasic, QStringLiteral("供应商信息")).right(QStringLiteral("供应商信息设置")).window(QStringLiteral("TfrmProviderClass"), P::Centred);
    t << Row(kBasic, QStringLiteral("货位设置")).right(QStringLiteral("货位设置")).window(QStringLiteral("TfrmPosClass"), P::Centred);
    t << separator(kBasic);
    t << Row(kBasic, QStringLiteral("会员类型")).right(QStringLiteral("会员类型设置")).window(QStringLiteral("TfrmQD"), P::Centred);
    t << Row(kBasic, QStringLiteral("证件类型")).right(QStringLiteral("证件类型设置")).window(QStringLiteral("TfrmPaperClass"), P::Centred);
    t << Row(kBasic, QStringLiteral("单位类型")).right(QStringLiteral("会员单位类型设置")).window(QStringLiteral("TfrmCompanyClass"), P::Centred);
    t << Row(kBasic, QStringLiteral("部门类型")).right(QStringLiteral("会员部门类型设置")).window(QStringLiteral("TfrmDeportmenClass"), P::Centred);
    t << separator(kBasic);
    t << Row(kBasic, QStringLiteral("日常收支类型")).right(QStringLiteral("日常收支类型设置")).window(QStringLiteral("TfrmInAndOutClass"), P::Centred);
    t << separator(kBasic);
    t << Row(kBasic, QStringLiteral("连锁店信息")).right(QStringLiteral("分店信息设置")).window(QStringLiteral("TfrmFShopClass"), P::Centred);
    t << separator(kBasic);
    t << Row(kBasic, QStringLiteral("销售分类打折设置")).right(QStringLiteral("销售分类打折设置")).window(QStringLiteral("TfrmSaleClassZk"), P::Centred);

    // 【档案管理】
    t << Row(kArchive, QStringLiteral("商品档案")).pair(QStringLiteral("商品档案")).window(QStringLiteral("TfrmSpRec"), P::List, M::Manage)
             .tool(31).graphic(GGoods);
    // Reuses the goods list window in Report mode, filtered to goods that are not cancelled. It
    // has its own caption and hides seven buttons and 2 separators.
    t << Row(kArchive, QStringLiteral("商品注销管理")).right(QStringLiteral("商品档案_读写")).window(QStringLiteral("TfrmSpRec"), P::List, M::Report)
             .base(BaseCondition::GoodsNotCancelled).caption(QStringLiteral("商品注销管理"))
             .hide(L({"新增", "修改", "删除", "恢复", "标签", "Excel", "打印"}), 2);
    t << Row(kArchive, QStringLiteral("商品注销恢复")).right(QStringLiteral("商品档案_读写")).window(QStringLiteral("TfrmSpRec"), P::List, M::Report)
             .base(BaseCondition::GoodsCancelled).caption(QStringLiteral("商品注销恢复管理"))
             .hide(L({"新增", "修改", "删除", "注销", "标签", "Excel", "打印"}), 2);
    t << Row(kArchive, QStringLiteral("商品报损管理")).pair(QStringLiteral("商品报损管理")).window(QStringLiteral("TfrmBSRec"), P::List, M::Manage)
             .graphic(GGoods);
    t << Row(kArchive, QStringLiteral("商品盘点管理")).pair(QStringLiteral("商品盘点管理")).window(QStringLiteral("TfrmPDRec"), P::List, M::Manage)
             .graphic(GGoods);
    t << separator(kArchive);
    t << Row(kArchive, QStringLiteral("会员档案")).pair(QStringLiteral("会员档案")).window(QStringLiteral("TfrmMemRec"), P::List, M::Manage)
             .tool(32).graphic(GMembers);
    // This and the next three rows open the same kind of window twice with different arguments,
    // and reapply() refreshes the window when it is already open.
    t << Row(kArchive, QStringLiteral("会员挂失管理")).right(QStringLiteral("会员挂失及恢复管理")).window(QStringLiteral("TfrmHyUp"), P::Centred)
             .caption(QStringLiteral("会员挂失")).argument(QStringLiteral("挂失(&U)")).reapply();
    t << Row(kArchive, QStringLiteral("会员挂失恢复")).right(QStringLiteral("会员挂失及恢复管理")).window(QStringLiteral("TfrmHyUp"), P::Centred)
             .caption(QStringLiteral("会员挂失恢复")).argument(QStringLiteral("恢复(&B)")).reapply();
    t << Row(kArchive, QStringLiteral("会员注销管理")).right(QStringLiteral("会员注销管理_读写")).window(QStringLiteral("TfrmZMem"), P::Centred)
             .caption(QStringLiteral("会员注销")).argument(QStringLiteral("注销(&O)")).reapply();
    t << Row(kArchive, QStringLiteral("会员注销恢复")).right(QStringLiteral("会员注销管理_读写")).window(QStringLiteral("TfrmZMem"), P::Centred)
             .caption(QStringLiteral("会员注销恢复")).argument(QStringLiteral("恢复(&O)")).reapply();
    t << Row(kArchive, QStringLiteral("会员换卡管理")).right(QStringLiteral("会员换卡管理_读写")).window(QStringLiteral("TfrmMemReCard"), P::Centred)
             .graphic(GMembers);

    // 【基本操作】
    t << Row(kOperate, QStringLiteral("会员充值管理")).right(QStringLiteral("会员充值_读写")).window(QStringLiteral("TfrmMemHZ"), P::Centred)
             .graphic(GMembers);
    t << Row(kOperate, QStringLiteral("会员积分送礼管理")).right(QStringLiteral("会员积分送礼_读写")).window(QStringLiteral("TfrmMemIntDo"), P::Centred)
             .graphic(GMembers);
    t << Row(kOperate, QStringLiteral("会员办卡押金处理")).right(QStringLiteral("会员办卡押金处理_读写")).window(QStringLiteral("TfrmMemYa"), P::Centred);
    t << Row(kOperate, QStringLiteral("会员事件提醒管理")).pair(QStringLiteral("会员事件提醒")).window(QStringLiteral("TfrmMemWaringRec"), P::Centred, M::Manage);
    t << separator(kOperate);
    t << Row(kOperate, QStringLiteral("日常收支管理")).pair(QStringLiteral("日常收支管理")).window(QStringLiteral("TfrmEveryDayIORec"), P::List, M::Manage)
             .graphic(GSales);
    t << separator(kOperate);
    t << Row(kOperate, QStringLiteral("进货管理")).pair(QStringLiteral("进货及退货管理")).window(QStringLiteral("TfrmInRec"), P::List, M::Manage)
             .graphic(GGoods);
    t << Row(kOperate, QStringLiteral("退货管理")).pair(QStringLiteral("进货及退货管理")).window(QStringLiteral("TfrmInBackRec"), P::List, M::Manage)
             .graphic(GGoods);
    t << separator(kOperate);
    t << Row(kOperate, QStringLiteral("销售管理")).right(QStringLiteral("销售及退货管理_读写")).window(QStringLiteral("TfrmSale"), P::Centred)
             .tool(33).graphic(GSales);
    t << Row(kOperate, QStringLiteral("销售退货")).right(QStringLiteral("销售及退货管理_读写")).window(QStringLiteral("TfrmSaleBack"), P::Centred)
             .tool(34, QStringLiteral("退售管理")).graphic(GSales);
    t << separator(kOperate);
    // A centred window that is refreshed on reopening, sharing the "交班管理" toolbar item with slot
    // 42.
    t << Row(kOperate, QStringLiteral("交班统计")).window(QStringLiteral("TfrmBanMoney"), P::Centred).reapply()
             .tool(41, QString(), QStringLiteral("交班管理")).graphic(GSales);
    t << Row(kOperate, QStringLiteral("开始交班")).action(CommandTable::ShiftChangeAction())
             .tool(42, QString(), QStringLiteral("交班管理"));
    t << separator(kOperate);
    t << Row(kOperate, QStringLiteral("信息统计管理")).right(QStringLiteral("信息统计管理_读写")).window(QStringLiteral("TfrmMoneyRec"), P::List, M::Manage);

    // 【系统查询】
    auto query = [&](const char *caption, const char *stemOrColumn, bool isPair, const char *cls, const char *table,
                     const char *order) {
        // A Query row names its table and its ORDER BY text directly; window() marks it for
        // refresh because the mode is Query.
        Row r(kQuery, QString::fromUtf8(caption));
        if (isPair) r.pair(QString::fromUtf8(stemOrColumn)); else r.right(QString::fromUtf8(stemOrColumn));
        r.window(QString::fromUtf8(cls), P::List, M::Query).table(QString::fromUtf8(table)).order(QString::fromUtf8(order));
        return r;
    };
    // The order text is raw SQL appended after ORDER BY, so identifiers inside it carry their own
    // double quotes.
    t << query("商品信息查询", "商品档案", true, "TfrmSpRec", "商品档案", "\"编号\"").hide(kGoodsHidden, 2);
    t << query("报损信息查询", "商品报损管理", true, "TfrmBSRec", "商品报损", "\"报损日期\" DESC").hide(kBSHidden, 1);
    t << query("盘点信息查询", "商品盘点管理", true, "TfrmPDRec", "商品盘点", "\"盘点日期\" DESC").hide(kPDHidden, 1);
    t << query("会员信息查询", "会员档案", true, "TfrmMemRec", "会员档案", "\"编号\"").base(BaseCondition::ActiveMembers).hide(kEditHidden, 1);
    // Rows without hide() keep every button of their list window.
    t << query("会员注销信息查询", "会员注销管理", true, "TfrmZMemRec", "会员注销信息", "\"注销日期\" DESC");
    t << query("会员充值信息查询", "会员充值_读写", false, "TfrmMemHZRec", "会员充值", "\"充值日期\" DESC");
    t << query("会员积分送礼信息查询", "会员积分送礼_读写", false, "TfrmMemIntDoRec", "会员积分送礼信息", "\"操作日期\" DESC");
    t << query("会员办卡押金处理查询", "会员办卡押金处理_读写", false, "TfrmMemYaRec", "会员办卡押金处理", "\"处理日期\" DESC");
    t << query("会员换卡信息查询", "会员换卡管理", true, "TfrmMemReRec", "会员换卡信息", "\"换卡日期\" DESC");
    t << query("会员事件提醒信息查询", "会员事件提醒", true, "TfrmMemWaringRec", "会员事件提醒", "\"登记日期\" DESC").hide(kEditHidden, 1);
    t << query("日常收支信息查询", "日常收支管理", true, "TfrmEveryDayIORec", "日常收支信息", "\"收支日期\" DESC").hide(kEditHidden, 1);
    t << query("进货信息查询", "进货及退货管理", true, "TfrmInRec", "商品进货信息", "\"进货日期\" DESC").hide(kEditHidden, 1);
    t << query("退货信息查询", "进货及退货管理", true, "TfrmInBackRec", "商品退货信息", "\"退货日期\" DESC").hide(kEditHidden, 1);
    t << query("销售信息查询", "销售及退货管理", true, "TfrmSaleRec", "销售单信息", "\"销售时间\" DESC,\"销售单号\" DESC");
    t << query("销售单信息查询", "销售及退货管理", true, "TfrmSaleDanRec", "销售单", "\"开单时间\" DESC,\"单号\" DESC");
    t << query("销售退货信息查询", "销售及退货管理", true, "TfrmSaleBackRec", "退货单信息", "\"退货时间\" DESC,\"退货单号\" DESC");
    t << query("销售退货单信息查询", "销售及退货管理", true, "TfrmSaleBackDanRec", "退货单", "\"开单时间\" DESC,\"单号\" DESC");

    // 【系统报表】
    auto report = [&](const char *caption, const char *stemOrColumn, bool isPair, const char *cls) {
        // Report rows carry no table here; the loop at the end copies it from another row with the
        // same window class.
        Row r(kReport, QString::fromUtf8(caption));
        if (isPair) r.pair(QString::fromUtf8(stemOrColumn)); else r.right(QString::fromUtf8(stemOrColumn));
        r.window(QString::fromUtf8(cls), P::List, M::Report);
        return r;
    };
    t << report("商品信息报表", "商品档案", true, "TfrmSpRec").hide(kGoodsHidden, 2);
    t << report("报损信息报表", "商品报损管理", true, "TfrmBSRec").hide(kBSHidden, 1);
    t << report("盘点信息报表", "商品盘点管理", true, "TfrmPDRec").hide(kPDHidden, 1);
    t << separator(kReport);
    t << report("会员信息报表", "会员档案", true, "TfrmMemRec").base(BaseCondition::ActiveMembers).hide(kEditHidden, 1);
    t << report("会员注销信息报表", "会员注销管理", true, "TfrmZMemRec");
    t << report("会员充值信息报表", "会员充值_读写", false, "TfrmMemHZRec").graphic(GReports);
    t << report("会员积分送礼信息报表", "会员积分送礼_读写", false, "TfrmMemIntDoRec");
    t << report("会员办卡押金处理报表", "会员办卡押金处理_读写", false, "TfrmMemYaRec");
    t << report("会员换卡信息报表", "会员换卡管理", true, "TfrmMemReRec");
    t << report("会员事件提醒信息报表", "会员事件提醒", true, "TfrmMemWaringRec").hide(kEditHidden, 1);
    t << separator(kReport);
    t << report("日常收支信息报表", "日常收支管理", true, "TfrmEveryDayIORec").hide(kEditHidden, 1);
    t << separator(kReport);
    t << report("进货信息报表", "进货及退货管理", true, "TfrmInRec").hide(kEditHidden, 1);
    t << report("退货信息报表", "进货及退货管理", true, "TfrmInBackRec").hide(kEditHidden, 1);
    t << separator(kReport);
    t << report("销售信息报表", "销售及退货管理", true, "TfrmSaleRec").graphic(GReports);
    t << report("销售单信息报表", "销售及退货管理", true, "TfrmSaleDanRec");
    t << report("销售退货信息报表", "销售及退货管理", true, "TfrmSaleBackRec").graphic(GReports);
    t << report("销售退货单信息报表", "销售及退货管理", true, "TfrmSaleBackDanRec");
    t << separator(kReport);
    // Builds a centred summary window whose period code is passed as its argument, refreshed on
    // reopening.
    auto period = [&](const QString &menu, const char *caption, const char *right, const char *cls, const char *code) {
        return Row(menu, QString::fromUtf8(caption)).right(QString::fromUtf8(right)).window(QString::fromUtf8(cls), P::Centred)
            .argument(QString::fromUtf8(code)).reapply();
    };
    t << period(kReport, "本周资金信息汇总信息", "查看资金汇总信息", "TfrmMoney", "WEEK");
    t << period(kReport, "本月资金信息汇总信息", "查看资金汇总信息", "TfrmMoney", "MONTH");
    t << period(kReport, "历史资金信息汇总信息", "查看资金汇总信息", "TfrmMoney", "LISU").graphic(GReports);
    t << separator(kReport);
    t << period(kReport, "本周操作员资金汇总信息", "查看资金汇总信息", "TfrmOpMoney", "WEEK");
    t << period(kReport, "本月操作员资金汇总信息", "查看资金汇总信息", "TfrmOpMoney", "MONTH");
    t << period(kReport, "历史操作员资金汇总信息", "查看资金汇总信息", "TfrmOpMoney", "LISU").graphic(GReports);
    t << separator(kReport);
    t << report("信息统计报表", "信息统计管理", true, "TfrmMoneyRec").hide(L({"年度统计", "月度统计", "日常统计", "删除"}), 1);
    t << report("操作日志报表", "查看操作日志信息", false, "TfrmLogInfoRec");

    // 【今日信息】
    auto today = [&](const char *caption, const char *stemOrColumn, bool isPair, const char *cls, const char *table,
                     const char *dateColumn, const char *order) {
        // Today rows also name the date column that Request turns into a one-day filter.
        Row r(kToday, QString::fromUtf8(caption));
        if (isPair) r.pair(QString::fromUtf8(stemOrColumn)); else r.right(QString::fromUtf8(stemOrColumn));
        r.window(QString::fromUtf8(cls), P::List, M::Today).table(QString::fromUtf8(table))
            .date(QString::fromUtf8(dateColumn)).order(QString::fromUtf8(order));
        return r;
    };
    t << today("今日商品信息报表", "商品档案", true, "TfrmSpRec", "商品档案", "登记日期", "\"编号\"").hide(kGoodsHidden, 2);
    t << today("今日报损信息报表", "商品报损管理", true, "TfrmBSRec", "商品报损", "报损日期", "\"报损日期\" DESC");
    t << today("今日盘点信息报表", "商品盘点管理", true, "TfrmPDRec", "商品盘点", "盘点日期", "\"盘点日期\" DESC");
    t << today("今日会员信息报表", "会员档案", true, "TfrmMemRec", "会员档案", "登记日期", "\"编号\"").base(BaseCondition::ActiveMembers);
    t << today("今日注销会员信息报表", "会员注销管理", true, "TfrmZMemRec", "会员注销信息", "注销日期", "\"注销日期\" DESC");
    t << today("今日会员充值信息报表", "会员充值", true, "TfrmMemHZRec", "会员充值", "充值日期", "\"充值日期\" DESC");
    t << today("今日会员积分送礼信息报表", "会员积分送礼", true, "TfrmMemIntDoRec", "会员积分送礼信息", "操作日期", "\"操作日期\" DESC");
    t << today("今日会员办卡押金处理报表", "会员办卡押金处理", true, "TfrmMemYaRec", "会员办卡押金处理", "处理日期", "\"处理日期\" DESC");
    t << today("今日会员换卡信息报表", "会员换卡管理", true, "TfrmMemReRec", "会员换卡信息", "换卡日期", "\"换卡日期\" DESC");
    t << today("今日日常收支信息报表", "日常收支管理", true, "TfrmEveryDayIORec", "日常收支信息", "收支日期", "\"收支日期\" DESC");
    t << today("今日进货信息报表", "进货及退货管理", true, "TfrmInRec", "商品进货信息", "进货日期", "\"进货日期\" DESC");
    t << today("今日退货信息报表", "进货及退货管理", true, "TfrmInBackRec", "商品退货信息", "退货日期", "\"退货日期\" DESC");
    t << today("今日销售信息报表", "销售及退货管理", true, "TfrmSaleRec", "销售单信息", "销售时间", "\"销售时间\" DESC,\"销售单号\" DESC");
    t << today("今日销售单信息报表", "销售及退货管理", true, "TfrmSaleDanRec", "销售单", "开单时间", "\"开单时间\" DESC,\"单号\" DESC");
    t << today("今日销售退货信息报表", "销售及退货管理", true, "TfrmSaleBackRec", "退货单信息", "退货时间", "\"退货时间\" DESC,\"退货单号\" DESC");
    t << today("今日销售退货单信息报表", "销售及退货管理", true, "TfrmSaleBackDanRec", "退货单", "开单时间", "\"开单时间\" DESC,\"单号\" DESC");
    t << period(kToday, "今日资金信息汇总信息", "查看资金汇总信息", "TfrmMoney", "TODAY");
    t << period(kToday, "今日操作员资金汇总信息", "查看资金汇总信息", "TfrmOpMoney", "TODAY");
    t << today("今日操作日志信息报表", "查看操作日志信息", false, "TfrmLogInfoRec", "操作日志", "操作时间", "\"操作时间\" DESC");

    // 【统计排行】
    const char *codes[] = {"TODAY", "WEEK", "MONTH", "LISU"};
    const char *prefixes[] = {"今日", "本周", "本月", "历史"};
    const struct { const char *name; const char *cls; } rankings[] = {
        {"商品销售统计排行信息", "TfrmSaleSort"},
        {"会员购买统计排行信息", "TfrmMemSaleSort"},
        {"商品分类销售统计排行信息", "TfrmSaleClassSort"},
    };
    // Three rankings times four periods give 12 rows, with a separator before the second and third
    // ranking.
    for (int r = 0; r < 3; ++r) {
        if (r > 0) t << separator(kRanking);
        for (int p = 0; p < 4; ++p) {
            // Joins the UTF-8 bytes of prefix and name; period converts the result back with
            // fromUtf8.
            const QByteArray caption = QByteArray(prefixes[p]) + rankings[r].name;
            t << period(kRanking, caption.constData(), "排行榜信息查询", rankings[r].cls, codes[p]);
        }
    }

    // 【系统维护】
    t << Row(kMaint, QStringLiteral("数据初始化")).right(QStringLiteral("系统数据维护")).action(CommandTable::InitializeAction());
    t << Row(kMaint, QStringLiteral("过期数据清理")).right(QStringLiteral("系统数据维护")).action(CommandTable::PurgeAction());
    t << separator(kMaint);
    t << Row(kMaint, QStringLiteral("数据导入导出")).right(QStringLiteral("系统数据维护")).window(QStringLiteral("TfrmDataInAndOutTool"), P::Centred);
    t << separator(kMaint);
    t << Row(kMaint, QStringLiteral("数据备份")).right(QStringLiteral("系统数据维护")).action(CommandTable::BackupAction()).graphic(GSystem);
    t << Row(kMaint, QStringLiteral("数据还原")).right(QStringLiteral("系统数据维护")).action(CommandTable::RestoreAction()).graphic(GSystem);

    // 【帮助】
    t << Row(kHelp, QStringLiteral("使用帮助")).action(CommandTable::HelpAction()).tool(51).graphic(GHelp);
    t << separator(kHelp);
    t << Row(kHelp, QStringLiteral("关于")).window(QStringLiteral("TfrmAbout"), P::Modal).tool(52).graphic(GHelp);

    // Manage and report commands name the table of their list window too.
    for (Command &c : t) {
        // A List row without a table takes the table of the first row anywhere in t that has the
        // same target. For example, "商品信息报表" gets "商品档案" from the query row, even though that row
        // comes earlier. A target with no tabled row keeps an empty table.
        if (c.placement != P::List || !c.table.isEmpty()) continue;
        for (const Command &o : t)
            if (o.target == c.target && !o.table.isEmpty()) { c.table = o.table; break; }
    }
    return t;
}

} // namespace

QStringList Command::rightColumns() const
{
    if (right.isEmpty()) return {};
    if (!rightPair) return {right};
    // The stem "商品档案" yields "商品档案_读写" and "商品档案_浏览".
    return {right + QStringLiteral("_读写"), right + QStringLiteral("_浏览")};
}

// Builds "SELECT * FROM <table>", then adds the WHERE fragment's SQL and parameters together, so
// the placeholders and values stay in step. ORDER BY is added only when an order is set.
SqlFragment CommandRequest::statement() const
{
    SqlFragment s(QStringLiteral("SELECT * FROM ") + Dialect::quoteIdent(table));
    const SqlFragment w = where();
    if (!w.isEmpty()) {
        s.sql += QStringLiteral(" WHERE ") + w.sql;
        s.params += w.params;
    }
    if (!order.isEmpty()) s.sql += QStringLiteral(" ORDER BY ") + order;
    return s;
}

namespace CommandTable {

const QStringList &Menus()
{
    // The display order of the menus; any menu not listed here has no place in it.
    static const QStringList menus{kSysMgmt, kBasic, kArchive, kOperate, kQuery, kReport, kToday, kRanking, kMaint, kHelp};
    return menus;
}

const QVector<Command> &Commands()
{
    // A function-local static, so the table is built once, on the first call, and its elements
    // never move afterwards.
    static const QVector<Command> commands = buildCommands();
    return commands;
}

QVector<const Command *> MenuCommands(const QString &menu)
{
    QVector<const Command *> r;
    // Keeps table order, separators included.
    for (const Command &c : Commands())
        if (c.menu == menu) r << &c;
    return r;
}

const Command *Find(const QString &caption)
{
    // An empty caption returns null so that separators are never matched. Otherwise the first
    // command with that caption wins.
    if (caption.isEmpty()) return nullptr;
    for (const Command &c : Commands())
        if (c.caption == caption) return &c;
    return nullptr;
}

bool Allowed(const Command &command, const RightsRecord &rights)
{
    // Commands for which needsRight() is false pass without consulting the rights.
    if (!command.needsRight()) return true;
    const QStringList cols = command.rightColumns();
    // A stem pair passes when either of its two columns grants the right; a single column must
    // grant it itself.
    if (cols.size() == 2) return rights.eitherRight(cols[0], cols[1]);
    return rights.right(cols[0]);
}

SqlFragment BaseConditionSql(BaseCondition base)
{
    // The values are bound as parameters rather than written into the SQL. None gives an empty
    // fragment, which adds no WHERE clause.
    switch (base) {
    case BaseCondition::ActiveMembers:
        return SqlFragment(QStringLiteral("\"状态\"=?"), {QStringLiteral("生效中")});
    case BaseCondition::GoodsNotCancelled:
        return SqlFragment(QStringLiteral("\"是否注销\"=?"), {false});
    case BaseCondition::GoodsCancelled:
        return SqlFragment(QStringLiteral("\"是否注销\"=?"), {true});
    case BaseCondition::None:
        break;
    }
    return {};
}

SqlFragment DayCondition(const QString &column, const QDate &day)
{
    const QString c = Dialect::quoteIdent(column);
    // A half-open range from the day up to, but not including, the next day. addDays handles the
    // ends of months and years.
    return SqlFragment(c + QStringLiteral(">=? AND ") + c + QStringLiteral("<?"),
                       {day.toString(QStringLiteral("yyyy-MM-dd")), day.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
}

CommandRequest Request(const Command &command, const QDate &today)
{
    CommandRequest r;
    r.caption = command.caption;
    r.mode = command.mode;
    r.table = command.table;
    r.dateColumn = command.dateColumn;
    r.order = command.order;
    r.hiddenButtons = command.hiddenButtons;
    r.hiddenSeparators = command.hiddenSeparators;
    r.baseCondition = BaseConditionSql(command.base);
    r.windowCaption = command.windowCaption;
    r.argument = command.argument;
    r.reapplyWhenOpen = command.reapplyWhenOpen;
    // Only Today mode gets a condition; the other modes leave it empty and rely on baseCondition.
    if (command.mode == OpenMode::Today) r.condition = DayCondition(command.dateColumn, today);
    return r;
}

QVector<ToolItem> ToolBar()
{
    QVector<const Command *> onBar;
    for (const Command &c : Commands())
        if (c.toolSlot > 0) onBar << &c;
    // stable_sort keeps table order for commands on equal slots.
    std::stable_sort(onBar.begin(), onBar.end(), [](const Command *a, const Command *b) { return a->toolSlot < b->toolSlot; });

    QVector<ToolItem> items;
    int lastGroup = -1;
    for (const Command *c : onBar) {
        // Sorted slots 11,12,13 | 21,22,23+24 | 31–34 | 41+42 | 51,52 | 61 give 14 items, with a
        // separator before each group after the first.
        const int group = c->toolSlot / 10;
        // A command is merged only into the item directly before it, and only when that item's
        // caption equals its menu text.
        if (!c->toolMenu.isEmpty() && !items.isEmpty() && items.last().caption == c->toolMenu) {
            items.last().commands << c;
            continue;
        }
        ToolItem item;
        // The item caption comes from the menu text first, then the tool caption, and then the
        // command's own caption.
        item.caption = !c->toolMenu.isEmpty() ? c->toolMenu : (c->toolCaption.isEmpty() ? c->caption : c->toolCaption);
        item.commands << c;
        item.separatorBefore = lastGroup >= 0 && group != lastGroup;
        lastGroup = group;
        items << item;
    }
    return items;
}

// Returns one list per group number up to the highest one used (6 here), with group g at index
// g-1. A number that no command uses would give an empty list.
QVector<QVector<const Command *>> GraphicMenu()
{
    int groups = 0;
    for (const Command &c : Commands()) groups = std::max(groups, c.graphicGroup);
    QVector<QVector<const Command *>> r(groups);
    for (const Command &c : Commands())
        if (c.graphicGroup > 0) r[c.graphicGroup - 1] << &c;
    return r;
}

} // namespace CommandTable
