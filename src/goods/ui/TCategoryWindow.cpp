/*
 * Edits one goods lookup list as a grid with a form below it. The form has one line edit per
 * column of the category, kept in m_fields by column name. The record-window base drives the cycle
 * through the overrides: loadRows caches the rows from GoodsCategories::List, rowCells and showRow
 * display them, and storeRow and deleteRow write through GoodsCategories. A save that returns no
 * message, and each delete, emits CategoryNotifier's changed signal so that the other open goods
 * windows follow.
 */
#include "TCategoryWindow.h"

#include "CategoryNotifier.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/FormServices.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

TCategoryWindow::TCategoryWindow(GoodsCategory category, const QString &objectName, const QString &title,
                                 const QStringList &gridTitles, QWidget *parent)
    : TRecordEditWindow(objectName, title, gridTitles, parent), m_category(category)
{
    const CategoryInfo &info = GoodsCategories::Info(category);
    // Lists with more than one column get a wider window: 820 pixels against 480.
    resize(info.columns.size() > 1 ? 820 : 480, 480);
    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    for (int i = 0; i < info.columns.size(); ++i) {
        const QString &col = info.columns[i];
        auto *e = new QLineEdit(this);
        e->setObjectName(col);
        zv::BindField(e, col, QStringLiteral("文本型"));
        m_fields.insert(col, e);
        // The first field is labelled with the grid's first title; the others are labelled with
        // their column name.
        form->addRow((i == 0 ? gridTitles.value(0) : col) + QStringLiteral("："), e);
    }
    contentLayout()->addWidget(grid(), 1);
    contentLayout()->addWidget(box);
    start();
}

void TCategoryWindow::loadRows() { m_rows = GoodsCategories::List(DM().db(), m_category); }

QStringList TCategoryWindow::rowCells(int row) const
{
    QStringList r;
    for (const QString &col : GoodsCategories::Info(m_category).columns) r << m_rows[row].values.value(col);
    return r;
}

void TCategoryWindow::showRow(int row)
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        it.value()->setText(row < 0 ? QString() : m_rows[row].values.value(it.key()));
}

void TCategoryWindow::setFieldsEditable(bool editable)
{
    for (QLineEdit *e : std::as_const(m_fields)) e->setReadOnly(!editable);
}

bool TCategoryWindow::prepareNewRow()
{
    for (QLineEdit *e : std::as_const(m_fields)) e->clear();
    return true;
}

QWidget *TCategoryWindow::firstField() const
{
    return m_fields.value(GoodsCategories::Info(m_category).nameColumn);
}

bool TCategoryWindow::storeRow(bool adding, int row, qint64 *savedId)
{
    const CategoryInfo &info = GoodsCategories::Info(m_category);
    CategoryRow r;
    // Id 0 marks a new row. An existing row keeps its id, and its cached copy is passed to Save as
    // the original.
    r.id = adding || row < 0 ? 0 : m_rows[row].id;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) r.values.insert(it.key(), it.value()->text());
    const CategoryRow *original = r.id ? &m_rows[row] : nullptr;
    QString message;
    if (!zvui::Guarded([&] { message = GoodsCategories::Save(DM(), m_category, r, original); })) return false;
    if (!message.isEmpty()) {
        Messages().error(message, QStringLiteral("错误"));
        if (message == GoodsCategories::ChangedMeanwhileMessage() || message == GoodsCategories::GoneMessage()) {
            // The rows as the other workstation left them are shown again.
            rereadRows();
            return false;
        }
        // The field a check points at: a text too long for its column, else the name.
        QLineEdit *focus = m_fields.value(info.nameColumn);
        // A message that starts with a column name in brackets, such as "[地址]…", moves the focus
        // to that column's field.
        for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
            if (message.startsWith(QLatin1Char('[') + it.key() + QLatin1Char(']'))) focus = it.value();
        zvui::FocusAndSelect(focus);
        return false;
    }
    *savedId = r.id;
    emit CategoryNotifier::instance().changed(m_category);
    return true;
}

void TCategoryWindow::deleteRow(int row)
{
    GoodsCategories::Delete(DM(), m_category, m_rows[row]);
    emit CategoryNotifier::instance().changed(m_category);
}
