/*
 * Builds the lists of stock counts and write-offs on TListWindow, plus the uncounted-goods list
 * and the period dialog that feeds it. Setup picks columns, sums and withheld purchase-price
 * columns from Kind and the user's right. The constructor renames 新增, hides 删除 and, for counts,
 * adds the uncounted-goods action. A negative id opens the count or write-off dialog. An existing
 * record can only have its counted or written-off quantity changed, through an input box and
 * CorrectCount or CorrectWriteOff. The uncounted action asks TfrmPDTimes for a period. It then
 * sends a CommandRequest built from UncountedCondition either to the window registry or to a
 * window this list owns.
 */
#include "stock/ui/TStockRecordRec.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "core/ui/WindowRegistry.h"
#include "goods/GoodsCategories.h"
#include "stock/StockMovements.h"
#include "stock/ui/TStockCountDialog.h"
#include "stock/ui/TStockInputBox.h"

#include <QAction>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace stock;

namespace {
bool seesPurchasePrice() { return HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润")); }
// Formats a stored date or time value as yyyy-MM-dd.
QString date(const QVariant &v) { return Database::toDateTime(v).date().toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

ListWindowSetup TStockRecordRec::Setup(Kind kind)
{
    // Any Kind other than Count is treated as a write-off.
    const bool count = kind == Kind::Count;
    const bool purchase = seesPurchasePrice();
    ListWindowSetup s;
    s.objectName = count ? QStringLiteral("TfrmPDRec") : QStringLiteral("TfrmBSRec");
    s.caption = count ? QStringLiteral("商品库存盘点") : QStringLiteral("商品库存报损");
    s.table = count ? QStringLiteral("商品盘点") : QStringLiteral("商品报损");
    s.order = count ? QStringLiteral("\"盘点日期\" DESC") : QStringLiteral("\"报损日期\" DESC");
    s.writeRight = count ? QStringLiteral("商品盘点管理_读写") : QStringLiteral("商品报损管理_读写");
    s.reportTitle = count ? QStringLiteral("商品库存盘点信息") : QStringLiteral("商品库存报损信息");
    // Six shared columns come first, then the kind's own columns, and 操作员 always comes last.
    QStringList cols{QStringLiteral("店号"), QStringLiteral("商品编号"), QStringLiteral("商品条形码"), QStringLiteral("商品辅助条码"),
                     QStringLiteral("商品名称"), QStringLiteral("商品类型")};
    if (count)
        cols << QStringLiteral("电脑记录库存数量") << QStringLiteral("实际盘点库存数量") << QStringLiteral("进货价")
             << QStringLiteral("盘盈数量") << QStringLiteral("盘盈金额") << QStringLiteral("盘亏数量") << QStringLiteral("盘亏金额")
             << QStringLiteral("盘点日期");
    else
        cols << QStringLiteral("报损数量") << QStringLiteral("进货价") << QStringLiteral("损失金额") << QStringLiteral("报损日期");
    cols << QStringLiteral("操作员");
    // 商品名称 gets width 160 and every other column 95.
    for (const QString &f : cols) s.columns << ListColumn{f, f, f == QStringLiteral("商品名称") ? 160 : 95, false};
    if (count) {
        if (purchase) {
            // Four sum fields, whose captions follow in the same order.
            s.sums = QStringLiteral("盘盈数量|盘盈金额|盘亏数量|盘亏金额");
            s.sumCaptions = {QStringLiteral("盘盈总数:"), QStringLiteral("盘盈总额:"), QStringLiteral("盘亏总数:"), QStringLiteral("盘亏总额:")};
        } else {
            // A shortage is valued at the purchase price.
            s.withheldColumns << QStringLiteral("进货价") << QStringLiteral("盘亏金额");
            // The surplus quantity and amount and the shortage quantity stay summed; the withheld
            // shortage amount has no sum.
            s.sums = QStringLiteral("盘盈数量|盘盈金额|盘亏数量");
            s.sumCaptions = {QStringLiteral("盘盈总数:"), QStringLiteral("盘盈总额:"), QStringLiteral("盘亏总数:")};
        }
    } else {
        if (purchase) {
            s.sums = QStringLiteral("报损数量|损失金额");
            s.sumCaptions = {QStringLiteral("报损总数:"), QStringLiteral("损失总额:")};
        } else {
            // For write-offs the loss amount is withheld together with the price, leaving only the
            // quantity sum.
            s.withheldColumns << QStringLiteral("进货价") << QStringLiteral("损失金额");
            s.sums = QStringLiteral("报损数量");
            s.sumCaptions = {QStringLiteral("报损总数:")};
        }
    }
    return s;
}

TStockRecordRec::TStockRecordRec(Kind kind, WindowRegistry *registry, QWidget *parent)
    : TListWindow(Setup(kind), parent), m_kind(kind), m_registry(registry)
{
    const bool count = kind == Kind::Count;
    // Only the label of the add command changes; if the command does not exist, nothing happens.
    if (QAction *a = commandAction(QStringLiteral("新增"))) a->setText(count ? QStringLiteral(" 盘点 ") : QStringLiteral(" 报损 "));
    // Records are never deleted.
    if (QAction *a = commandAction(QStringLiteral("删除"))) a->setVisible(false);
    if (count) {
        m_uncounted = new QAction(QStringLiteral("未盘点商品列表"), this);
        // Inserted before the Excel command, or appended if that command is not found.
        toolBar()->insertAction(commandAction(QStringLiteral("Excel")), m_uncounted);
        connect(m_uncounted, &QAction::triggered, this, &TStockRecordRec::uncountedCommand);
    }
    resize(1000, 640);
}

void TStockRecordRec::openRecord(qint64 id, bool readOnly)
{
    if (id < 0) {
        std::unique_ptr<TStockCountDialog> dlg;
        if (m_kind == Kind::Count) dlg = std::make_unique<TfrmPD>(this);
        else dlg = std::make_unique<TfrmBS>(this);
        dlg->exec();
        return;
    }
    // An existing record opened read-only is not shown at all; only a writable open allows a
    // quantity change.
    if (readOnly) return;
    if (m_kind == Kind::Count) correctCount(id);
    else correctWriteOff(id);
}

void TStockRecordRec::correctCount(qint64 id)
{
    // Reads only the counted quantity; a missing row returns without a message.
    const RowSet rs = DM().db().fetch(QStringLiteral("SELECT \"实际盘点库存数量\" FROM \"商品盘点\" WHERE \"ID\"=?"), {id}, 1);
    if (rs.rows.isEmpty()) return;
    // The old value fills both the prompt text and the input box's default answer.
    const QString old = NumberText(rs.rows[0].value(0).toDouble());
    const auto answer = TStockInputBox::Ask(this, QStringLiteral("修改[实际盘点库存数量]"),
                                            QStringLiteral("原来的[实际盘点库存数量]为") + old + QStringLiteral("\r")
                                                + QStringLiteral("请输入你的修改后的[实际盘点库存数量]"),
                                            old);
    // A cancelled box or a blank answer leaves the record unchanged.
    if (!answer || answer->trimmed().isEmpty()) return;
    bool ok = false;
    // toLongLong accepts whole numbers only, so "3.5" fails with the same message as a negative
    // value; zero is accepted.
    const qint64 n = answer->trimmed().toLongLong(&ok);
    if (!ok || n < 0) {
        Messages().error(QStringLiteral("实际盘点库存数量不能小于零,请您重新输入"));
        return;
    }
    // CorrectCount does the stored change; PostState is set only when it succeeds.
    const OpResult r = CorrectCount(StockContext::FromDM(DM()), id, n);
    if (!r.ok()) {
        Messages().error(r.message);
        return;
    }
    DM().PostState = QStringLiteral("P");
}

void TStockRecordRec::correctWriteOff(qint64 id)
{
    // Same flow as correctCount, applied to the write-off quantity in 商品报损.
    const RowSet rs = DM().db().fetch(QStringLiteral("SELECT \"报损数量\" FROM \"商品报损\" WHERE \"ID\"=?"), {id}, 1);
    if (rs.rows.isEmpty()) return;
    const QString old = NumberText(rs.rows[0].value(0).toDouble());
    const auto answer = TStockInputBox::Ask(this, QStringLiteral("修改报损数量"),
                                            QStringLiteral("原来的报损数量为") + old + QStringLiteral("\r")
                                                + QStringLiteral("请输入你的修改后的报损数量"),
                                            old);
    if (!answer || answer->trimmed().isEmpty()) return;
    bool ok = false;
    // Whole numbers only; zero passes and negative or fractional text is rejected.
    const qint64 n = answer->trimmed().toLongLong(&ok);
    if (!ok || n < 0) {
        Messages().error(QStringLiteral("报损的数量不能小于0,报损修改失败!"));
        return;
    }
    const OpResult r = CorrectWriteOff(StockContext::FromDM(DM()), id, n);
    if (!r.ok()) {
        Messages().error(r.message);
        return;
    }
    DM().PostState = QStringLiteral("P");
}

QWidget *TStockRecordRec::uncountedWindow() const
{
    // With a registry, the window is looked up by its object name; otherwise the window this list
    // created itself is returned.
    if (m_registry) return m_registry->window(QStringLiteral("TfrmNoPDDBCInfo"));
    return m_ownUncounted.data();
}

void TStockRecordRec::uncountedCommand()
{
    TfrmPDTimes times(this);
    times.exec();
    // TfrmPDTimes fills its texts only in a successful confirm(), so both are empty after a cancel
    // and the command stops here.
    if (times.startText().isEmpty() || times.endText().isEmpty()) return;
    const QDate start = QDate::fromString(times.startText(), QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(times.endText(), QStringLiteral("yyyy-MM-dd"));
    CommandRequest request;
    request.caption = QStringLiteral("未盘点商品列表");
    request.mode = OpenMode::Manage;
    // The chosen period becomes the request's base condition.
    request.baseCondition = UncountedCondition(start, end);
    request.reapplyWhenOpen = true;
    if (m_registry) {
        m_registry->open(QStringLiteral("TfrmNoPDDBCInfo"), Placement::List, &request);
        return;
    }
    // Without the main window (a test): a window of its own, one at a time.
    if (!m_ownUncounted) {
        // Created without a parent and deleted when closed; the next command then creates a new
        // one.
        auto *w = new TfrmNoPDDBCInfo;
        w->setAttribute(Qt::WA_DeleteOnClose);
        m_ownUncounted = w;
    }
    auto *w = static_cast<TfrmNoPDDBCInfo *>(m_ownUncounted.data());
    w->show();
    w->raise();
    // The request is applied after the window is shown and raised.
    w->applyCommand(request);
}

ReportDefinition TStockRecordRec::reportDefinition(const RowSet &rows) const
{
    const bool count = m_kind == Kind::Count;
    ReportDefinition def;
    def.title = count ? QStringLiteral("商品盘点信息") : QStringLiteral("商品报损信息");
    QVector<std::pair<QString, QString>> cols;   // heading, field
    QStringList money, numbers;
    if (count) {
        cols = {{QStringLiteral("商品编号"), QStringLiteral("商品编号")}, {QStringLiteral("商品名称"), QStringLiteral("商品名称")},
                {QStringLiteral("电脑记录库存数"), QStringLiteral("电脑记录库存数量")},
                {QStringLiteral("实际盘点库存数量"), QStringLiteral("实际盘点库存数量")},
                {QStringLiteral("盘盈数量"), QStringLiteral("盘盈数量")}, {QStringLiteral("盘盈金额"), QStringLiteral("盘盈金额")},
                {QStringLiteral("盘亏数量"), QStringLiteral("盘亏数量")}, {QStringLiteral("盘亏金额"), QStringLiteral("盘亏金额")},
                {QStringLiteral("盘点日期"), QStringLiteral("盘点日期")}};
        money = {QStringLiteral("盘盈金额"), QStringLiteral("盘亏金额")};
        numbers = {QStringLiteral("电脑记录库存数量"), QStringLiteral("实际盘点库存数量"), QStringLiteral("盘盈数量"), QStringLiteral("盘亏数量")};
    } else {
        cols = {{QStringLiteral("商品编号"), QStringLiteral("商品编号")}, {QStringLiteral("商品名称"), QStringLiteral("商品名称")},
                {QStringLiteral("商品类型"), QStringLiteral("商品类型")}, {QStringLiteral("报损数量"), QStringLiteral("报损数量")},
                {QStringLiteral("进货价"), QStringLiteral("进货价")}, {QStringLiteral("损失金额"), QStringLiteral("损失金额")},
                {QStringLiteral("报损日期"), QStringLiteral("报损日期")}, {QStringLiteral("操作员"), QStringLiteral("操作员")}};
        money = {QStringLiteral("进货价"), QStringLiteral("损失金额")};
        numbers = {QStringLiteral("报损数量")};
    }
    // Withheld columns are removed before the source indices are built, so the headings, indices
    // and cells stay aligned.
    cols.removeIf([this](const std::pair<QString, QString> &c) { return withholds(c.second); });
    QVector<int> source;
    for (const auto &[heading, field] : cols) {
        def.columns << ReportColumn{heading, field == QStringLiteral("商品名称") ? 2.0 : 1.0, false,
                                    money.contains(field) || numbers.contains(field), field == QStringLiteral("商品编号")};
        source << rows.indexOf(field);
    }
    // Sums are keyed by field name. A field with no rows sums to zero through value()'s default,
    // for example a blank 盘盈总数 prints NumberText(0).
    QHash<QString, double> quantity;
    QHash<QString, Money> value;
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i) {
            const QString &field = cols[i].second;
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            if (money.contains(field)) {
                cells << Money::fromVariant(v).toString();
                // Money is summed only for columns still in the report, so withheld amounts
                // contribute nothing.
                value[field] += Money::fromVariant(v);
            } else if (numbers.contains(field)) {
                cells << NumberText(v.toDouble());
                quantity[field] += v.toDouble();
            } else if (field.endsWith(QStringLiteral("日期"))) cells << date(v);
            else cells << v.toString().trimmed();
        }
        def.rows << cells;
    }
    QStringList totals;
    if (count) {
        totals << QStringLiteral("盘盈总数:") + NumberText(quantity.value(QStringLiteral("盘盈数量")))
               << QStringLiteral("盘盈总额:") + value.value(QStringLiteral("盘盈金额")).toString()
               << QStringLiteral("盘亏总数:") + NumberText(quantity.value(QStringLiteral("盘亏数量")));
        // The shortage amount total is added only when that column is not withheld; the other
        // three totals are always present.
        if (!withholds(QStringLiteral("盘亏金额")))
            totals << QStringLiteral("盘亏总额:") + value.value(QStringLiteral("盘亏金额")).toString();
    } else {
        totals << QStringLiteral("报损总数:") + NumberText(quantity.value(QStringLiteral("报损数量")));
        if (!withholds(QStringLiteral("损失金额")))
            totals << QStringLiteral("损失总额:") + value.value(QStringLiteral("损失金额")).toString();
    }
    // The totals are joined by two spaces into a single line.
    def.totals = totals.join(QStringLiteral("  "));
    return def;
}

// --- Uncounted goods -----------------------------------------------------------
ListWindowSetup TfrmNoPDDBCInfo::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmNoPDDBCInfo");
    s.caption = QStringLiteral("未盘点商品信息");
    s.table = QStringLiteral("商品档案");
    s.order = QStringLiteral("\"编号\"");
    // The list is read-only, since it shows goods rather than records.
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("未盘点商品信息");
    // Eleven columns of the goods table are built from UTF-8 literals; 名称 gets width 160 and the
    // rest 95.
    for (const char *c : {"编号", "名称", "条形码", "辅助条码", "类型", "进货价", "零售价", "最低售价", "库存数量", "供应商", "货位"}) {
        const QString f = QString::fromUtf8(c);
        s.columns << ListColumn{f, f, f == QStringLiteral("名称") ? 160 : 95, false};
    }
    // Only 进货价 depends on the right; the other columns are always shown.
    if (!seesPurchasePrice()) s.withheldColumns << QStringLiteral("进货价");
    s.sums = QStringLiteral("库存数量");
    s.sumCaptions = {QStringLiteral("库存总数:")};
    // Nothing is listed until a period is given.
    s.fixedCondition = SqlFragment(QStringLiteral("1=0"));
    return s;
}

// Unlike the stock-line list, the type tree is filled right away in the constructor.
TfrmNoPDDBCInfo::TfrmNoPDDBCInfo(QWidget *parent) : TListWindow(Setup(), parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *vl = qobject_cast<QVBoxLayout *>(layout());
    const int at = vl->indexOf(grid());
    vl->removeWidget(grid());
    split->addWidget(m_tree);
    split->addWidget(grid());
    split->setStretchFactor(1, 1);
    split->setSizes({160, 840});
    vl->insertWidget(at, split, 1);
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有商品类型")});
    zvui::Guarded([&] {
        for (const QString &name : GoodsCategories::Names(DM().db(), GoodsCategory::GoodsType)) new QTreeWidgetItem(root, {name});
    });
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
    // The root shows all rows; a child filters on 类型, the goods table's type column, with its text
    // bound as a parameter.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!item) return;
        if (!item->parent()) allCommand();
        else reload(SqlFragment(QStringLiteral("\"类型\"=?"), {item->text(0)}));
    });
    resize(1000, 640);
}

ReportDefinition TfrmNoPDDBCInfo::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = QStringLiteral("未盘点商品信息");
    // 进货价 is never part of this report, so no withheld check is needed.
    const QStringList fields{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("条形码"), QStringLiteral("辅助条码"),
                             QStringLiteral("类型"), QStringLiteral("零售价"), QStringLiteral("最低售价"), QStringLiteral("库存数量")};
    QVector<int> source;
    for (const QString &f : fields) {
        const bool number = f == QStringLiteral("零售价") || f == QStringLiteral("最低售价") || f == QStringLiteral("库存数量");
        def.columns << ReportColumn{f, f == QStringLiteral("名称") ? 2.0 : 1.0, false, number,
                                    f == QStringLiteral("编号") || f.contains(QStringLiteral("条"))};
        source << rows.indexOf(f);
    }
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            // 库存数量 is formatted as a number, and the fields ending in 价 (零售价, 最低售价) as Money.
            if (fields[i] == QStringLiteral("库存数量")) cells << NumberText(v.toDouble());
            else if (fields[i].endsWith(QStringLiteral("价"))) cells << Money::fromVariant(v).toString();
            else cells << v.toString().trimmed();
        }
        def.rows << cells;
    }
    return def;
}

// --- Period ---------------------------------------------------------------------
TfrmPDTimes::TfrmPDTimes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPDTimes"));
    setWindowTitle(QStringLiteral("盘点期段"));
    auto *vl = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Both dates start at today, which gives a one-day period.
    m_start = new QDateEdit(QDate::currentDate(), this);
    m_end = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *e : {m_start, m_end}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    form->addRow(QStringLiteral("开始日期:"), m_start);
    form->addRow(QStringLiteral("结束日期:"), m_end);
    vl->addLayout(form);
    auto *hl = new QHBoxLayout;
    hl->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    hl->addWidget(m_ok);
    hl->addWidget(m_cancel);
    vl->addLayout(hl);
    connect(m_ok, &QPushButton::clicked, this, &TfrmPDTimes::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPDTimes::confirm()
{
    // Each date must be valid; an invalid one keeps the dialog open with a message.
    if (!m_start->date().isValid()) {
        Messages().error(QStringLiteral("开始日期不能为空，请您重新输入"));
        return;
    }
    if (!m_end->date().isValid()) {
        Messages().error(QStringLiteral("结束日期不能为空，请您重新输入"));
        return;
    }
    // An end before the start is rejected; equal dates are allowed.
    if (m_end->date() < m_start->date()) {
        Messages().error(QStringLiteral("开始日期不能大于结束，请您重新输入"));
        return;
    }
    // The texts are set only here, on success, which is how uncountedCommand tells a confirmed
    // period from a cancel.
    m_startText = m_start->date().toString(QStringLiteral("yyyy-MM-dd"));
    m_endText = m_end->date().toString(QStringLiteral("yyyy-MM-dd"));
    accept();
}
