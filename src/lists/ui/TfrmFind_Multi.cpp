/*
 * Builds a query from several conditions: captions are moved from the list into grid rows, each
 * with editors chosen by the column's field kind, and an expression over the row numbers joins the
 * rows. m_rows matches the grid row for row, and addRow() and removeRow() keep the two in step.
 * Each change of a row or a connector rewrites the expression through
 * QueryCondition::DefaultExpression, and the token buttons then edit it at the cursor. confirm()
 * turns the rows and the expression into MultiRow input for the builder, then either stores the
 * answer or moves focus to the part that failed. The switch button sets m_switch and rejects, so
 * the caller can open the single-condition dialog instead.
 */
#include "lists/ui/TfrmFind_Multi.h"

#include "core/MessageService.h"
#include "db/Database.h"
#include "framework/FieldTypes.h"
#include "framework/ui/FormServices.h"
#include "lists/ui/TfrmItemSel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Column indices of the grid, in the order of its header labels.
enum Column { ConnectorColumn, ItemColumn, OperatorColumn, ValueColumn, FormatColumn };
}

TfrmFind_Multi::TfrmFind_Multi(const QueryDialogOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_builder(options.db->dialect(), options.columns)
{
    setObjectName(QStringLiteral("frmFind_Multi"));
    setWindowTitle(QStringLiteral("多项查询"));

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QueryColumn &c : m_options.columns) m_list->addItem(c.caption);
    // With the first caption current, "=>" still adds a row when nothing is selected.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_list->setFixedWidth(160);

    m_add = new QPushButton(QStringLiteral("=>"), this);
    m_remove = new QPushButton(QStringLiteral("<="), this);
    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(m_add);
    arrows->addWidget(m_remove);
    arrows->addStretch();

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("连接符"), QStringLiteral("查询项目"), QStringLiteral("运算符"),
                                       QStringLiteral("查询值"), QStringLiteral("日期格式")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(true);
    m_grid->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(ConnectorColumn, 80);
    m_grid->setColumnWidth(ItemColumn, 110);
    m_grid->setColumnWidth(OperatorColumn, 90);
    m_grid->setColumnWidth(FormatColumn, 90);

    m_expr = new QLineEdit(this);
    auto *tokens = new QHBoxLayout;
    tokens->addWidget(new QLabel(QStringLiteral("＞＞表达式："), this));
    tokens->addWidget(m_expr, 1);
    for (const QString &t : {QStringLiteral("("), QStringLiteral(")"), QueryCondition::AndToken(), QueryCondition::OrToken()}) {
        auto *b = new QPushButton(t, this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);   // the cursor stays in the expression
        b->setMaximumWidth(t.size() > 1 ? 64 : 32);
        tokens->addWidget(b);
        m_inserts << b;
        // t is captured by value because the loop's temporary list ends with the loop.
        connect(b, &QPushButton::clicked, this, [this, t] { insertToken(t); });
    }

    m_narrow = new QCheckBox(QStringLiteral("原基础上进一步过滤"), this);
    m_narrow->setVisible(m_options.allowNarrow);
    m_ok = new QPushButton(QStringLiteral("确定(&F)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setDefault(true);
    // Only "确定(&F)" reacts to Enter; the other buttons must be clicked.
    for (QPushButton *b : {m_cancel, m_add, m_remove}) b->setAutoDefault(false);
    m_switchButton = new QPushButton(QStringLiteral(" 单项查询 "), this);
    m_switchButton->setFlat(true);
    m_switchButton->setAutoDefault(false);
    m_switchButton->setCursor(Qt::PointingHandCursor);
    m_switchButton->setStyleSheet(QStringLiteral("color: #1a4fb4; text-decoration: underline;"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_list);
    top->addLayout(arrows);
    top->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_switchButton);
    buttons->addWidget(m_narrow);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(tokens);
    layout->addLayout(buttons);
    resize(820, 420);

    connect(m_add, &QPushButton::clicked, this, &TfrmFind_Multi::addSelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TfrmFind_Multi::addSelected);
    // When no row is current, currentRow() is -1, which removeRow() ignores.
    connect(m_remove, &QPushButton::clicked, this, [this] { removeRow(m_grid->currentRow()); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { removeRow(row); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmFind_Multi::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_switchButton, &QPushButton::clicked, this, [this] {
        m_switch = true;
        reject();
    });
    zv::PrepareForm(this);
    m_list->setFocus(Qt::OtherFocusReason);
}

QPushButton *TfrmFind_Multi::insertButton(const QString &caption) const
{
    for (QPushButton *b : m_inserts)
        if (b->text() == caption) return b;
    return nullptr;
}

// Gathers the selected captions in list order and falls back to the current item. addRow() does
// not check for duplicates, so a caption that is already in the grid gets one more row.
void TfrmFind_Multi::addSelected()
{
    QStringList captions;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) captions << m_list->item(i)->text();
    if (captions.isEmpty() && m_list->currentItem()) captions << m_list->currentItem()->text();
    for (const QString &c : captions) addRow(c);
}

void TfrmFind_Multi::addRow(const QString &caption)
{
    // A caption the builder does not know adds no row.
    const QueryColumn *col = m_builder.findCaption(caption);
    if (!col) return;
    Row r;
    r.column = *col;
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    // Only rows after the first get a connector box, because the expression joins each row to the
    // one before it.
    if (row > 0) {
        r.connector = new QComboBox(m_grid);
        r.connector->addItems({QueryCondition::AndToken(), QueryCondition::OrToken()});
        m_grid->setCellWidget(row, ConnectorColumn, r.connector);
        connect(r.connector, &QComboBox::currentTextChanged, this, &TfrmFind_Multi::rebuildExpression);
    }
    m_grid->setItem(row, ItemColumn, new QTableWidgetItem(col->caption));

    const QString kind = zv::FieldTypeName(col->type);
    r.op = new QComboBox(m_grid);
    // A text column gets the fuzzy operators before the comparison ones when fuzzy search is
    // allowed; a boolean column only gets "=".
    if (kind == QStringLiteral("文本型") && m_options.allowFuzzy) r.op->addItems(QueryCondition::FuzzyOperators());
    if (kind == QStringLiteral("布尔型")) r.op->addItem(QStringLiteral("="));
    else r.op->addItems(QueryCondition::CompareOperators());
    r.op->setCurrentText(QStringLiteral("="));
    m_grid->setCellWidget(row, OperatorColumn, r.op);

    if (kind == QStringLiteral("数字型")) {
        r.text = new QLineEdit(m_grid);
        // The pattern accepts partial numbers such as "-", "." or "12.", as well as "-12.5".
        r.text->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*\\.?[0-9]*")), r.text));
        zv::SetNoInputMethod(r.text, true);
        m_grid->setCellWidget(row, ValueColumn, r.text);
    } else if (kind == QStringLiteral("时间型")) {
        r.date = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(1, 0, 0)), m_grid);
        r.date->setCalendarPopup(true);
        m_grid->setCellWidget(row, ValueColumn, r.date);
        r.format = new QToolButton(m_grid);
        r.format->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(r.format);
        for (const auto &f : QueryCondition::DateFormats()) {
            QAction *a = menu->addAction(f.caption);
            const QString format = f.format;
            QToolButton *button = r.format;
            // The row is looked up when the action fires, not captured here, because removing an
            // earlier row shifts every index after it.
            connect(a, &QAction::triggered, this, [this, button, format] { setDateFormat(rowOfWidget(button), format); });
        }
        r.format->setMenu(menu);
        m_grid->setCellWidget(row, FormatColumn, r.format);
    } else if (kind == QStringLiteral("布尔型")) {
        r.boolean = new QComboBox(m_grid);
        r.boolean->addItems({QStringLiteral("是"), QStringLiteral("否")});
        m_grid->setCellWidget(row, ValueColumn, r.boolean);
    } else {
        auto *cell = new QWidget(m_grid);
        r.text = new QLineEdit(cell);
        auto *h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(r.text);
        // Memo columns get a plain text box without a pick button.
        if (col->type != ColType::Memo) {
            r.pick = new QToolButton(cell);
            r.pick->setText(QStringLiteral("..."));
            h->addWidget(r.pick);
            QToolButton *button = r.pick;
            connect(r.pick, &QToolButton::clicked, this, [this, button] {
                const int i = rowOfWidget(button);
                if (i < 0) return;
                // The last flag but one is true only when the source is a statement and no table
                // override is set.
                const QString v = TfrmItemSel::PickFor(
                    this, *m_options.db, *m_options.lookups, m_rows[i].column,
                    QueryCondition::TableOf(m_options.source, m_options.tableOverride),
                    m_options.sourceIsStatement && m_options.tableOverride.trimmed().isEmpty(), m_options.pickerFilter);
                if (!v.isEmpty()) m_rows[i].text->setText(v);
            });
        }
        m_grid->setCellWidget(row, ValueColumn, cell);
    }
    // The row must be in m_rows before setDateFormat(), which indexes m_rows by the grid row.
    m_rows.push_back(r);
    if (r.date) setDateFormat(row, QStringLiteral("yyyy-MM-dd"));
    m_grid->setCurrentCell(row, ItemColumn);
    rebuildExpression();
}

void TfrmFind_Multi::removeRow(int row)
{
    // Indices out of range, including -1, are ignored.
    if (row < 0 || row >= m_rows.size()) return;
    m_grid->removeRow(row);
    m_rows.remove(row);
    // The new first row has no connector.
    if (row == 0 && !m_rows.isEmpty() && m_rows[0].connector) {
        // The connector is removed from the grid, and the pointer is cleared so
        // rebuildExpression() and confirm() see the new first row the way addRow() makes it.
        m_grid->removeCellWidget(0, ConnectorColumn);
        m_rows[0].connector = nullptr;
    }
    rebuildExpression();
}

int TfrmFind_Multi::rowOfWidget(const QWidget *w) const
{
    // Linear search by the format or pick button; -1 when the widget belongs to no row.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].format == w || m_rows[i].pick == w) return i;
    return -1;
}

void TfrmFind_Multi::setDateFormat(int row, const QString &format)
{
    // Rows without a date editor are skipped.
    if (row < 0 || !m_rows[row].date) return;
    m_rows[row].dateFormat = format;
    m_rows[row].date->setDisplayFormat(format);
    // A format with no entry in DateFormats() leaves the button caption as it was.
    for (const auto &f : QueryCondition::DateFormats())
        if (f.format == format) m_rows[row].format->setText(f.caption);
}

void TfrmFind_Multi::insertToken(const QString &token)
{
    // QLineEdit::insert replaces any selected text and writes at the cursor; focus then goes back
    // to the expression.
    m_expr->insert(token);
    m_expr->setFocus(Qt::OtherFocusReason);
}

void TfrmFind_Multi::rebuildExpression()
{
    QStringList connectors;
    // One entry per row, empty for the first row, which has no connector. Any text typed into the
    // expression by hand is replaced.
    for (const Row &r : m_rows) connectors << (r.connector ? r.connector->currentText() : QString());
    m_expr->setText(QueryCondition::DefaultExpression(connectors));
}

void TfrmFind_Multi::confirm()
{
    using QueryCondition::Failure;
    QVector<QueryCondition::MultiRow> rows;
    for (const Row &r : m_rows) {
        QueryCondition::MultiRow m;
        m.item = r.column.caption;
        m.op = r.op->currentText();
        if (r.text) m.value = r.text->text();
        else if (r.boolean) m.value = r.boolean->currentText();
        else if (r.date) m.value = r.date->dateTime().toString(r.dateFormat);
        m.dateFormat = r.dateFormat;
        rows << m;
    }
    Failure f;
    const QString condition = m_builder.multi(rows, m_expr->text(), &f);
    // An empty condition means the builder refused the input and filled f.
    if (condition.isEmpty()) {
        Messages().error(f.message);
        if (f.field == Failure::Expression) {
            m_expr->setFocus(Qt::OtherFocusReason);
        } else if (f.row >= 0) {
            const Row &r = m_rows[f.row];
            m_grid->setCurrentCell(f.row, ItemColumn);
            QWidget *w = f.field == Failure::Operator ? static_cast<QWidget *>(r.op)
                : r.text ? static_cast<QWidget *>(r.text) : r.date ? static_cast<QWidget *>(r.date) : r.op;
            w->setFocus(Qt::OtherFocusReason);
        } else {
            m_list->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // The base condition is combined with the new one only when narrowing is allowed and ticked.
    m_answer = QueryCondition::Answer(condition, m_options.allowNarrow && m_narrow->isChecked(), m_options.baseCondition);
    accept();
}
