/*
 * Builds a condition on a single column: an editable combo of captions, a stacked editor page
 * chosen by the column's field kind, a pick button for text columns, and optional fuzzy and
 * narrowing boxes. itemChanged() picks the page whenever the caption changes. confirm() fills a
 * SingleInput, refuses date boxes that hold no date before asking the builder, and on failure
 * moves focus to the box at fault. The switch button sets m_switch and rejects, so the caller can
 * open the multi-condition dialog.
 */
#include "lists/ui/TfrmFind_Single.h"

#include "core/MessageService.h"
#include "db/Database.h"
#include "framework/FieldTypes.h"
#include "framework/ui/FormServices.h"
#include "lists/ui/TfrmItemSel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These values are page indices, so they must match the order in which the constructor adds the
// pages.
enum Page { TextPage, NumberPage, DatePage, BooleanPage };

// Builds a "from 至 to" row and returns its two boxes through the pointer arguments.
QWidget *rangePage(QWidget *parent, QLineEdit **from, QLineEdit **to)
{
    auto *page = new QWidget(parent);
    *from = new QLineEdit(page);
    *to = new QLineEdit(page);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(*from);
    row->addWidget(new QLabel(QStringLiteral("至"), page));
    row->addWidget(*to);
    return page;
}
} // namespace

TfrmFind_Single::TfrmFind_Single(const QueryDialogOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_builder(options.db->dialect(), options.columns)
{
    setObjectName(QStringLiteral("frmFind_Single"));
    setWindowTitle(QStringLiteral("单项查询"));

    m_item = new QComboBox(this);
    m_item->setEditable(true);
    // Typed text is not added to the list; if it matches no caption, currentColumn() returns null.
    m_item->setInsertPolicy(QComboBox::NoInsert);
    for (const QueryColumn &c : m_options.columns) m_item->addItem(c.caption);
    m_item->setMinimumWidth(260);

    m_editors = new QStackedWidget(this);
    auto *textPage = new QWidget(m_editors);
    m_text = new QLineEdit(textPage);
    m_pick = new QToolButton(textPage);
    m_pick->setText(QStringLiteral("..."));
    m_pick->setToolTip(QStringLiteral("选择可选条件"));
    auto *textRow = new QHBoxLayout(textPage);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->addWidget(m_text);
    textRow->addWidget(m_pick);
    m_editors->addWidget(textPage);
    m_editors->addWidget(rangePage(m_editors, &m_numFrom, &m_numTo));
    m_editors->addWidget(rangePage(m_editors, &m_dateFrom, &m_dateTo));
    auto *boolPage = new QWidget(m_editors);
    m_yes = new QRadioButton(QStringLiteral("是"), boolPage);
    m_no = new QRadioButton(QStringLiteral("否"), boolPage);
    m_yes->setChecked(true);
    auto *boolRow = new QHBoxLayout(boolPage);
    boolRow->setContentsMargins(0, 0, 0, 0);
    boolRow->addWidget(m_yes);
    boolRow->addWidget(m_no);
    boolRow->addStretch();
    m_editors->addWidget(boolPage);

    // Number boxes take a plain decimal number; date boxes a date as typed.
    auto *number = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*\\.?[0-9]*")), this);
    for (QLineEdit *e : {m_numFrom, m_numTo}) {
        e->setValidator(number);
        zv::SetNoInputMethod(e, true);
    }
    for (QLineEdit *e : {m_dateFrom, m_dateTo}) e->setPlaceholderText(QStringLiteral("年-月-日"));

    m_fuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
    m_narrow = new QCheckBox(QStringLiteral("原基础上进一步过滤"), this);
    m_fuzzy->setVisible(m_options.allowFuzzy);
    m_narrow->setVisible(m_options.allowNarrow);

    m_ok = new QPushButton(QStringLiteral("确定(&F)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    m_switchButton = new QPushButton(QStringLiteral(" 多项查询 "), this);
    m_switchButton->setFlat(true);
    m_switchButton->setAutoDefault(false);
    m_switchButton->setCursor(Qt::PointingHandCursor);
    m_switchButton->setStyleSheet(QStringLiteral("color: #1a4fb4; text-decoration: underline;"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查询项目："), m_item);
    form->addRow(QStringLiteral("查询条件："), m_editors);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_fuzzy);
    checks->addWidget(m_narrow);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_switchButton);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The checkbox row is laid out only when one of its boxes is shown, and the window is made 30
    // pixels taller for it.
    if (m_options.allowFuzzy || m_options.allowNarrow) layout->addLayout(checks);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(440, m_options.allowFuzzy || m_options.allowNarrow ? 230 : 200);

    connect(m_item, &QComboBox::currentTextChanged, this, &TfrmFind_Single::itemChanged);
    connect(m_pick, &QToolButton::clicked, this, &TfrmFind_Single::pick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmFind_Single::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_switchButton, &QPushButton::clicked, this, [this] {
        m_switch = true;
        reject();
    });
    // Sets the page and the pick button for the first caption before the dialog is shown.
    itemChanged();
    zv::PrepareForm(this);
    m_item->setFocus(Qt::OtherFocusReason);
}

QLineEdit *TfrmFind_Single::fromEdit() const
{
    // Outside the date page this returns the number boxes, even when the text or boolean page is
    // shown.
    return m_editors->currentIndex() == DatePage ? m_dateFrom : m_numFrom;
}

QLineEdit *TfrmFind_Single::toEdit() const
{
    return m_editors->currentIndex() == DatePage ? m_dateTo : m_numTo;
}

const QueryColumn *TfrmFind_Single::currentColumn() const
{
    return m_builder.findCaption(m_item->currentText());
}

void TfrmFind_Single::itemChanged()
{
    const QueryColumn *c = currentColumn();
    // A caption that matches no column is treated as text.
    const QString kind = c ? zv::FieldTypeName(c->type) : QStringLiteral("文本型");
    Page page = TextPage;
    if (kind == QStringLiteral("数字型")) page = NumberPage;
    else if (kind == QStringLiteral("时间型")) page = DatePage;
    else if (kind == QStringLiteral("布尔型")) page = BooleanPage;
    m_editors->setCurrentIndex(page);
    // Memo columns have no pick list.
    m_pick->setVisible(c && c->type != ColType::Memo);
    // Fuzzy search applies only to the text page.
    m_fuzzy->setEnabled(page == TextPage);
}

void TfrmFind_Single::pick()
{
    const QueryColumn *c = currentColumn();
    if (!c) return;
    const QString v = TfrmItemSel::PickFor(this, *m_options.db, *m_options.lookups, *c,
                                           QueryCondition::TableOf(m_options.source, m_options.tableOverride),
                                           m_options.sourceIsStatement && m_options.tableOverride.trimmed().isEmpty(),
                                           m_options.pickerFilter);
    // An empty result, which is what cancelling the picker gives, keeps the text already in the
    // box.
    if (!v.isEmpty()) m_text->setText(v);
    m_text->setFocus(Qt::OtherFocusReason);
}

void TfrmFind_Single::confirm()
{
    using QueryCondition::Failure;
    QueryCondition::SingleInput in;
    in.item = m_item->currentText();
    in.text = m_text->text();
    // The fuzzy flag counts only when fuzzy search is allowed.
    in.fuzzy = m_options.allowFuzzy && m_fuzzy->isChecked();
    in.from = m_numFrom->text();
    in.to = m_numTo->text();
    in.yes = m_yes->isChecked();
    Failure f;
    QString condition;
    const bool dates = m_editors->currentIndex() == DatePage;
    if (dates) {
        in.dateFrom = QueryCondition::ReadDate(m_dateFrom->text());
        // A blank box goes to the builder as it is; only a box with text that does not read as a
        // date fails here, with row -1.
        in.dateTo = QueryCondition::ReadDate(m_dateTo->text());
        // A box that holds something that is no date is refused as such.
        if (!m_dateFrom->text().trimmed().isEmpty() && !in.dateFrom.isValid())
            f = Failure{QueryCondition::MsgBadDate(), Failure::From, -1};
        else if (!m_dateTo->text().trimmed().isEmpty() && !in.dateTo.isValid())
            f = Failure{QueryCondition::MsgBadDate(), Failure::To, -1};
    }
    // The builder is called only when the date check found nothing.
    if (f.message.isEmpty()) condition = m_builder.single(in, &f);
    if (condition.isEmpty()) {
        Messages().error(f.message);
        // Focus goes to the caption box unless the failure names the from or to box; the text of
        // the box that gets focus is selected.
        QWidget *focus = m_item;
        if (f.field == Failure::From) focus = fromEdit();
        else if (f.field == Failure::To) focus = toEdit();
        focus->setFocus(Qt::OtherFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(focus)) e->selectAll();
        else m_item->lineEdit()->selectAll();
        return;
    }
    // The base condition is combined with the new one only when narrowing is allowed and ticked.
    m_answer = QueryCondition::Answer(condition, m_options.allowNarrow && m_narrow->isChecked(), m_options.baseCondition);
    accept();
}
