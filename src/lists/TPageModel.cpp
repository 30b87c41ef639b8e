/*
 * A Qt table model over the rows of the page a TPageShow holds. mapColumns picks the shown
 * columns, matches each to its page column by case-insensitive name and reads its schema kind.
 * setColumns and pageChanged run mapColumns inside a model reset, so attached views reload.
 * setTable must come before those calls, because kinds are read only in mapColumns. data turns
 * cells into text through CellText, and sort hands the field to the TPageShow.
 */
#include "lists/TPageModel.h"

#include "db/Database.h"
#include "db/Money.h"
#include "lists/Dataset.h"

TPageModel::TPageModel(TPageShow *pages, QObject *parent) : QAbstractTableModel(parent), m_pages(pages) {}

void TPageModel::setColumns(const QVector<ListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    mapColumns();
    endResetModel();
}

void TPageModel::pageChanged()
{
    beginResetModel();
    mapColumns();
    endResetModel();
}

void TPageModel::mapColumns()
{
    const QStringList &names = m_pages->Page.columns;
    auto find = [&](const QString &f) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(f, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    // The key column is always appended last with width 0, so keyColumn is the final model column.
    // With no columns asked for, the page's key is left out of the first loop so it is not added
    // twice.
    const QString key = Dialect::bareName(m_pages->MainID);
    m_shown.clear();
    m_source.clear();
    if (m_columns.isEmpty()) {
        for (const QString &n : names)
            if (n.compare(key, Qt::CaseInsensitive) != 0) m_shown << ListColumn{n, n};
    } else {
        m_shown = m_columns;
    }
    m_shown << ListColumn{key, key, 0};
    m_keyColumn = int(m_shown.size()) - 1;
    // A shown field the page lacks gets -1 here, and data then returns an empty value for its
    // cells.
    for (const ListColumn &c : m_shown) m_source << find(c.field);
    m_kinds.clear();
    for (const ListColumn &c : m_shown) m_kinds << ColumnKind(m_table, c.field);
}

int TPageModel::ColumnKind(const QString &table, const QString &field)
{
    ColType t;
    if (!DatasetQuery::SchemaColumnType(Dialect::bareName(table), Dialect::bareName(field), &t)) return -1;
    return int(t);
}

QString TPageModel::CellText(const QVariant &v, const QString &field, int kind)
{
    // Null or invalid values and unknown kinds fall back to the two-argument CellText, which
    // decides by the value's own type.
    if (!v.isValid() || v.isNull() || kind < 0) return CellText(v, field);
    switch (ColType(kind)) {
    case ColType::Boolean: return Database::toBool(v) ? QStringLiteral("是") : QStringLiteral("否");
    case ColType::Integer:
    case ColType::Key: {
        // Whole numbers go through text: "12.0" passes the whole-number check and shows as 12,
        // while "12.5" fails it and is shown as read.
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok && d == double(qint64(d))) return QString::number(qint64(d));
        return v.toString();
    }
    case ColType::DateTime: {
        const QDateTime dt = Database::toDateTime(v);
        if (!dt.isValid()) return v.toString();
        // A field ending in 日期 at exactly midnight shows the date alone. Otherwise a value that
        // arrived as a string keeps its own text.
        if (field.endsWith(QStringLiteral("日期")) && dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.metaType().id() == QMetaType::QString) return v.toString();
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case ColType::Money: {
        bool ok = false;
        const Money m = Money::fromString(v.toString(), &ok);
        return ok ? m.toString() : v.toString();
    }
    case ColType::Real: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        // Fifteen significant digits: 0.30000000000000004 shows as 0.3.
        return ok ? QString::number(d, 'g', 15) : v.toString();
    }
    default: return CellText(v, field);
    }
}

int TPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pages->Page.rows.size());
}

int TPageModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QString TPageModel::fieldOf(int column) const
{
    return column >= 0 && column < m_shown.size() ? m_shown[column].field : QString();
}

QString TPageModel::CellText(const QVariant &v, const QString &field)
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QByteArray: return QString();
    default: break;
    }
    // Money is chosen here by the field name, not by the schema. A text that does not parse as
    // money is shown as read.
    if (TPageShow::IsMoneyColumn(field)) {
        bool ok = false;
        const Money m = Money::fromString(v.toString(), &ok);
        if (ok) return m.toString();
    }
    return v.toString();
}

QVariant TPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pages->Page.rows.size() || index.column() >= m_shown.size()) return {};
    // The model row is the page row (see pageRow), and m_source turns the model column into its
    // page column.
    const int src = m_source[index.column()];
    if (src < 0) return {};
    const QVariant &v = m_pages->Page.rows[index.row()][src];
    // Display and tooltip give the same text, while UserRole gives the raw value.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return CellText(v, m_shown[index.column()].field, m_kinds.value(index.column(), -1));
    if (role == Qt::UserRole) return v;
    if (role == Qt::TextAlignmentRole && TPageShow::IsMoneyColumn(m_shown[index.column()].field))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_shown.size()) return {};
    const ListColumn &c = m_shown[section];
    return c.heading.isEmpty() ? c.field : c.heading;
}

void TPageModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_shown.size()) return;
    // The page itself is reordered, so the reset makes views read every row again.
    beginResetModel();
    m_pages->SortPageBy(m_shown[column].field, order == Qt::DescendingOrder);
    endResetModel();
}
