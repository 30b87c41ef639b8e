/*
 * Builds the count or write-off dialog around a goods panel and drives one goods at a time through
 * it. Choosing a goods fills the recorded stock and unlocks the quantity field. When counting,
 * typing a quantity recomputes the surplus and shortage fields. confirm validates the quantity,
 * stores the count or write-off through the stock movements, then reset empties the dialog for the
 * next goods. The Kind passed in fixes the captions, the object name and which checks confirm
 * runs, and m_saved records whether any goods was stored.
 */
#include "stock/ui/TStockCountDialog.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "stock/StockMovements.h"
#include "stock/ui/TStockGoodsPanel.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace stock;

TStockCountDialog::TStockCountDialog(Kind kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    const bool count = kind == Kind::Count;
    // The purchase-price right is read once here; without a data module it counts as absent, which
    // hides the shortage value field below.
    const bool purchase = HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润"));
    setObjectName(count ? QStringLiteral("TfrmPD") : QStringLiteral("TfrmBS"));
    setWindowTitle(count ? QStringLiteral("商品盘点信息") : QStringLiteral("商品报损信息"));
    auto *vl = new QVBoxLayout(this);
    m_goods = new TStockGoodsPanel(QStringLiteral("商　品【F2】："), this);
    vl->addWidget(m_goods);

    auto *grid = new QGridLayout;
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("EdtDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_operator = new QLineEdit(HasDM() ? DM().OperatorName : QString(), this);
    m_operator->setReadOnly(true);
    m_recorded = new QLineEdit(this);
    m_recorded->setReadOnly(true);
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("EdtQuantity"));
    // Only digits can be typed, at most nine, so the quantity can be neither negative nor
    // fractional; the input method is disabled for the field.
    m_quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_quantity));
    m_quantity->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(new QLabel(count ? QStringLiteral("盘点日期【F3】：") : QStringLiteral("报损日期【F3】："), this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("操 作 员："), this), 0, 2);
    grid->addWidget(m_operator, 0, 3);
    grid->addWidget(new QLabel(count ? QStringLiteral("电脑记录库存数：") : QStringLiteral("现存数量："), this), 1, 0);
    grid->addWidget(m_recorded, 1, 1);
    grid->addWidget(new QLabel(count ? QStringLiteral("实际盘点库存数【F4】：") : QStringLiteral("报损数量【F4】："), this), 1, 2);
    grid->addWidget(m_quantity, 1, 3);
    if (count) {
        // i counts only the fields actually added and places them two per row from row 2. With the
        // right, four fields fill rows 2 and 3; without it the shortage value is skipped and the
        // third field lands at row 3, column 0.
        int i = 0;
        for (const char *c : {"盘盈数量：", "盘盈金额：", "盘亏数量：", "盘亏金额："}) {
            const QString caption = QString::fromUtf8(c);
            // A shortage is valued at the purchase price.
            if (!purchase && caption == QStringLiteral("盘亏金额：")) continue;
            auto *e = new QLineEdit(this);
            e->setReadOnly(true);
            grid->addWidget(new QLabel(caption, this), 2 + i / 2, (i % 2) * 2);
            grid->addWidget(e, 2 + i / 2, (i % 2) * 2 + 1);
            // Fields are keyed by caption, which updateDifferences and differenceEdit use to find
            // them; a skipped caption has no entry at all.
            m_differences.insert(caption, e);
            ++i;
        }
    }
    vl->addLayout(grid);
    auto *hl = new QHBoxLayout;
    hl->addStretch();
    m_ok = new QPushButton(count ? QStringLiteral("盘点(&O)") : QStringLiteral("报损(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Neither button is auto-default, so Enter never presses one; Enter is handled by the quantity
    // field and by keyPressEvent instead.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    hl->addWidget(m_ok);
    hl->addWidget(m_cancel);
    vl->addLayout(hl);

    connect(m_goods, &TStockGoodsPanel::chosen, this, &TStockCountDialog::goodsChosen);
    // reset clears the goods field too, so the typed text is saved first, put back and selected so
    // it can be retyped after a failed search.
    connect(m_goods, &TStockGoodsPanel::notFound, this, [this] {
        const QString keep = m_goods->goodsEdit()->text();
        reset();
        m_goods->goodsEdit()->setText(keep);
        m_goods->goodsEdit()->selectAll();
    });
    connect(m_quantity, &QLineEdit::textChanged, this, &TStockCountDialog::updateDifferences);
    connect(m_quantity, &QLineEdit::returnPressed, this, &TStockCountDialog::confirm);
    connect(m_ok, &QPushButton::clicked, this, &TStockCountDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog starts locked: no goods, a read-only quantity and a disabled confirm button.
    reset();
    resize(680, 560);
}

void TStockCountDialog::keyPressEvent(QKeyEvent *event)
{
    // F2, F3 and F4 jump to the goods, date and quantity fields; line-edit text is selected so
    // typing overwrites it.
    QWidget *target = nullptr;
    switch (event->key()) {
    case Qt::Key_F2: target = m_goods->goodsEdit(); break;
    case Qt::Key_F3: target = m_date; break;
    case Qt::Key_F4: target = m_quantity; break;
    default: break;
    }
    if (target) {
        target->setFocus(Qt::ShortcutFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(target)) e->selectAll();
        return;
    }
    // Enter that no field consumed is swallowed so QDialog does not act on it; other keys, such as
    // Escape, keep QDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TStockCountDialog::goodsChosen()
{
    // The recorded stock comes from the goods row's 库存数量 column; the quantity is cleared before it
    // is unlocked so an earlier entry is never reused.
    m_recorded->setText(NumberText(m_goods->field(QStringLiteral("库存数量")).toDouble()));
    m_quantity->clear();
    m_quantity->setReadOnly(false);
    m_ok->setEnabled(true);
    updateDifferences();
    zvui::FocusAndSelect(m_quantity);
}

void TStockCountDialog::reset()
{
    m_goods->clearGoods();
    m_recorded->clear();
    m_quantity->clear();
    m_quantity->setReadOnly(true);
    for (QLineEdit *e : m_differences) e->clear();
    m_ok->setEnabled(false);
    m_goods->goodsEdit()->setFocus();
}

void TStockCountDialog::updateDifferences()
{
    // Write-offs have no difference fields, and without a goods there is nothing to compare.
    if (m_kind != Kind::Count || !m_goods->hasGoods()) return;
    bool ok = false;
    const double recorded = m_goods->field(QStringLiteral("库存数量")).toDouble();
    const double counted = m_quantity->text().trimmed().toDouble(&ok);
    // An unparsable quantity, such as an empty field while typing, or a blank recorded stock
    // empties all difference fields instead of leaving stale figures.
    if (!ok || m_recorded->text().isEmpty()) {
        for (QLineEdit *e : m_differences) e->clear();
        return;
    }
    // Difference derives surplus, shortage and their values from the recorded and counted stock
    // and the goods' purchase and retail prices.
    const CountDifference d = Difference(recorded, counted, Money::fromVariant(m_goods->field(QStringLiteral("进货价"))),
                                         Money::fromVariant(m_goods->field(QStringLiteral("零售价"))));
    // The lookup tolerates a missing field, so without the purchase-price right the shortage value
    // is simply not written.
    const auto set = [this](const char *c, const QString &v) {
        if (QLineEdit *e = m_differences.value(QString::fromUtf8(c))) e->setText(v);
    };
    set("盘盈数量：", NumberText(d.surplus));
    set("盘盈金额：", d.surplusValue.toString());
    set("盘亏数量：", NumberText(d.shortage));
    set("盘亏金额：", d.shortageValue.toString());
}

void TStockCountDialog::confirm()
{
    // Enter in the quantity field also calls confirm, so the disabled button and a missing goods
    // are checked again here.
    if (!m_ok->isEnabled() || !m_goods->hasGoods()) return;
    const bool count = m_kind == Kind::Count;
    const QString text = m_quantity->text().trimmed();
    // The text is parsed before the checks. Counting refuses empty text and an empty parse result
    // with separate messages and accepts zero; a write-off also refuses zero.
    const auto quantity = ParseQuantity(text);
    if (count && text.isEmpty()) {
        Messages().error(QStringLiteral("盘点的数量不能为空"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    if (count && !quantity) {
        Messages().error(QStringLiteral("盘点的数量不能小于零"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    if (!count && (!quantity || *quantity == 0)) {
        Messages().error(QStringLiteral("报损的数量不能为空,或是为零"));
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    QString message;
    // The store runs inside GuardAction; when it returns false nothing else happens and the
    // entries stay as they are.
    if (!zvui::GuardAction(this, [&] {
            const StockContext ctx = StockContext::FromDM(DM());
            // An invalid date falls back to today.
            const QDate date = m_date->date().isValid() ? m_date->date() : QDate::currentDate();
            message = count ? StoreCount(ctx, m_goods->goodsNo(), *quantity, date).message
                            : WriteOff(ctx, m_goods->goodsNo(), *quantity, date).message;
        }))
        return;
    // A non-empty message from StoreCount or WriteOff means the store was refused; the entries
    // stay for correction.
    if (!message.isEmpty()) {
        Messages().error(message);
        zvui::FocusAndSelect(m_quantity);
        return;
    }
    // m_saved lets the caller learn through savedAny() that at least one goods was stored, even if
    // the dialog is cancelled afterwards.
    m_saved = true;
    DM().PostState = QStringLiteral("P");
    Messages().information(count ? QStringLiteral("盘点操作完成") : QStringLiteral("报损操作完成"));
    // reset leaves the date and operator untouched, so several goods can be entered for the same
    // day.
    reset();
}
