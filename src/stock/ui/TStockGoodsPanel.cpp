/*
 * Implements the goods field shared by the stock dialogs. Enter in the field runs find and the
 * button runs pick; both end in take, which loads the full goods row by number into m_row and
 * shows it. The owning dialog learns the outcome only through the chosen and notFound signals and
 * reads the row back with field() and goodsNo(). An optional precheck can refuse a search before
 * any query runs.
 */
#include "stock/ui/TStockGoodsPanel.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "lists/ui/TfrmInfoSel.h"
#include "stock/StockMovements.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Caption, column.
const char *kPanel[][2] = {{"编　　号:", "编号"},     {"条 形 码:", "条形码"},   {"辅助条码:", "辅助条码"},
                           {"名　　称:", "名称"},     {"拼音简码:", "拼音简码"}, {"类　　型:", "类型"},
                           {"产　　地:", "产地"},     {"供 应 商:", "供应商"},   {"货　　位:", "货位"},
                           {"库存数量:", "库存数量"}, {"库存下限:", "库存下限"}, {"进 货 价:", "进货价"},
                           {"零 售 价:", "零售价"},   {"最低售价:", "最低售价"}, {"简　　介:", "简介"},
                           {"登记日期:", "登记日期"}, {"操 作 员:", "操作员"}};
// Without a data module this is false, so the purchase price stays hidden.
bool seesPurchasePrice() { return HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润")); }
} // namespace

QString TStockGoodsPanel::NotFoundMessage()
{
    return QStringLiteral("找不到与你输入的信息相关的[商品信息],请你重新输入\r您可以在这儿输入商品的|编号|名称|条形码|辅助条码|拼音简码|的信息进行确认");
}

TStockGoodsPanel::TStockGoodsPanel(const QString &fieldCaption, QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_pick = new QPushButton(fieldCaption, this);
    m_pick->setObjectName(QStringLiteral("BtnGoods"));
    m_pick->setAutoDefault(false);
    m_pick->setFocusPolicy(Qt::NoFocus);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EdtGoods"));
    m_edit->setPlaceholderText(QStringLiteral("[回车/扫描]"));
    m_edit->setToolTip(QStringLiteral("输入［商品编号｜商品名称｜条形码｜辅助条码｜拼音简码］等确认商品信息，并可以直接使用扫描枪输入"));
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(m_pick, 0, 0);
    grid->addWidget(m_edit, 0, 1, 1, 3);
    auto *box = new QGroupBox(QStringLiteral("商品信息"), this);
    auto *bg = new QGridLayout(box);
    const bool purchase = seesPurchasePrice();
    int i = 0;
    // Labels are laid out two per row in kPanel order; i advances only for rows shown, so hiding
    // the purchase price moves every later field up one slot.
    for (const auto &p : kPanel) {
        const QString caption = QString::fromUtf8(p[0]);
        if (!purchase && QString::fromUtf8(p[1]) == QStringLiteral("进货价")) continue;
        auto *v = new QLabel(box);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setMinimumWidth(150);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bg->addWidget(new QLabel(caption, box), i / 2, (i % 2) * 2, Qt::AlignRight);
        bg->addWidget(v, i / 2, (i % 2) * 2 + 1);
        // showRow finds each value label by this caption; a skipped row has no label and is passed
        // over there.
        m_values.insert(caption, v);
        ++i;
    }
    grid->addWidget(box, 1, 0, 1, 4);
    // Both actions run inside zvui::Guarded rather than directly in the slot.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { zvui::Guarded([this] { find(m_edit->text()); }); });
    connect(m_pick, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { pick(); }); });
}

void TStockGoodsPanel::find(const QString &text)
{
    // precheck is asked first, so a refused search neither queries nor changes the goods shown.
    if (precheck && !precheck()) return;
    if (text.trimmed().isEmpty()) {
        Messages().error(QStringLiteral("输入的信息不能为空,请您重新输入"));
        m_edit->setFocus();
        return;
    }
    TDM &dm = DM();
    SqlFragment statement = dm.BuildGoodsSearchSql(text.trimmed());
    statement.sql += QStringLiteral(" ORDER BY \"编号\"");
    // LIMIT 2 is enough to tell no match, one match and several matches apart without reading
    // every match; the picker gets the statement without the limit.
    const RowSet rs = dm.db().fetch(statement.sql + QStringLiteral(" LIMIT 2"), statement.params);
    if (rs.rows.isEmpty()) {
        // m_row is cleared before notFound is emitted, so handlers already see hasGoods() as
        // false.
        m_row = RowSet();
        showRow();
        Messages().error(NotFoundMessage());
        emit notFound();
        zvui::FocusAndSelect(m_edit);
        return;
    }
    if (rs.rows.size() > 1) {
        const QString picked = TfrmInfoSel::PickFrom(this, statement);
        // "<NONE>" or an empty result is taken as a cancelled pick and leaves the previous goods
        // shown; otherwise the text before the first '|' is the goods number.
        if (picked == QLatin1String("<NONE>") || picked.isEmpty()) return;
        take(picked.section(QLatin1Char('|'), 0, 0));
        return;
    }
    // Even a single match goes through take, so the row shown always comes from the same query by
    // number.
    take(rs.value(0, QStringLiteral("编号")).toString().trimmed());
}

void TStockGoodsPanel::pick()
{
    if (precheck && !precheck()) return;
    const QString picked = TfrmInfoSel::PickFrom(this, SqlFragment(QStringLiteral("SELECT * FROM \"商品档案\" ORDER BY \"编号\"")));
    if (picked == QLatin1String("<NONE>") || picked.isEmpty()) return;
    take(picked.section(QLatin1Char('|'), 0, 0));
}

void TStockGoodsPanel::take(const QString &number)
{
    // The row is re-read by trimmed number; a number that matches nothing is reported exactly like
    // a failed search.
    const RowSet rs = DM().db().fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"编号\"=?"), {number.trimmed()}, 1);
    m_row = rs;
    // The panel is refreshed before chosen is emitted, so handlers can already read field() and
    // the labels.
    showRow();
    if (rs.rows.isEmpty()) {
        Messages().error(NotFoundMessage());
        emit notFound();
        zvui::FocusAndSelect(m_edit);
        return;
    }
    emit chosen();
}

void TStockGoodsPanel::clearGoods()
{
    m_edit->clear();
    m_row = RowSet();
    showRow();
}

void TStockGoodsPanel::showRow()
{
    for (const auto &p : kPanel) {
        QLabel *v = m_values.value(QString::fromUtf8(p[0]));
        if (!v) continue;
        const QString column = QString::fromUtf8(p[1]);
        const QVariant x = field(column);
        QString text;
        // No row or a null column shows blank; prices go through Money, stock figures through
        // NumberText, the registration date as yyyy-MM-dd, and every other column as trimmed text.
        if (m_row.rows.isEmpty() || x.isNull()) text.clear();
        else if (column == QStringLiteral("进货价") || column == QStringLiteral("零售价") || column == QStringLiteral("最低售价"))
            text = Money::fromVariant(x).toString();
        else if (column == QStringLiteral("库存数量") || column == QStringLiteral("库存下限"))
            text = stock::NumberText(x.toDouble());
        else if (column == QStringLiteral("登记日期"))
            text = Database::toDateTime(x).date().toString(QStringLiteral("yyyy-MM-dd"));
        else text = x.toString().trimmed();
        v->setText(text);
    }
}
