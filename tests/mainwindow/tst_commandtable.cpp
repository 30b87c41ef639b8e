// The main window's command table: which right guards each command, the
// menus' shape, the tool bar and graphic menu, and the statements the list
// commands hand to their windows, run on the test's engine.
#include "core/CommandTable.h"
#include "db/Schema.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QSet>
#include <QTest>

namespace {

// The rights of every command, written out independently of the table.
// "caption|column,column" (a pair means either column grants it; nothing
// after the bar: no right needed).
const char *const kRights = R"(店铺信息|店铺信息设置
操作权限设置|操作权限设置
管理员设置|管理员设置
系统参数|系统参数设置
默认输入法|
背景图设置|
更改管理员密码|
更改会员密码|
系统初始化|系统数据维护
离开挂起|
系统报警|
退出系统|
商品类型|商品类型设置
产地类型|产地类型设置
供应商信息|供应商信息设置
货位设置|货位设置
会员类型|会员类型设置
证件类型|证件类型设置
单位类型|会员单位类型设置
部门类型|会员部门类型设置
日常收支类型|日常收支类型设置
连锁店信息|分店信息设置
销售分类打折设置|销售分类打折设置
商品档案|商品档案_读写,商品档案_浏览
商品注销管理|商品档案_读写
商品注销恢复|商品档案_读写
商品报损管理|商品报损管理_读写,商品报损管理_浏览
商品盘点管理|商品盘点管理_读写,商品盘点管理_浏览
会员档案|会员档案_读写,会员档案_浏览
会员挂失管理|会员挂失及恢复管理
会员挂失恢复|会员挂失及恢复管理
会员注销管理|会员注销管理_读写
会员注销恢复|会员注销管理_读写
会员换卡管理|会员换卡管理_读写
会员充值管理|会员充值_读写
会员积分送礼管理|会员积分送礼_读写
会员办卡押金处理|会员办卡押金处理_读写
会员事件提醒管理|会员事件提醒_读写,会员事件提醒_浏览
日常收支管理|日常收支管理_读写,日常收支管理_浏览
进货管理|进货及退货管理_读写,进货及退货管理_浏览
退货管理|进货及退货管理_读写,进货及退货管理_浏览
销售管理|销售及退货管理_读写
销售退货|销售及退货管理_读写
交班统计|
开始交班|
信息统计管理|信息统计管理_读写
商品信息查询|商品档案_读写,商品档案_浏览
报损信息查询|商品报损管理_读写,商品报损管理_浏览
盘点信息查询|商品盘点管理_读写,商品盘点管理_浏览
会员信息查询|会员档案_读写,会员档案_浏览
会员注销信息查询|会员注销管理_读写,会员注销管理_浏览
会员充值信息查询|会员充值_读写
会员积分送礼信息查询|会员积分送礼_读写
会员办卡押金处理查询|会员办卡押金处理_读写
会员换卡信息查询|会员换卡管理_读写,会员换卡管理_浏览
会员事件提醒信息查询|会员事件提醒_读写,会员事件提醒_浏览
日常收支信息查询|日常收支管理_读写,日常收支管理_浏览
进货信息查询|进货及退货管理_读写,进货及退货管理_浏览
退货信息查询|进货及退货管理_读写,进货及退货管理_浏览
销售信息查询|销售及退货管理_读写,销售及退货管理_浏览
销售单信息查询|销售及退货管理_读写,销售及退货管理_浏览
销售退货信息查询|销售及退货管理_读写,销售及退货管理_浏览
销售退货单信息查询|销售及退货管理_读写,销售及退货管理_浏览
商品信息报表|商品档案_读写,商品档案_浏览
报损信息报表|商品报损管理_读写,商品报损管理_浏览
盘点信息报表|商品盘点管理_读写,商品盘点管理_浏览
会员信息报表|会员档案_读写,会员档案_浏览
会员注销信息报表|会员注销管理_读写,会员注销管理_浏览
会员充值信息报表|会员充值_读写
会员积分送礼信息报表|会员积分送礼_读写
会员办卡押金处理报表|会员办卡押金处理_读写
会员换卡信息报表|会员换卡管理_读写,会员换卡管理_浏览
会员事件提醒信息报表|会员事件提醒_读写,会员事件提醒_浏览
日常收支信息报表|日常收支管理_读写,日常收支管理_浏览
进货信息报表|进货及退货管理_读写,进货及退货管理_浏览
退货信息报表|进货及退货管理_读写,进货及退货管理_浏览
销售信息报表|销售及退货管理_读写,销售及退货管理_浏览
销售单信息报表|销售及退货管理_读写,销售及退货管理_浏览
销售退货信息报表|销售及退货管理_读写,销售及退货管理_浏览
销售退货单信息报表|销售及退货管理_读写,销售及退货管理_浏览
本周资金信息汇总信息|查看资金汇总信息
本月资金信息汇总信息|查看资金汇总信息
历史资金信息汇总信息|查看资金汇总信息
本周操作员资金汇总信息|查看资金汇总信息
本月操作员资金汇总信息|查看资金汇总信息
历史操作员资金汇总信息|查看资金汇总信息
信息统计报表|信息统计管理_读写,信息统计管理_浏览
操作日志报表|查看操作日志信息
今日商品信息报表|商品档案_读写,商品档案_浏览
今日报损信息报表|商品报损管理_读写,商品报损管理_浏览
今日盘点信息报表|商品盘点管理_读写,商品盘点管理_浏览
今日会员信息报表|会员档案_读写,会员档案_浏览
今日注销会员信息报表|会员注销管理_读写,会员注销管理_浏览
今日会员充值信息报表|会员充值_读写,会员充值_浏览
今日会员积分送礼信息报表|会员积分送礼_读写,会员积分送礼_浏览
今日会员办卡押金处理报表|会员办卡押金处理_读写,会员办卡押金处理_浏览
今日会员换卡信息报表|会员换卡管理_读写,会员换卡管理_浏览
今日日常收支信息报表|日常收支管理_读写,日常收支管理_浏览
今日进货信息报表|进货及退货管理_读写,进货及退货管理_浏览
今日退货信息报表|进货及退货管理_读写,进货及退货管理_浏览
今日销售信息报表|销售及退货管理_读写,销售及退货管理_浏览
今日销售单信息报表|销售及退货管理_读写,销售及退货管理_浏览
今日销售退货信息报表|销售及退货管理_读写,销售及退货管理_浏览
今日销售退货单信息报表|销售及退货管理_读写,销售及退货管理_浏览
今日资金信息汇总信息|查看资金汇总信息
今日操作员资金汇总信息|查看资金汇总信息
今日操作日志信息报表|查看操作日志信息
今日商品销售统计排行信息|排行榜信息查询
本周商品销售统计排行信息|排行榜信息查询
本月商品销售统计排行信息|排行榜信息查询
历史商品销售统计排行信息|排行榜信息查询
今日会员购买统计排行信息|排行榜信息查询
本周会员购买统计排行信息|排行榜信息查询
本月会员购买统计排行信息|排行榜信息查询
历史会员购买统计排行信息|排行榜信息查询
今日商品分类销售统计排行信息|排行榜信息查询
本周商品分类销售统计排行信息|排行榜信息查询
本月商品分类销售统计排行信息|排行榜信息查询
历史商品分类销售统计排行信息|排行榜信息查询
数据初始化|系统数据维护
过期数据清理|系统数据维护
数据导入导出|系统数据维护
数据备份|系统数据维护
数据还原|系统数据维护
使用帮助|
关于|)";

// Turns kRights into (caption, granting columns) pairs in the text's order. An empty part after
// the bar gives an empty list, meaning the command needs no right. Every line must hold a bar,
// since parts[1] is read unchecked. Example: "商品档案|商品档案_读写,商品档案_浏览" gives ("商品档案", [商品档案_读写,
// 商品档案_浏览]).
QList<QPair<QString, QStringList>> expectedRights()
{
    QList<QPair<QString, QStringList>> r;
    // The raw string ends right after the last entry "关于|", so the split yields no empty trailing
    // line that would break the parts[1] read.
    for (const QString &line : QString::fromUtf8(kRights).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('|'));
        r.append({parts[0], parts[1].isEmpty() ? QStringList() : parts[1].split(QLatin1Char(','))});
    }
    return r;
}

// Flattens one menu into its captions in menu order, writing "-" for each separator. Tests can
// then count separators and compare whole layouts as plain string lists.
QStringList captionsOf(const QString &menu)
{
    QStringList r;
    for (const Command *c : CommandTable::MenuCommands(menu)) r << (c->isSeparator() ? QStringLiteral("-") : c->caption);
    return r;
}

} // namespace

// Works on one schema-only database for the whole class, holding a rights type with no right and
// one rights type per right column. Each table-driven test looks commands up by caption through
// CommandTable.
class TestCommandTable : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Opened on the 无权限 type, whose every right column is false.
    RightsRecord m_none;
    QHash<QString, RightsRecord> m_only;   // right column -> a record granting only it

    int count(const SqlFragment &statement)
    {
        QSqlQuery q = m_db->db().exec(statement.sql, statement.params);
        int n = 0;
        while (q.next()) ++n;
        return n;
    }

private slots:
    // Builds a single INSERT covering every right column, then adds the all-off type and one type
    // per column. Each type granting a column is named "仅" plus the column's index. Example: with
    // columns [A, B], the rows are 无权限 (false, false), 仅0 (true, false) and 仅1 (false, true). Each
    // type is then opened as a RightsRecord.
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(TestDb::Content::Schema);
        Database &db = m_db->db();
        const QStringList cols = schema::RightColumns();
        // The type name comes first, so every value list starts with the name and then holds one
        // flag per column in RightColumns order.
        QStringList quoted{QStringLiteral("\"类型名称\"")};
        QStringList marks{QStringLiteral("?")};
        for (const QString &c : cols) {
            quoted << Dialect::quoteIdent(c);
            marks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("INSERT INTO \"操作权限\" (%1) VALUES (%2)").arg(quoted.join(','), marks.join(','));
        // Each column's flag is true only where its name equals granted. The QString() passed for
        // 无权限 therefore leaves every flag false.
        auto add = [&](const QString &name, const QString &granted) {
            QVariantList values{name};
            for (const QString &c : cols) values << (c == granted);
            db.exec(insert, values);
        };
        add(QStringLiteral("无权限"), QString());
        for (int i = 0; i < cols.size(); ++i) add(QStringLiteral("仅%1").arg(i), cols[i]);
        // A failed QVERIFY here stops the whole test case, since every later test depends on these
        // records.
        QVERIFY(m_none.open(db, QStringLiteral("无权限")));
        for (int i = 0; i < cols.size(); ++i) {
            RightsRecord r;
            QVERIFY(r.open(db, QStringLiteral("仅%1").arg(i)));
            // Confirms that the stored row reads back with its one column set. Later failures in
            // rights() then point at the command table rather than at this setup.
            QVERIFY(r.right(cols[i]));
            m_only.insert(cols[i], r);
        }
    }

    void cleanupTestCase() { m_db.reset(); }

    // Every command of the table is one of the system's commands and the
    // other way round.
    void everyCommandPresent()
    {
        // The expected side comes from kRights and the actual side from the table, with separators
        // skipped on the table side.
        QSet<QString> expected;
        for (const auto &e : expectedRights()) expected.insert(e.first);
        QSet<QString> actual;
        int commands = 0;
        for (const Command &c : CommandTable::Commands()) {
            if (c.isSeparator()) continue;
            ++commands;
            // A duplicate caption fails at once and names itself, because a set comparison alone
            // would hide the repeat.
            QVERIFY2(!actual.contains(c.caption), qPrintable(c.caption));
            actual.insert(c.caption);
        }
        QCOMPARE(actual, expected);
        // With no duplicates and equal sets, this also requires kRights to list exactly 126
        // distinct captions.
        QCOMPARE(commands, 126);
    }

    // Adds one data row per command, named by its caption, carrying the granting columns from
    // kRights.
    void rights_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("granting");
        for (const auto &e : expectedRights()) QTest::newRow(e.first.toUtf8().constData()) << e.first << e.second;
    }

    // Without any right only the unguarded commands pass; each granting
    // column alone passes; every other column alone does not.
    void rights()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, granting);
        const Command *c = CommandTable::Find(caption);
        QVERIFY(c);
        // Example: 商品注销管理 is granted by {商品档案_读写}, so m_none is refused. Among m_only, only the
        // 商品档案_读写 record passes and every other column's record is refused. For 默认输入法, whose list
        // is empty, every record passes.
        QCOMPARE(CommandTable::Allowed(*c, m_none), granting.isEmpty());
        for (auto it = m_only.cbegin(); it != m_only.cend(); ++it) {
            const bool expected = granting.isEmpty() || granting.contains(it.key());
            // Puts the column being tried in the failure message, so a wrong guard shows which
            // right leaked or was missed.
            QVERIFY2(CommandTable::Allowed(*c, it.value()) == expected, qPrintable(it.key()));
        }
    }

    // commands counts the non-separator entries of a menu, and separators counts its "-" entries.
    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("separators");
        QTest::newRow("系统管理") << QStringLiteral("【系统管理】") << 12 << 3;
        QTest::newRow("基本设置") << QStringLiteral("【基本设置】") << 11 << 4;
        QTest::newRow("档案管理") << QStringLiteral("【档案管理】") << 11 << 1;
        QTest::newRow("基本操作") << QStringLiteral("【基本操作】") << 12 << 5;
        QTest::newRow("系统查询") << QStringLiteral("【系统查询】") << 17 << 0;
        QTest::newRow("系统报表") << QStringLiteral("【系统报表】") << 25 << 7;
        QTest::newRow("今日信息") << QStringLiteral("【今日信息】") << 19 << 0;
        QTest::newRow("统计排行") << QStringLiteral("【统计排行】") << 12 << 2;
        QTest::newRow("系统维护") << QStringLiteral("【系统维护】") << 5 << 2;
        QTest::newRow("帮助") << QStringLiteral("【帮助】") << 2 << 1;
    }

    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(int, commands);
        QFETCH(int, separators);
        const QStringList items = captionsOf(menu);
        // Example: 系统管理 has 15 items, 3 of them "-", which leaves the 12 commands in its row.
        QCOMPARE(items.count(QStringLiteral("-")), separators);
        QCOMPARE(items.size() - separators, commands);
        // Neither end of a menu may be a separator.
        QVERIFY(items.first() != QLatin1String("-"));
        QVERIFY(items.last() != QLatin1String("-"));
    }

    void menuOrder()
    {
        // Fixes the menu headings in menu-bar order, then checks two menus entry by entry,
        // separators included.
        QCOMPARE(CommandTable::Menus(),
                 QStringList({"【系统管理】", "【基本设置】", "【档案管理】", "【基本操作】", "【系统查询】", "【系统报表】",
                              "【今日信息】", "【统计排行】", "【系统维护】", "【帮助】"}));
        QCOMPARE(captionsOf(QStringLiteral("【系统管理】")),
                 QStringList({"店铺信息", "操作权限设置", "管理员设置", "系统参数", "默认输入法", "背景图设置", "-",
                              "更改管理员密码", "更改会员密码", "-", "系统初始化", "离开挂起", "系统报警", "-", "退出系统"}));
        QCOMPARE(captionsOf(QStringLiteral("【系统维护】")),
                 QStringList({"数据初始化", "过期数据清理", "-", "数据导入导出", "-", "数据备份", "数据还原"}));
        // Items 3 to 5 of 统计排行 are the last goods-sales entry, the separator and the first member
        // entry. Comparing them checks where one ranking group ends and the next begins.
        QCOMPARE(captionsOf(QStringLiteral("【统计排行】")).mid(3, 3),
                 QStringList({"历史商品销售统计排行信息", "-", "今日会员购买统计排行信息"}));
    }

    // Writes each tool-bar item as "caption=command+command", with "|" before any item marked
    // separatorBefore. An item may run more than one command; 更改密码, for example, covers both
    // password commands.
    void toolBar()
    {
        QStringList layout;
        for (const CommandTable::ToolItem &item : CommandTable::ToolBar()) {
            if (item.separatorBefore) layout << QStringLiteral("|");
            QStringList commands;
            for (const Command *c : item.commands) commands << c->caption;
            layout << item.caption + QStringLiteral("=") + commands.join(QLatin1Char('+'));
        }
        QCOMPARE(layout, QStringList({"操作权限=操作权限设置", "管理员=管理员设置", "离开挂起=离开挂起", "|",
                                      "系统参数=系统参数", "系统报警=系统报警", "更改密码=更改管理员密码+更改会员密码", "|",
                                      "商品档案=商品档案", "会员档案=会员档案", "销售管理=销售管理", "退售管理=销售退货", "|",
                                      "交班管理=交班统计+开始交班", "|", "使用帮助=使用帮助", "关于=关于", "|",
                                      "退出系统=退出系统"}));
    }

    // Flattens every group of the graphic menu. n counts each entry, so comparing n with the list
    // size as well as comparing the sets catches a caption that appears in two groups.
    void graphicMenu()
    {
        QSet<QString> captions;
        int n = 0;
        for (const auto &group : CommandTable::GraphicMenu())
            for (const Command *c : group) {
                captions.insert(c->caption);
                ++n;
            }
        const QStringList expected{"数据备份", "数据还原", "操作权限设置", "管理员设置", "商品档案", "商品报损管理",
                                   "商品盘点管理", "进货管理", "退货管理", "会员档案", "会员充值管理", "日常收支管理",
                                   "会员换卡管理", "会员积分送礼管理", "销售管理", "销售退货", "历史资金信息汇总信息",
                                   "历史操作员资金汇总信息", "系统参数", "销售信息报表", "销售退货信息报表",
                                   "会员充值信息报表", "交班统计", "系统报警", "关于", "使用帮助"};
        QCOMPARE(n, expected.size());
        QCOMPARE(captions, QSet<QString>(expected.begin(), expected.end()));
    }

    // mode is carried as int so that the OpenMode values fit a test column. hidden and
    // hiddenSeparators describe the buttons a window hides for this command.
    void requests_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reapply");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("windowCaption");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("hiddenSeparators");
        const QStringList none;
        QTest::newRow("manage") << "商品档案" << int(OpenMode::Manage) << false << "" << "" << none << 0;
        QTest::newRow("report") << "商品信息报表" << int(OpenMode::Report) << false << "" << ""
                                << QStringList({"新增", "修改", "删除", "注销", "恢复", "标签"}) << 2;
        QTest::newRow("today") << "今日商品信息报表" << int(OpenMode::Today) << true << "" << ""
                               << QStringList({"新增", "修改", "删除", "注销", "恢复", "标签"}) << 2;
        QTest::newRow("query") << "报损信息查询" << int(OpenMode::Query) << true << "" << "" << QStringList({"报损", "修改"}) << 1;
        // Both goods cancel and goods restore open in Report mode under their own window caption.
        // Each hides the other's action: the cancel row hides 恢复 and the restore row hides 注销.
        QTest::newRow("goods cancel") << "商品注销管理" << int(OpenMode::Report) << false << "" << "商品注销管理"
                                      << QStringList({"新增", "修改", "删除", "恢复", "标签", "Excel", "打印"}) << 2;
        QTest::newRow("goods restore") << "商品注销恢复" << int(OpenMode::Report) << false << "" << "商品注销恢复管理"
                                       << QStringList({"新增", "修改", "删除", "注销", "标签", "Excel", "打印"}) << 2;
        QTest::newRow("statistics report") << "信息统计报表" << int(OpenMode::Report) << false << "" << ""
                                           << QStringList({"年度统计", "月度统计", "日常统计", "删除"}) << 1;
        QTest::newRow("fund week") << "本周资金信息汇总信息" << int(OpenMode::None) << true << "WEEK" << "" << none << 0;
        QTest::newRow("operator fund today") << "今日操作员资金汇总信息" << int(OpenMode::None) << true << "TODAY" << "" << none << 0;
        QTest::newRow("ranking history") << "历史会员购买统计排行信息" << int(OpenMode::None) << true << "LISU" << "" << none << 0;
        QTest::newRow("shift figures") << "交班统计" << int(OpenMode::None) << true << "" << "" << none << 0;
        QTest::newRow("card loss restore") << "会员挂失恢复" << int(OpenMode::None) << true << "恢复(&B)" << "会员挂失恢复" << none << 0;
        QTest::newRow("cancellation") << "会员注销管理" << int(OpenMode::None) << true << "注销(&O)" << "会员注销" << none << 0;
        QTest::newRow("alerts") << "系统报警" << int(OpenMode::None) << false << "" << "" << none << 0;
    }

    void requests()
    {
        QFETCH(QString, caption);
        QFETCH(int, mode);
        QFETCH(bool, reapply);
        QFETCH(QString, argument);
        QFETCH(QString, windowCaption);
        QFETCH(QStringList, hidden);
        QFETCH(int, hiddenSeparators);
        const Command *c = CommandTable::Find(caption);
        QVERIFY(c);
        // Builds the request from the command alone, without a date.
        const CommandRequest r = CommandTable::Request(*c);
        QCOMPARE(int(r.mode), mode);
        QCOMPARE(r.reapplyWhenOpen, reapply);
        QCOMPARE(r.argument, argument);
        QCOMPARE(r.windowCaption, windowCaption);
        QCOMPARE(r.hiddenButtons, hidden);
        QCOMPARE(r.hiddenSeparators, hiddenSeparators);
        // The request carries the command's own caption.
        QCOMPARE(r.caption, caption);
    }

    // Adds data rows only for list-placed commands that name a table, the ones that hand a
    // statement to their window.
    void statements_data()
    {
        QTest::addColumn<QString>("caption");
        for (const Command &c : CommandTable::Commands())
            if (c.placement == Placement::List && !c.table.isEmpty()) QTest::newRow(c.caption.toUtf8().constData()) << c.caption;
    }

    // Every statement a list command hands its window runs on the engine.
    void statements()
    {
        QFETCH(QString, caption);
        const Command *c = CommandTable::Find(caption);
        QVERIFY(c);
        // The statement must select everything from the command's quoted table. Running it then
        // checks that the engine accepts the SQL and its parameters.
        const SqlFragment s = CommandTable::Request(*c).statement();
        QVERIFY(s.sql.startsWith(QStringLiteral("SELECT * FROM \"") + c->table + QStringLiteral("\"")));
        // The result is discarded, since only acceptance matters here. A ZvError becomes a failure
        // naming the SQL and the engine's message.
        try {
            m_db->db().exec(s.sql, s.params);
        } catch (const ZvError &e) {
            QFAIL(qPrintable(s.sql + QStringLiteral(": ") + e.message()));
        }
    }

    // Today's rows are those from midnight up to (not including) the next
    // midnight; a row without a time is never today's.
    void todayRange()
    {
        // Empties the log table so the query sees only the rows written below.
        Database &db = m_db->db();
        db.exec(QStringLiteral("DELETE FROM \"操作日志\""));
        // The fixed date is passed to Request below, so the result does not depend on the clock.
        const QDate today(2024, 5, 1);
        // Rows written with a date only count as that day's first moment.
        for (const auto &d : {qMakePair(QStringLiteral("今天日期"), today), qMakePair(QStringLiteral("明天日期"), today.addDays(1))})
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                    {d.second, QStringLiteral("甲"), QStringLiteral("001"), d.first});
        // Covers each boundary: the last second before today, today's midnight, today's last
        // second, the next midnight, and a null time.
        const QList<QPair<QString, QDateTime>> rows{
            {QStringLiteral("昨天最后一秒"), QDateTime(today.addDays(-1), QTime(23, 59, 59))},
            {QStringLiteral("今天零点"), QDateTime(today, QTime(0, 0, 0))},
            {QStringLiteral("今天最后一秒"), QDateTime(today, QTime(23, 59, 59))},
            {QStringLiteral("明天零点"), QDateTime(today.addDays(1), QTime(0, 0, 0))},
            {QStringLiteral("没有时间"), QDateTime()},
        };
        for (const auto &r : rows)
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                    {r.second, QStringLiteral("甲"), QStringLiteral("001"), r.first});
        const Command *c = CommandTable::Find(QStringLiteral("今日操作日志信息报表"));
        QVERIFY(c);
        // The explicit date decides which day counts as today.
        const SqlFragment s = CommandTable::Request(*c, today).statement();
        QSqlQuery q = db.exec(s.sql, s.params);
        QStringList events;
        while (q.next()) events << q.value(QStringLiteral("事件")).toString();
        // Ordered by time, newest first.
        QCOMPARE(events.first(), QStringLiteral("今天最后一秒"));
        // Only 今天日期 (read as midnight), 今天零点 and 今天最后一秒 fall in [today 00:00, tomorrow 00:00). The
        // first two share the same moment, so they may come back in either order. Sorting leaves
        // only membership to compare, and the newest-first check above already covered ordering.
        events.sort();
        QCOMPARE(events, QStringList({"今天日期", "今天最后一秒", "今天零点"}));
    }

    void baseConditions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("goods not cancelled") << "商品注销管理" << QStringList({"在售甲", "在售乙"});
        QTest::newRow("goods cancelled") << "商品注销恢复" << QStringList({"已注销丙"});
        QTest::newRow("goods report") << "商品信息报表" << QStringList({"在售甲", "在售乙", "已注销丙"});
        QTest::newRow("active members") << "会员信息报表" << QStringList({"会员甲"});
    }

    void baseConditions()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, names);
        Database &db = m_db->db();
        // Empties both tables so every data row starts from the same goods and members.
        db.exec(QStringLiteral("DELETE FROM \"商品档案\""));
        db.exec(QStringLiteral("DELETE FROM \"会员档案\""));
        // Two goods remain on sale and one has its 是否注销 flag set. The insertion order does not
        // match the expected order, so the check below cannot pass by row order alone.
        const QList<QPair<QString, bool>> goods{{QStringLiteral("在售甲"), false}, {QStringLiteral("已注销丙"), true},
                                                {QStringLiteral("在售乙"), false}};
        // A single counter numbers goods 1 to 3 and members 4 to 6. Braced arguments are evaluated
        // left to right, so each member's 卡号 equals its 编号; 会员甲, for example, gets 4 and 4.
        int no = 0;
        for (const auto &g : goods)
            db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"是否注销\") VALUES (?,?,?)"),
                    {QString::number(++no), g.first, g.second});
        // The three members differ only in 状态, and the member report is expected to return only
        // the 生效中 one.
        const QList<QPair<QString, QString>> members{{QStringLiteral("会员甲"), QStringLiteral("生效中")},
                                                     {QStringLiteral("会员乙"), QStringLiteral("已注销")},
                                                     {QStringLiteral("会员丙"), QStringLiteral("已到期")}};
        for (const auto &m : members)
            db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"状态\") VALUES (?,?,?,?)"),
                    {QString::number(++no), QString::number(no), m.first, m.second});

        const Command *c = CommandTable::Find(caption);
        QVERIFY(c);
        const SqlFragment s = CommandTable::Request(*c).statement();
        QSqlQuery q = db.exec(s.sql, s.params);
        QStringList found;
        // Members are compared by 姓名 and goods by 名称, depending on the command's table.
        const QString column = c->table == QStringLiteral("会员档案") ? QStringLiteral("姓名") : QStringLiteral("名称");
        while (q.next()) found << q.value(column).toString();
        // Both lists are sorted, so the comparison ignores the statement's row order.
        found.sort();
        names.sort();
        QCOMPARE(found, names);
    }
};

// Creates a QCoreApplication rather than a QApplication, so no widgets can be built here. These
// tests use only the table and the database.
QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
