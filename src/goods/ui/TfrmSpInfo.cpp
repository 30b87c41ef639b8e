/*
 * A modal dialog that creates or edits one goods record. The constructor builds the widgets, keys
 * each line edit and combo box by its column name in m_edits and m_lists, and either loads the
 * stored row or starts a new one. showRecord copies m_record into the widgets and readFields
 * copies the editable ones back. save reads the fields, runs the archive check and stores the row,
 * passing the row as first read so that changes made elsewhere in the meantime can be detected.
 * m_saveAllowed gates every save and is only true when the user holds the purchase-price right.
 */
#include "TfrmSpInfo.h"

#include "db/ZvError.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/FormServices.h"
#include "goods/GoodsCategories.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looked up again in setSaveAllowed and readFields, so losing the right during the dialog also
// stops saving and stops the hidden price from being copied.
const QString kPurchaseRight = QStringLiteral("查看进货价及利润");

// The 'g' format with 15 significant digits drops trailing zeros: 12.5 gives "12.5" and 3.0 gives
// "3".
QString countText(double v) { return QString::number(v, 'g', 15); }

} // namespace

TfrmSpInfo::TfrmSpInfo(qint64 id, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSpInfo"));
    setWindowTitle(QStringLiteral("商品信息"));
    setModal(true);

    // The object name and the hash key are both the column name, so field(), readFields and
    // focusField find the widget by that text. The read-only flag is used for the totals, which
    // are only shown.
    auto edit = [this](const QString &column, const QString &type, bool readOnly = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(column);
        e->setReadOnly(readOnly);
        zv::BindField(e, column, type);
        m_edits.insert(column, e);
        return e;
    };
    // The combo is editable but NoInsert, so typed text is not added to the list; the value is
    // read back from currentText.
    auto combo = [this](const QString &column) {
        auto *c = new QComboBox(this);
        c->setObjectName(column);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        zv::BindField(c, column, QStringLiteral("文本型"));
        m_lists.insert(column, c);
        return c;
    };
    const QString text = QStringLiteral("文本型"), number = QStringLiteral("数字型");

    auto *main = new QGroupBox(this);
    auto *g = new QGridLayout(main);
    // Each logical column takes two grid columns, label then widget. For example, col 1 puts the
    // label in grid column 2 and the widget in column 3, and span widens only the widget. The
    // label is returned so that the purchase-price label can be hidden together with its field.
    auto put = [g](int row, int col, const QString &label, QWidget *w, int span = 1) {
        auto *l = new QLabel(label);
        l->setBuddy(w);
        g->addWidget(l, row, col * 2);
        g->addWidget(w, row, col * 2 + 1, 1, span);
        return l;
    };
    put(0, 0, QStringLiteral("编　　号:"), edit(QStringLiteral("编号"), text));
    put(0, 1, QStringLiteral("名　　称:"), edit(QStringLiteral("名称"), text));
    put(1, 0, QStringLiteral("条 形 码:"), edit(QStringLiteral("条形码"), text));
    put(1, 1, QStringLiteral("辅助条码:"), edit(QStringLiteral("辅助条码"), text));
    put(2, 0, QStringLiteral("拼音简码:"), edit(QStringLiteral("拼音简码"), text));
    put(2, 1, QStringLiteral("类　　型:"), combo(QStringLiteral("类型")));
    put(3, 0, QStringLiteral("产　　地:"), combo(QStringLiteral("产地")));
    put(3, 1, QStringLiteral("货　　位:"), combo(QStringLiteral("货位")));
    put(4, 0, QStringLiteral("供 应 商:"), combo(QStringLiteral("供应商")));
    put(4, 1, QStringLiteral("库存数量:"), edit(QStringLiteral("库存数量"), number));
    put(5, 0, QStringLiteral("库存下限:"), edit(QStringLiteral("库存下限"), number));
    m_inPriceLabel = put(5, 1, QStringLiteral("进 货 价:"), edit(QStringLiteral("进货价"), number));
    put(6, 0, QStringLiteral("零 售 价:"), edit(QStringLiteral("零售价"), number));
    put(6, 1, QStringLiteral("最低售价:"), edit(QStringLiteral("最低售价"), number));
    m_intro = new QPlainTextEdit(this);
    m_intro->setObjectName(QStringLiteral("简介"));
    m_intro->setFixedHeight(60);
    zv::BindField(m_intro, QStringLiteral("简介"), QStringLiteral("备注型"));
    // A span of 3 from grid column 1 lets the description run across the rest of the row.
    put(7, 0, QStringLiteral("简　　介:"), m_intro, 3);
    auto *checks = new QHBoxLayout;
    m_points = new QCheckBox(QStringLiteral("参与积分"), this);
    m_discount = new QCheckBox(QStringLiteral("参与打折"), this);
    m_cancelled = new QCheckBox(QStringLiteral("是否注销"), this);
    // The cancellation state is only displayed here; readFields never copies it back.
    m_cancelled->setEnabled(false);
    checks->addWidget(m_points);
    checks->addWidget(m_discount);
    checks->addWidget(m_cancelled);
    checks->addStretch(1);
    g->addLayout(checks, 8, 1, 1, 3);

    auto *totals = new QGroupBox(this);
    auto *t = new QGridLayout(totals);
    // Five pairs of read-only counters, one pair per row, with label and edit in grid columns 0–1
    // and 2–3. After the loop, row is 5, so the date and operator go on the row below the last
    // pair.
    const char *counters[][2] = {{"进货数量", "进货总额"}, {"销售数量", "销售总额"}, {"盘盈数量", "盘亏数量"},
                                 {"盘盈总额", "盘亏总额"}, {"报损数量", "报损总额"}};
    int row = 0;
    for (const auto &pair : counters) {
        for (int c = 0; c < 2; ++c) {
            const QString col = QString::fromUtf8(pair[c]);
            t->addWidget(new QLabel(col + QLatin1Char(':')), row, c * 2);
            t->addWidget(edit(col, number, true), row, c * 2 + 1);
        }
        ++row;
    }
    t->addWidget(new QLabel(QStringLiteral("登记日期:")), row, 0);
    t->addWidget(edit(QStringLiteral("登记日期"), QStringLiteral("时间型"), true), row, 1);
    t->addWidget(new QLabel(QStringLiteral("操 作 员:")), row, 2);
    t->addWidget(edit(QStringLiteral("操作员"), text, true), row, 3);

    m_saveNext = new QPushButton(QStringLiteral("保存并添加下一个(&N)"), this);
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Enter triggers "save and add next" rather than plain save, because the other two buttons are
    // kept from becoming the auto-default.
    m_saveNext->setDefault(true);
    m_saveNext->setAutoDefault(true);
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveNext);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(main);
    layout->addWidget(totals);
    layout->addLayout(buttons);

    connect(m_saveNext, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(true); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every change to the name rewrites the pinyin code in upper case, overwriting a code typed by
    // hand; showRecord relies on this order.
    connect(m_edits.value(QStringLiteral("名称")), &QLineEdit::textChanged, this, [this](const QString &name) {
        m_edits.value(QStringLiteral("拼音简码"))->setText(zv::PinyinInitials(name).toUpper());
    });

    TDM &dm = DM();
    // Without the right, the price and its label are hidden, and m_saveAllowed starts as false, so
    // setSaveAllowed at the end keeps both save buttons disabled.
    const bool seesPurchase = dm.HasRight(kPurchaseRight);
    m_edits.value(QStringLiteral("进货价"))->setVisible(seesPurchase);
    m_inPriceLabel->setVisible(seesPurchase);
    m_saveAllowed = seesPurchase;

    // The lists are filled before the record is shown, so showRecord's edit texts are not cleared
    // by the refill.
    fillLists();
    // An id of 0 starts a new record from NewRecord; any other id is loaded, and a row that no
    // longer exists marks the dialog missing and throws the gone message.
    const bool read = zvui::Guarded([&] {
        if (id) {
            if (auto r = GoodsArchive::Load(dm.db(), id)) {
                m_record = *r;
                m_original = *r;
            } else {
                m_missing = true;
                throw ZvError(GoodsArchive::GoneMessage());
            }
        } else {
            m_record = GoodsArchive::NewRecord(dm);
        }
    });
    // A row that could not be read is never saved as a new one.
    if (!read && id) m_missing = true;
    // The record is shown even when loading failed, so the widgets then show whatever m_record
    // holds.
    showRecord();
    setSaveAllowed(m_saveAllowed && !m_missing);
}

void TfrmSpInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // PrepareForm runs only on the first show, even if the dialog is shown again later.
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    // A new record starts at its number and a stored one at its name.
    zvui::FocusAndSelect(m_edits.value(m_record.isNew() ? QStringLiteral("编号") : QStringLiteral("名称")));
}

void TfrmSpInfo::setSaveAllowed(bool allowed)
{
    // Without the purchase-price right nothing can be saved.
    m_saveAllowed = allowed && DM().HasRight(kPurchaseRight);
    m_saveNext->setEnabled(m_saveAllowed);
    m_save->setEnabled(m_saveAllowed);
}

void TfrmSpInfo::fillLists()
{
    const struct { const char *column; GoodsCategory category; } lists[] = {
        {"类型", GoodsCategory::GoodsType}, {"产地", GoodsCategory::Origin},
        {"货位", GoodsCategory::Position}, {"供应商", GoodsCategory::Supplier}};
    zvui::Guarded([&] {
        // The typed text is saved before clear and put back afterwards, so a value that is not in
        // the list survives the refill. A failure part-way leaves the remaining lists as they
        // were.
        for (const auto &l : lists) {
            QComboBox *c = m_lists.value(QString::fromUtf8(l.column));
            const QString current = c->currentText();
            c->clear();
            c->addItems(GoodsCategories::Names(DM().db(), l.category));
            c->setEditText(current);
        }
    });
}

void TfrmSpInfo::showRecord()
{
    const GoodsRecord &r = m_record;
    const QHash<QString, QString> texts{
        {QStringLiteral("编号"), r.编号}, {QStringLiteral("条形码"), r.条形码}, {QStringLiteral("辅助条码"), r.辅助条码},
        {QStringLiteral("库存数量"), r.库存数量}, {QStringLiteral("库存下限"), r.库存下限},
        {QStringLiteral("进货价"), r.进货价}, {QStringLiteral("零售价"), r.零售价}, {QStringLiteral("最低售价"), r.最低售价},
        {QStringLiteral("进货数量"), countText(r.进货数量)}, {QStringLiteral("进货总额"), r.进货总额.toString()},
        {QStringLiteral("销售数量"), countText(r.销售数量)}, {QStringLiteral("销售总额"), r.销售总额.toString()},
        {QStringLiteral("盘盈数量"), countText(r.盘盈数量)}, {QStringLiteral("盘盈总额"), r.盘盈总额.toString()},
        {QStringLiteral("盘亏数量"), countText(r.盘亏数量)}, {QStringLiteral("盘亏总额"), r.盘亏总额.toString()},
        {QStringLiteral("报损数量"), countText(r.报损数量)}, {QStringLiteral("报损总额"), r.报损总额.toString()},
        {QStringLiteral("登记日期"), r.登记日期.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("操作员"), r.操作员}};
    // The name sets the pinyin code as it changes; the stored code is shown after it.
    m_edits.value(QStringLiteral("名称"))->setText(r.名称);
    m_edits.value(QStringLiteral("拼音简码"))->setText(r.拼音简码);
    // Each key in texts names an edit made in the constructor; the purchase price is set even
    // while its field is hidden.
    for (auto it = texts.begin(); it != texts.end(); ++it) m_edits.value(it.key())->setText(it.value());
    m_lists.value(QStringLiteral("类型"))->setEditText(r.类型);
    m_lists.value(QStringLiteral("产地"))->setEditText(r.产地);
    m_lists.value(QStringLiteral("货位"))->setEditText(r.货位);
    m_lists.value(QStringLiteral("供应商"))->setEditText(r.供应商);
    m_intro->setPlainText(r.简介);
    m_points->setChecked(r.是否参与积分);
    m_discount->setChecked(r.是否参与打折);
    m_cancelled->setChecked(r.是否注销);
}

void TfrmSpInfo::readFields()
{
    GoodsRecord &r = m_record;
    auto v = [this](const char *c) { return m_edits.value(QString::fromUtf8(c))->text(); };
    r.编号 = v("编号");
    r.名称 = v("名称");
    r.条形码 = v("条形码");
    r.辅助条码 = v("辅助条码");
    r.拼音简码 = v("拼音简码");
    r.库存数量 = v("库存数量");
    r.库存下限 = v("库存下限");
    // Without the right, the loaded purchase price in m_record is kept unchanged. The totals,
    // date, operator and cancelled flag are never read back either.
    if (DM().HasRight(kPurchaseRight)) r.进货价 = v("进货价");
    r.零售价 = v("零售价");
    r.最低售价 = v("最低售价");
    r.类型 = m_lists.value(QStringLiteral("类型"))->currentText();
    r.产地 = m_lists.value(QStringLiteral("产地"))->currentText();
    r.货位 = m_lists.value(QStringLiteral("货位"))->currentText();
    r.供应商 = m_lists.value(QStringLiteral("供应商"))->currentText();
    r.简介 = m_intro->toPlainText();
    r.是否参与积分 = m_points->isChecked();
    r.是否参与打折 = m_discount->isChecked();
}

void TfrmSpInfo::focusField(GoodsField f)
{
    const struct { GoodsField field; const char *column; } map[] = {
        {GoodsField::编号, "编号"}, {GoodsField::名称, "名称"}, {GoodsField::库存数量, "库存数量"},
        {GoodsField::进货价, "进货价"}, {GoodsField::零售价, "零售价"}, {GoodsField::最低售价, "最低售价"},
        {GoodsField::库存下限, "库存下限"}, {GoodsField::条形码, "条形码"}, {GoodsField::辅助条码, "辅助条码"},
        {GoodsField::拼音简码, "拼音简码"}};
    const struct { GoodsField field; const char *column; } lists[] = {
        {GoodsField::类型, "类型"}, {GoodsField::产地, "产地"}, {GoodsField::货位, "货位"}, {GoodsField::供应商, "供应商"}};
    // Combo fields are checked first, then the description; a field found in neither table nor in
    // map gets no focus.
    for (const auto &l : lists)
        if (l.field == f) {
            m_lists.value(QString::fromUtf8(l.column))->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (f == GoodsField::简介) {
        m_intro->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (const auto &m : map)
        if (m.field == f) zvui::FocusAndSelect(m_edits.value(QString::fromUtf8(m.column)));
}

bool TfrmSpInfo::save(bool closeAfter)
{
    // Reset first so that every early return leaves lastSaveSucceeded false.
    m_lastSaveOk = false;
    if (!m_saveAllowed) return false;
    TDM &dm = DM();
    readFields();
    GoodsCheck check;
    if (!zvui::Guarded([&] { check = GoodsArchive::Check(dm, m_record); })) return false;
    // The check may have filled in a number or the minimum stock.
    m_edits.value(QStringLiteral("编号"))->setText(m_record.编号);
    m_edits.value(QStringLiteral("库存下限"))->setText(m_record.库存下限);
    if (!check.ok()) {
        Messages().error(check.message);
        focusField(check.field);
        return false;
    }
    GoodsArchive::SaveResult result;
    // A null original means a new row. For an edited row, the row as first read lets Save tell
    // whether someone changed or deleted it in the meantime.
    if (!zvui::Guarded([&] { result = GoodsArchive::Save(dm, m_record, m_original ? &*m_original : nullptr); }))
        return false;
    if (!result.check.ok()) {
        Messages().error(result.check.message);
        if (result.changedMeanwhile) {
            // The row as the other workstation left it is shown again.
            zvui::Guarded([&] {
                // Both m_record and m_original take the reloaded row, so the next save compares
                // against this new version.
                if (auto r = GoodsArchive::Load(dm.db(), m_record.id)) {
                    m_record = *r;
                    m_original = *r;
                    showRecord();
                }
            });
        } else if (result.gone) {
            // A row that is gone cannot be saved again from this dialog.
            setSaveAllowed(false);
        }
        focusField(result.check.field);
        return false;
    }
    m_lastSaveOk = true;
    m_savedId = result.id;
    // The list window reads PostState "P" to learn that something was stored.
    dm.PostState = QStringLiteral("P");
    emit saved(result.id);
    if (closeAfter) {
        accept();
        return true;
    }
    // The next article starts with the same type and supplier.
    const QString type = m_record.类型, supplier = m_record.供应商;
    // Clearing the original makes the next save an insert of a new row.
    m_original.reset();
    zvui::Guarded([&] { m_record = GoodsArchive::NewRecord(dm); });
    m_record.类型 = type;
    m_record.供应商 = supplier;
    // The lists are reloaded from the database before the new record is shown.
    fillLists();
    showRecord();
    zvui::FocusAndSelect(m_edits.value(QStringLiteral("编号")));
    return true;
}
