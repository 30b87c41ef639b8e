/*
 * The chain-shop editor built on TRecordEditWindow. The base class owns the number-and-name grid
 * and calls the overrides here to load rows, show one, toggle editing, prepare a new row, store it
 * and delete it. The detail fields are created from fieldList() and keyed by column name in
 * m_fields. The pointer arrays in showRow and fromFields map them onto the Shop members by
 * position in that same order. Each store and delete runs inside a Transaction together with its
 * log line, so the change and its log commit together.
 */
#include "maintenance/ui/TfrmFShopClass.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace {
// Field caption and column, in the order of the window.
const QList<QPair<const char *, const char *>> &fieldList()
{
    // Pairs of form caption and database column. showRow and fromFields index their Shop pointer
    // arrays by position in this list, so the order of both must match it.
    static const QList<QPair<const char *, const char *>> f = {
        {"店面编号：", "编号"}, {"店面名称：", "名称"}, {"店面地址：", "分店地址"}, {"联 系 人：", "联系人"},
        {"联系电话：", "联系电话"}, {"传真号码：", "传真号码"}, {"联系手机：", "联系手机"}, {"联系邮箱：", "联系邮箱"}};
    return f;
}
} // namespace

TfrmFShopClass::TfrmFShopClass(QWidget *parent)
    : TRecordEditWindow(QStringLiteral("frmFShopClass"), QStringLiteral("连锁店信息"),
                        {QStringLiteral("编号"), QStringLiteral("名称")}, parent)
{
    resize(720, 430);
    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    for (const auto &f : fieldList()) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QString::fromUtf8(f.second));
        form->addRow(QString::fromUtf8(f.first), e);
        m_fields.insert(QString::fromUtf8(f.second), e);
    }
    // value() returns nullptr for an unknown key, so these lookups depend on the exact column
    // names given in fieldList.
    m_fields.value(QStringLiteral("编号"))->setMaxLength(20);
    m_fields.value(QStringLiteral("名称"))->setMaxLength(100);
    m_note = new QPlainTextEdit(box);
    m_note->setObjectName(QStringLiteral("备注"));
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(70);
    form->addRow(QStringLiteral("备　　注："), m_note);
    auto *row = new QHBoxLayout;
    // grid() is the base class's record list; it gets two parts of the row's width to the detail
    // box's three.
    grid()->setMinimumWidth(240);
    row->addWidget(grid(), 2);
    row->addWidget(box, 3);
    contentLayout()->addLayout(row, 1);
    // Called last, after every field exists, so any override the base invokes from start() finds
    // m_fields and m_note filled.
    start();
}

void TfrmFShopClass::loadRows() { m_rows = chainshops::Load(DM().db()); }

void TfrmFShopClass::showRow(int row)
{
    // Any out-of-range row, including -1, shows a default Shop, which clears every field.
    const chainshops::Shop s = row >= 0 && row < m_rows.size() ? m_rows[row] : chainshops::Shop();
    const QString *v[] = {&s.number, &s.name, &s.address, &s.contact, &s.phone, &s.fax, &s.mobile, &s.email};
    int i = 0;
    for (const auto &f : fieldList()) m_fields.value(QString::fromUtf8(f.second))->setText(*v[i++]);
    m_note->setPlainText(s.note);
}

void TfrmFShopClass::setFieldsEditable(bool editable)
{
    for (QLineEdit *e : std::as_const(m_fields)) e->setReadOnly(!editable);
    m_note->setReadOnly(!editable);
}

bool TfrmFShopClass::prepareNewRow()
{
    // The form is cleared first; if NextNumber fails, the add is refused with false and the fields
    // stay blank.
    showRow(-1);
    QString number;
    if (!zvui::GuardAction(this, [&] { number = chainshops::NextNumber(DM().Zelvorin1); })) return false;
    m_fields.value(QStringLiteral("编号"))->setText(number);
    return true;
}

QWidget *TfrmFShopClass::firstField() const { return m_fields.value(QStringLiteral("编号")); }

chainshops::Shop TfrmFShopClass::fromFields() const
{
    chainshops::Shop s;
    QString *v[] = {&s.number, &s.name, &s.address, &s.contact, &s.phone, &s.fax, &s.mobile, &s.email};
    int i = 0;
    for (const auto &f : fieldList()) *v[i++] = m_fields.value(QString::fromUtf8(f.second))->text();
    s.note = m_note->toPlainText();
    return s;
}

bool TfrmFShopClass::storeRow(bool adding, int row, qint64 *savedId)
{
    // When updating, the row as it was read goes to Save next to the edited copy. When adding, or
    // when no row is current, a default Shop goes instead.
    const chainshops::Shop read = adding || row < 0 ? chainshops::Shop() : m_rows[row];
    chainshops::Shop shop = fromFields();
    // The edited copy keeps the id of the read row, which is 0 for a new shop.
    shop.id = read.id;
    QString message;
    if (!zvui::GuardAction(this, [&] {
            Transaction tx(DM().db());
            message = chainshops::Save(DM().db(), read, shop);
            // A non-empty message from Save means refusal; the log line and the commit are then
            // both skipped.
            if (message.isEmpty()) {
                // A read.id of 0 marks a new shop and picks the wording for an added shop over the
                // wording for a changed one.
                DM().WriteLog((read.id == 0 ? QStringLiteral("添加新的[连锁店信息],名称：") : QStringLiteral("修改[连锁店信息],名称："))
                              + shop.name.trimmed());
                tx.commit();
            }
        }))
        return false;
    // A refusal is shown as an error. Focus then moves to the name field with its text selected,
    // ready for retyping.
    if (!message.isEmpty()) {
        Messages().error(message, QStringLiteral("错误"));
        QLineEdit *name = m_fields.value(QStringLiteral("名称"));
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
        return false;
    }
    // savedId is written only on success, with shop.id as it stands after Save.
    DM().PostState = QStringLiteral("P");
    *savedId = shop.id;
    return true;
}

void TfrmFShopClass::deleteRow(int row)
{
    // The log entry is written before the delete inside one transaction, so the two commit
    // together.
    Transaction tx(DM().db());
    DM().WriteLog(QStringLiteral("删除[连锁店信息]，名称：") + m_rows[row].name.trimmed());
    chainshops::Remove(DM().db(), m_rows[row].id);
    tx.commit();
}
