/*
 * Loads one stock-in or supplier-return line by ID into a form and lets quantity, price, supplier
 * and date change. The correction is saved through CorrectStockIn or CorrectSupplierReturn. The
 * constructor builds the widgets, then fills the supplier list and reads the row in one guarded
 * step. When no row comes back, it marks the dialog missing and shows an error, and confirm() then
 * does nothing. Typing in quantity or price recomputes the read-only total. setSaveAllowed works
 * by enabling or disabling OK, and confirm() checks that same state.
 */
#include "stock/ui/TStockLineEditDialog.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "goods/GoodsCategories.h"
#include "stock/StockMovements.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace stock;

TStockLineEditDialog::TStockLineEditDialog(Kind kind, qint64 id, QWidget *parent) : QDialog(parent), m_kind(kind), m_id(id)
{
    const bool in = kind == Kind::StockIn;
    // HasDM() guards the DM() call: with no data module the right counts as absent, so price and
    // total stay hidden.
    m_purchase = HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润"));
    setObjectName(in ? QStringLiteral("TfrmInModInfo") : QStringLiteral("TfrmInBackModInfo"));
    setWindowTitle(in ? QStringLiteral("商品进货信息") : QStringLiteral("商品退货信息"));
    // The table and column names differ only by the 进货/退货 prefix, so Kind picks them once here for
    // the SELECT and the reads below.
    const QString table = in ? QStringLiteral("商品进货信息") : QStringLiteral("商品退货信息");
    const QString qc = in ? QStringLiteral("进货数") : QStringLiteral("退货数");
    const QString pc = in ? QStringLiteral("进货价") : QStringLiteral("退货价");
    const QString tc = in ? QStringLiteral("进货总额") : QStringLiteral("退货总额");
    const QString dc = in ? QStringLiteral("进货日期") : QStringLiteral("退货日期");

    auto *vl = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each display-only field is stored in m_fields under its exact caption, colon and full-width
    // spaces included, so field() lookups must pass that same caption.
    auto readOnly = [&](const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        form->addRow(caption, e);
        m_fields.insert(caption, e);
        return e;
    };
    readOnly(QStringLiteral("商品名称:"));
    readOnly(QStringLiteral("商品编号:"));
    readOnly(QStringLiteral("商品条码:"));
    readOnly(QStringLiteral("辅助条码:"));
    readOnly(QStringLiteral("商品类型:"));
    readOnly(QStringLiteral("单　　号:"));
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("EdtQuantity"));
    // Up to nine digits with no sign or decimal point, so a typed quantity is whole and
    // non-negative; empty text passes here and is rejected in confirm().
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_quantity));
    form->addRow(in ? QStringLiteral("进 货 数:") : QStringLiteral("退 货 数:"), m_quantity);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("EdtPrice"));
    // Up to nine integer digits and up to four decimals: "12.3456" is accepted while typing, while
    // "12.34567" and "-1" are refused.
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,4})?")), m_price));
    m_total = new QLineEdit(this);
    m_total->setReadOnly(true);
    // Both edits exist either way and receive the stored values below, so updateTotal and confirm
    // can read them even when they are hidden and left out of the form.
    if (m_purchase) {
        form->addRow(in ? QStringLiteral("进 货 价:") : QStringLiteral("退 货 价:"), m_price);
        form->addRow(in ? QStringLiteral("进货总额:") : QStringLiteral("退货总额:"), m_total);
    } else {
        m_price->hide();
        m_total->hide();
    }
    m_supplier = new QComboBox(this);
    m_supplier->setEditable(true);
    // With NoInsert a typed supplier stays only as edit text (currentText) and is not added to the
    // list.
    m_supplier->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("供 应 商:"), m_supplier);
    m_date = new QDateEdit(this);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    form->addRow(in ? QStringLiteral("进货日期:") : QStringLiteral("退货日期:"), m_date);
    readOnly(QStringLiteral("操 作 员:"));
    vl->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Neither button becomes the dialog default, so pressing Return in a line edit does not press
    // OK.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    vl->addLayout(buttons);

    RowSet rs;
    // If the lambda does not get through the fetch, rs keeps its default with no rows, and the
    // branch below treats the record as missing.
    zvui::Guarded([&] {
        for (const QString &n : GoodsCategories::Names(DM().db(), GoodsCategory::Supplier)) m_supplier->addItem(n);
        rs = DM().db().fetch(QStringLiteral("SELECT * FROM \"%1\" WHERE \"ID\"=?").arg(table), {id}, 1);
    });
    // m_missing makes confirm() return at once and lets the caller skip exec() through missing().
    if (rs.rows.isEmpty()) {
        m_missing = true;
        Messages().error(QStringLiteral("找不到当前的记录信息，可能已经被删除了"));
    } else {
        auto s = [&](const QString &c) { return rs.value(0, c).toString().trimmed(); };
        m_fields[QStringLiteral("商品名称:")]->setText(s(QStringLiteral("商品名称")));
        m_fields[QStringLiteral("商品编号:")]->setText(s(QStringLiteral("商品编号")));
        m_fields[QStringLiteral("商品条码:")]->setText(s(QStringLiteral("商品条形码")));
        m_fields[QStringLiteral("辅助条码:")]->setText(s(QStringLiteral("商品辅助条码")));
        m_fields[QStringLiteral("商品类型:")]->setText(s(QStringLiteral("商品类型")));
        m_fields[QStringLiteral("单　　号:")]->setText(s(QStringLiteral("单号")));
        m_fields[QStringLiteral("操 作 员:")]->setText(s(QStringLiteral("操作员")));
        // Quantity goes through NumberText and the money columns through Money, the same
        // formatting the list's delete log uses.
        m_quantity->setText(NumberText(rs.value(0, qc).toDouble()));
        m_price->setText(Money::fromVariant(rs.value(0, pc)).toString());
        m_total->setText(Money::fromVariant(rs.value(0, tc)).toString());
        m_supplier->setEditText(s(QStringLiteral("供应商")));
        m_date->setDate(Database::toDateTime(rs.value(0, dc)).date());
    }
    // textEdited fires only on user typing, not on the setText calls above, so the stored total is
    // shown unchanged until the user edits quantity or price.
    connect(m_quantity, &QLineEdit::textEdited, this, &TStockLineEditDialog::updateTotal);
    connect(m_price, &QLineEdit::textEdited, this, &TStockLineEditDialog::updateTotal);
    connect(m_ok, &QPushButton::clicked, this, &TStockLineEditDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 460);
}

// Returns null for an unknown caption, because QHash::value yields a default-constructed pointer.
QLineEdit *TStockLineEditDialog::field(const QString &caption) const { return m_fields.value(caption); }

// Disabling OK also turns confirm() into a no-op, since confirm() checks isEnabled.
void TStockLineEditDialog::setSaveAllowed(bool allowed) { m_ok->setEnabled(allowed); }

void TStockLineEditDialog::updateTotal()
{
    bool okQ = false, okP = false;
    const double q = m_quantity->text().trimmed().toDouble(&okQ);
    const Money p = Money::fromString(m_price->text().trimmed(), &okP);
    if (okQ && okP && !m_price->text().trimmed().isEmpty()) m_total->setText(p.times(q).toString());
}

void TStockLineEditDialog::confirm()
{
    // Returns silently, without any message, when saving is disabled or the row was missing.
    if (!m_ok->isEnabled() || m_missing) return;
    const bool in = m_kind == Kind::StockIn;
    const QString qn = in ? QStringLiteral("进货数") : QStringLiteral("退货数");
    const QString pn = in ? QStringLiteral("进货价") : QStringLiteral("退货价");
    if (m_quantity->text().trimmed().isEmpty()) {
        Messages().error(qn + QStringLiteral("不能为空,请您重新输入"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    // An unparsable text and a zero such as "0" (which the validator allows) both lead to the same
    // "不能小于等于零" message.
    const auto quantity = ParseQuantity(m_quantity->text());
    if (!quantity || *quantity <= 0) {
        Messages().error(qn + QStringLiteral("不能小于等于零,请您重新输入"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    if (m_price->text().trimmed().isEmpty()) {
        Messages().error(pn + QStringLiteral("不能为空,请您重新输入"));
        zvui::FocusAndSelect(m_price);
        return;
    }
    bool ok = false;
    // The check is on fen(), so any price that Money holds as zero, such as "0" or "0.00", is
    // rejected.
    const Money price = Money::fromString(m_price->text().trimmed(), &ok);
    if (!ok || price.fen() <= 0) {
        Messages().error(pn + QStringLiteral("不能小于等于零,请您重新输入"));
        zvui::FocusAndSelect(m_price);
        return;
    }
    OpResult r;
    // If GuardAction reports failure, confirm ends here and shows no further message of its own.
    if (!zvui::GuardAction(this, [&] {
            const StockContext ctx = StockContext::FromDM(DM());
            // currentText of an editable combo is the typed text, so a supplier name that is not
            // in the list is passed on as typed.
            r = in ? CorrectStockIn(ctx, m_id, *quantity, price, m_supplier->currentText(), m_date->date())
                   : CorrectSupplierReturn(ctx, m_id, *quantity, price, m_supplier->currentText(), m_date->date());
        }))
        return;
    if (!r.ok()) {
        Messages().error(r.message);
        return;
    }
    // PostState is set only after a successful correction, just before the dialog is accepted.
    DM().PostState = QStringLiteral("P");
    accept();
}
