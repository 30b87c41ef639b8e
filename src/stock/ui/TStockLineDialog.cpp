/*
 * Builds the stock-in or supplier-return dialog: a header with record number, supplier, date and
 * operator, then a goods panel, then a quantity, price and total line. A goods can be searched
 * only once a supplier is given. Choosing it prefills the price and unlocks the line; edits of
 * quantity or price recompute the total; confirm validates the line and stores it with StockIn or
 * SupplierReturn. After each stored line only the goods and line fields are reset, so number,
 * supplier and date carry over to the next goods.
 */
#include "stock/ui/TStockLineDialog.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "goods/GoodsCategories.h"
#include "stock/StockMovements.h"
#include "stock/ui/TStockGoodsPanel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace stock;

namespace {
// Without a data module this is false, so no price is prefilled.
bool seesPurchasePrice() { return HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润")); }
}

TStockLineDialog::TStockLineDialog(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    const bool in = kind == Kind::StockIn;
    setObjectName(in ? QStringLiteral("TfrmInInfo") : QStringLiteral("TfrmInBackInfo"));
    setWindowTitle(in ? QStringLiteral("进货信息") : QStringLiteral("退货信息"));
    auto *vl = new QVBoxLayout(this);

    auto *head = new QGridLayout;
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("EdtNumber"));
    m_numberButton = new QPushButton(in ? QStringLiteral("自动生成进货单号") : QStringLiteral("自动生成退货单号"), this);
    m_numberButton->setAutoDefault(false);
    m_supplier = new QComboBox(this);
    m_supplier->setObjectName(QStringLiteral("CmbSupplier"));
    m_supplier->setEditable(true);
    // NoInsert keeps typed supplier names out of the item list, while the typed text is still what
    // currentText returns.
    m_supplier->setInsertPolicy(QComboBox::NoInsert);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("EdtDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_operator = new QLineEdit(HasDM() ? DM().OperatorName : QString(), this);
    m_operator->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("单　　号【F1】："), this), 0, 0);
    head->addWidget(m_number, 0, 1);
    head->addWidget(m_numberButton, 0, 2);
    head->addWidget(new QLabel(QStringLiteral("供 应 商【F2】："), this), 1, 0);
    head->addWidget(m_supplier, 1, 1, 1, 2);
    head->addWidget(new QLabel(in ? QStringLiteral("进货日期【F3】：") : QStringLiteral("退货日期【F3】："), this), 2, 0);
    head->addWidget(m_date, 2, 1);
    head->addWidget(new QLabel(in ? QStringLiteral("进货操作员：") : QStringLiteral("退货操作员："), this), 3, 0);
    head->addWidget(m_operator, 3, 1);
    vl->addLayout(head);

    m_goods = new TStockGoodsPanel(QStringLiteral("商　　品【F4】："), this);
    vl->addWidget(m_goods);

    auto *line = new QGridLayout;
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("EdtQuantity"));
    // Quantity takes up to nine digits, price up to nine digits with four decimals, and the total
    // up to twelve digits with two decimals.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_quantity));
    m_quantity->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("EdtPrice"));
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,4})?")), m_price));
    m_price->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_total = new QLineEdit(this);
    m_total->setObjectName(QStringLiteral("EdtTotal"));
    m_total->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,12}(\\.\\d{0,2})?")), m_total));
    m_total->setAttribute(Qt::WA_InputMethodEnabled, false);
    line->addWidget(new QLabel(in ? QStringLiteral("进货数量【F5】：") : QStringLiteral("退货数量【F5】："), this), 0, 0);
    line->addWidget(m_quantity, 0, 1);
    line->addWidget(new QLabel(in ? QStringLiteral("进 货 价【F6】：") : QStringLiteral("退 货 价【F6】："), this), 0, 2);
    line->addWidget(m_price, 0, 3);
    line->addWidget(new QLabel(in ? QStringLiteral("进货总额：") : QStringLiteral("退货总额："), this), 0, 4);
    line->addWidget(m_total, 0, 5);
    vl->addLayout(line);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    vl->addLayout(buttons);

    // Supplier names are loaded inside Guarded; if that fails the combo stays empty but can still
    // be typed into.
    zvui::Guarded([this] {
        for (const QString &n : GoodsCategories::Names(DM().db(), GoodsCategory::Supplier)) m_supplier->addItem(n);
    });
    // No supplier is preselected, so supplierGiven refuses a search until one is picked or typed.
    m_supplier->setCurrentIndex(-1);
    m_supplier->setEditText(QString());

    // Every search and every pick in the goods panel asks supplierGiven first.
    m_goods->precheck = [this] { return supplierGiven(); };
    connect(m_goods, &TStockGoodsPanel::chosen, this, &TStockLineDialog::goodsChosen);
    // A failed search locks the line again; the panel has already cleared itself by then.
    connect(m_goods, &TStockGoodsPanel::notFound, this, [this] {
        m_ok->setEnabled(false);
        m_quantity->clear();
        m_quantity->setReadOnly(true);
        m_price->setText(QStringLiteral("0"));
        m_price->setReadOnly(true);
    });
    connect(m_numberButton, &QPushButton::clicked, this, [this] { zvui::Guarded([this] { generateNumber(); }); });
    // Choosing a supplier or pressing Enter in it moves on to the goods field.
    connect(m_supplier, qOverload<int>(&QComboBox::activated), this, [this] { m_goods->goodsEdit()->setFocus(); });
    connect(m_supplier->lineEdit(), &QLineEdit::returnPressed, this, [this] { m_goods->goodsEdit()->setFocus(); });
    // editingFinished also fires when the date loses focus; the focus check moves on only for
    // Enter and leaves a move by mouse or Tab alone.
    connect(m_date, &QDateEdit::editingFinished, this, [this] {
        if (m_date->hasFocus()) m_goods->goodsEdit()->setFocus();
    });
    // textEdited fires only for the user's own edits, not for setText, which is why goodsChosen
    // calls updateTotal itself.
    connect(m_quantity, &QLineEdit::textEdited, this, &TStockLineDialog::updateTotal);
    connect(m_price, &QLineEdit::textEdited, this, &TStockLineDialog::updateTotal);
    // Enter walks from quantity to price to total, and Enter in the total confirms.
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { zvui::FocusAndSelect(m_price); });
    connect(m_price, &QLineEdit::returnPressed, this, [this] { zvui::FocusAndSelect(m_total); });
    connect(m_total, &QLineEdit::returnPressed, this, &TStockLineDialog::confirm);
    connect(m_ok, &QPushButton::clicked, this, &TStockLineDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resetLine();
    resize(720, 560);
}

void TStockLineDialog::keyPressEvent(QKeyEvent *event)
{
    // F1 to F6 jump to the header and line fields; line-edit text is selected so typing overwrites
    // it.
    QWidget *target = nullptr;
    switch (event->key()) {
    case Qt::Key_F1: target = m_number; break;
    case Qt::Key_F2: target = m_supplier; break;
    case Qt::Key_F3: target = m_date; break;
    case Qt::Key_F4: target = m_goods->goodsEdit(); break;
    case Qt::Key_F5: target = m_quantity; break;
    case Qt::Key_F6: target = m_price; break;
    default: break;
    }
    if (target) {
        target->setFocus(Qt::ShortcutFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(target)) e->selectAll();
        return;
    }
    // Enter in a field is the field's business, never the dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TStockLineDialog::generateNumber()
{
    const bool in = m_kind == Kind::StockIn;
    // The next number comes from the stock-in or return table, chosen by kind, and its 单号 column.
    m_number->setText(DM().Zelvorin1.NextRecordNo(in ? QStringLiteral("商品进货信息") : QStringLiteral("商品退货信息"),
                                                   QStringLiteral("00001"), 5, QStringLiteral("NO."),
                                                   QStringLiteral("[yyyyMMdd]"), {}, QStringLiteral("单号")));
}

bool TStockLineDialog::supplierGiven()
{
    // Text of only spaces counts as empty; on refusal the goods field is cleared and focus goes to
    // the supplier.
    if (!m_supplier->currentText().trimmed().isEmpty()) return true;
    Messages().error(QStringLiteral("供应商不能为空,请先选择本次进货的供应商,再进行进货的商品信息登记"));
    m_goods->goodsEdit()->clear();
    m_supplier->setFocus();
    return false;
}

void TStockLineDialog::goodsChosen()
{
    const bool purchase = seesPurchasePrice();
    Money offered;
    // Stock-in offers the goods' own purchase price. A return asks OfferedReturnPrice with the
    // 退货时退货价的依据 parameter and the current supplier; if the goods cannot be loaded, offered stays a
    // default Money.
    if (m_kind == Kind::StockIn) {
        offered = Money::fromVariant(m_goods->field(QStringLiteral("进货价")));
        // Without the purchase-price right the price is left blank, so the user must type one
        // before confirm accepts the line.
        m_price->setText(purchase ? NumberText(offered.toDouble()) : QString());
    } else {
        const auto g = LoadGoods(DM().db(), m_goods->goodsNo());
        if (g) offered = OfferedReturnPrice(DM().db(), DM().Param.退货时退货价的依据, m_supplier->currentText(), *g);
        m_price->setText(purchase ? offered.toString() : QString());
    }
    m_quantity->setReadOnly(false);
    m_price->setReadOnly(false);
    m_ok->setEnabled(true);
    updateTotal();
    zvui::FocusAndSelect(m_quantity);
}

void TStockLineDialog::resetLine()
{
    m_goods->clearGoods();
    m_quantity->clear();
    m_quantity->setReadOnly(true);
    m_price->setText(QStringLiteral("0"));
    m_price->setReadOnly(true);
    m_total->clear();
    m_ok->setEnabled(false);
    m_goods->goodsEdit()->setFocus();
}

void TStockLineDialog::updateTotal()
{
    bool okQ = false, okP = false;
    const double q = m_quantity->text().trimmed().toDouble(&okQ);
    const Money p = Money::fromString(m_price->text().trimmed(), &okP);
    // The total is rewritten only when both fields parse and the price is not empty; otherwise the
    // earlier total stays. For example, quantity 3 and price 2.5 give p.times(3), that is 7.5 in
    // Money's formatting.
    if (okQ && okP && !m_price->text().trimmed().isEmpty()) m_total->setText(p.times(q).toString());
}

void TStockLineDialog::confirm()
{
    // Enter in the total field also calls confirm, so the disabled button and a missing goods are
    // checked again.
    if (!m_ok->isEnabled() || !m_goods->hasGoods()) return;
    const bool in = m_kind == Kind::StockIn;
    const auto quantity = ParseQuantity(m_quantity->text());
    // An empty or unparsable quantity and a zero quantity are refused alike.
    if (!quantity || *quantity == 0) {
        Messages().error(in ? QStringLiteral("进货的数量不能为空,或是为零") : QStringLiteral("退货的数量不能为空,或是为零"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    if (m_price->text().trimmed().isEmpty()) {
        Messages().error(in ? QStringLiteral("进货价不能为空") : QStringLiteral("退货价不能为空"));
        zvui::FocusAndSelect(m_price);
        return;
    }
    bool ok = false;
    const Money price = Money::fromString(m_price->text().trimmed(), &ok);
    if (!ok) {
        Messages().error(QStringLiteral("您输入的金额格式不对,请您重新输入"));
        zvui::FocusAndSelect(m_price);
        return;
    }
    // The total can be overwritten by hand and is stored as typed; an empty total counts as 0, not
    // as quantity times price.
    const QString totalText = m_total->text().trimmed().isEmpty() ? QStringLiteral("0") : m_total->text().trimmed();
    const Money total = Money::fromString(totalText, &ok);
    if (!ok) {
        Messages().error(QStringLiteral("您输入的金额格式不对,请您重新输入"));
        zvui::FocusAndSelect(m_total);
        return;
    }
    // The line takes the header values as they stand at confirm time, so changing the supplier
    // between lines affects only later lines.
    StockLine l;
    l.单号 = m_number->text();
    l.供应商 = m_supplier->currentText();
    l.商品编号 = m_goods->goodsNo();
    l.quantity = *quantity;
    l.price = price;
    l.total = total;
    // An invalid date falls back to today.
    l.date = m_date->date().isValid() ? m_date->date() : QDate::currentDate();
    OpResult r;
    // If GuardAction returns false the line stays filled and nothing is reset.
    if (!zvui::GuardAction(this, [&] {
            StockContext ctx = StockContext::FromDM(DM());
            r = in ? StockIn(ctx, l) : SupplierReturn(ctx, l);
        }))
        return;
    // A refused store keeps every entry and sends focus back to the quantity.
    if (!r.ok()) {
        Messages().error(r.message);
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    // m_saved lets savedAny() report that at least one line was stored, even if the dialog is
    // cancelled afterwards.
    m_saved = true;
    DM().PostState = QStringLiteral("P");
    Messages().information(QStringLiteral("操作完成"));
    resetLine();
}
