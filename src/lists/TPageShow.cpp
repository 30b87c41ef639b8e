#include "lists/TPageShow.h"

#include "db/Money.h"
#include "db/PartedAggregate.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "goods/GoodsSearch.h"
#include "lists/StatementText.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

bool IsNumeric(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A cell as it sorts: empty first, then numbers (and times) by value, then
// texts.
struct SortValue {
    int kind = 0;   // 0 empty, 1 number, 2 text
    double number = 0;
    QString text;
    static SortValue of(const QVariant &v)
    {
        SortValue s;
        if (!v.isValid() || v.isNull()) return s;
        if (IsNumeric(v)) { s.kind = 1; s.number = v.toDouble(); return s; }
        const int id = v.metaType().id();
        if (id == QMetaType::QDateTime || id == QMetaType::QDate) {
            s.kind = 1;
            s.number = double(Database::toDateTime(v).toMSecsSinceEpoch());
            return s;
        }
        s.text = v.toString();
        bool ok = false;
        const double d = s.text.toDouble(&ok);
        if (ok) { s.kind = 1; s.number = d; }
        else s.kind = 2;
        return s;
    }
    int compare(const SortValue &o) const
    {
        if (kind != o.kind) return kind < o.kind ? -1 : 1;
        if (kind == 1) return number < o.number ? -1 : (number > o.number ? 1 : 0);
        if (kind == 2) return text.compare(o.text);
        return 0;
    }
};

int ColumnIndex(const QStringList &columns, const QString &name)
{
    const QString bare = Dialect::bareName(name);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(bare, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A source that is one table name.
bool IsSingleTable(const QString &from)
{
    const QString t = from.trimmed();
    if (t.isEmpty()) return false;
    if ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.count(QLatin1Char(']')) == 1)
        || (t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')) && t.count(QLatin1Char('"')) == 2))
        return true;
    for (QChar c : t)
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char('.')
            || c == QLatin1Char('"') || c == QLatin1Char('['))
            return false;
    return true;
}

} // namespace

void TPageShow::ResetPaging()
{
    AllCount = 0;
    PageCount = 0;
    CurrentPage = 0;
    FirstKey = LastKey = -1;
    MinKey = MaxKey = -1;
    PriorEnabled = NextEnabled = FirstEnabled = LastEnabled = false;
    Empty = true;
}

void TPageShow::SplitStatement(const QString &statement, const QVariantList &params)
{
    AntSqlStr = statement;
    AntParams = params;
    const StatementText::Parts p = StatementText::Split(statement, params);
    SelectPart = p.select;
    FromPart = p.from;
    WherePart = p.where;
    OrderPart = p.order;
    SelectParams = p.selectParams;
    FromParams = p.fromParams;
    WhereParams = p.whereParams;
}

void TPageShow::SetParts(const QString &select, const QString &from, const QString &where,
                         const QVariantList &whereParams, const QString &order)
{
    isAutoSplict = false;
    SelectPart = select;
    FromPart = from;
    WherePart = where;
    OrderPart = order;
    SelectParams.clear();
    FromParams.clear();
    WhereParams = whereParams;
    AntSqlStr = QStringLiteral("select ") + select + QStringLiteral(" from ") + from
                + (where.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + where)
                + (order.trimmed().isEmpty() ? QString() : QStringLiteral(" order by ") + order);
    AntParams = whereParams;
}

void TPageShow::split()
{
    if (isAutoSplict) SplitStatement(AntSqlStr, AntParams);
}

QString TPageShow::keySql() const { return StatementText::QuoteColumn(MainID); }

QString TPageShow::selectSql() const
{
    const QString s = SelectPart.trimmed();
    if (ReadPictures || s != QLatin1String("*") || !IsSingleTable(FromPart) || !AdoConnection)
        return StatementText::QuoteBrackets(s);
    QStringList cols;
    bool dropped = false;
    for (const ColumnInfo &c : AdoConnection->columns(FromPart)) {
        if (c.type == ColType::Image) { dropped = true; continue; }
        cols << Dialect::quoteIdent(c.name);
    }
    if (!dropped || cols.isEmpty()) return s;
    return cols.join(QLatin1Char(','));
}

QString TPageShow::fromSql() const { return StatementText::QuoteBrackets(FromPart); }

QString TPageShow::whereSql() const
{
    // The condition is bracketed so that one with OR keeps its meaning when
    // the key condition is added.
    if (WherePart.trimmed().isEmpty()) return QString();
    return QStringLiteral("(") + StatementText::QuoteBrackets(WherePart) + QStringLiteral(")");
}

SqlFragment TPageShow::whereFragment(bool forPage) const
{
    const QString where = whereSql();
    if (where.isEmpty()) return {};
    SqlFragment r(where, WhereParams);
    if (!m_narrowing || !AdoConnection || !IsSingleTable(FromPart)) return r;
    // A page walks the key index and stops after a page of matches: when
    // matches are dense (one row in fifty or more between the first and the
    // last key), that is sooner than reading every match from the index.
    if (forPage && AllCount > 0 && MaxKey >= MinKey && double(MaxKey - MinKey + 1) <= 50.0 * double(AllCount)) return r;
    // A name condition over the goods archive is answered through the goods
    // search index (the same rows; see GoodsSearch::NarrowCondition).
    if (m_narrowFor != where || m_narrowFrom != FromPart) {
        m_narrowFor = where;
        m_narrowFrom = FromPart;
        m_narrowSame = false;
        m_narrow = WhereParams.isEmpty() ? GoodsSearch::NarrowCondition(*AdoConnection, FromPart, where, &m_narrowSame)
                                         : SqlFragment();
    }
    if (m_narrow.isEmpty()) return r;
    if (m_narrowSame) return SqlFragment(QStringLiteral("(") + m_narrow.sql + QStringLiteral(")"), m_narrow.params);
    r.sql += QStringLiteral(" AND (") + m_narrow.sql + QStringLiteral(")");
    r.params += m_narrow.params;
    return r;
}

SqlFragment TPageShow::whereFragmentInRange(qint64 fromKey, qint64 toKey, bool byKey) const
{
    SqlFragment r = whereFragment(false);
    if (!r.isEmpty() && !m_narrow.isEmpty() && m_narrowFor == whereSql() && r.sql.contains(m_narrow.sql)) {
        bool same = false;
        const SqlFragment ranged = GoodsSearch::NarrowCondition(*AdoConnection, FromPart, m_narrowFor, &same, fromKey, toKey);
        if (!ranged.isEmpty()) {
            const SqlFragment where(whereSql(), WhereParams);
            r = same ? SqlFragment(QStringLiteral("(") + ranged.sql + QStringLiteral(")"), ranged.params)
                     : SqlFragment(where.sql + QStringLiteral(" AND (") + ranged.sql + QStringLiteral(")"),
                                   where.params + ranged.params);
        }
    }
    // ("+" keeps the engine from reading the range by key.)
    const QString range = (byKey ? QString() : QStringLiteral("+")) + keySql() + QStringLiteral(" BETWEEN ? AND ?");
    if (r.isEmpty()) return SqlFragment(range, {fromKey, toKey});
    r.sql += QStringLiteral(" AND ") + range;
    r.params << fromKey << toKey;
    return r;
}

QString TPageShow::countSource(const QStringList &items) const
{
    // A condition the goods search index stands for reads no column of the
    // goods rows: the sums can come from the goods figures index.
    if (AdoConnection && m_narrowing && m_narrowSame && !m_narrow.isEmpty() && m_narrowFor == whereSql()) {
        const QString figures = GoodsSearch::FiguresSource(*AdoConnection, FromPart, items);
        if (!figures.isEmpty()) return figures;
    }
    return fromSql();
}

bool TPageShow::countInParts(const QString &selectList, const QStringList &items, QVector<QVariant> *row)
{
    Database *db = AdoConnection;
    if (!db || db->engine() != Engine::SQLite || db->transactionDepth() > 0) return false;
    if (!IsSingleTable(FromPart) || !FromParams.isEmpty() || Dialect::bareName(MainID) != QStringLiteral("ID")) return false;
    const int parts = PartedAggregate::Parts();
    if (parts < 2) return false;
    try {
        // (One of min and max per select: the engine reads either from the
        // end of the key index only when it is alone.)
        const RowSet span =
            db->fetch(QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)").arg(keySql(), fromSql()));
        if (span.rows.isEmpty() || span.rows[0][0].isNull()) return false;
        const qint64 lo = span.rows[0][0].toLongLong(), hi = span.rows[0][1].toLongLong();
        if (hi - lo + 1 < PartedCountMinSpan) return false;
        const SqlFragment where = whereFragment(false);
        const bool narrowed = !m_narrow.isEmpty() && where.sql.contains(m_narrow.sql);
        // A statement that reads the whole table reads each part's range of
        // keys; one that an index serves keeps to that index, each part
        // reading the rows of its keys only (the range is then written so
        // that it cannot lead the engine away from the index).
        bool byKey = narrowed;
        if (!narrowed) {
            QString plan = QStringLiteral("EXPLAIN QUERY PLAN SELECT count(*) FROM ") + fromSql();
            if (!where.isEmpty()) plan += QStringLiteral(" WHERE ") + where.sql;
            const RowSet p = db->fetch(plan, where.params);
            const QString table = Dialect::bareName(FromPart.trimmed());
            for (const auto &r : p.rows) {
                const QString detail = r.value(r.size() - 1).toString().trimmed();
                if (detail == QStringLiteral("SCAN ") + table || detail == QStringLiteral("SCAN TABLE ") + table) byKey = true;
            }
        }
        QVector<SqlFragment> statements;
        const qint64 width = (hi - lo) / parts + 1;
        for (int i = 0; i < parts; ++i) {
            const qint64 a = lo + width * i;
            const qint64 b = i == parts - 1 ? hi : std::min(hi, a + width - 1);
            if (a > hi) break;
            const SqlFragment w = whereFragmentInRange(a, b, byKey);
            statements << SqlFragment(QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + countSource(items)
                                          + QStringLiteral(" WHERE ") + w.sql,
                                      w.params);
        }
        QVector<PartedAggregate::Op> ops{PartedAggregate::Op::Count, PartedAggregate::Op::Max, PartedAggregate::Op::Min};
        for (int i = 0; i < items.size(); ++i) ops << PartedAggregate::Op::Sum;
        if (!PartedAggregate::Run(*db, statements, ops, row)) return false;
        LastCountParts = int(statements.size());
        return true;
    } catch (const ZvError &) {
        // The statement run whole says what is wrong.
        return false;
    }
}

TPageShow::Statement TPageShow::pageStatement(const QString &keyCondition, const QVariantList &keyParams,
                                              bool descending, int limit) const
{
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    QStringList conds;
    QVariantList condParams;
    const SqlFragment where = whereFragment(limit >= 0);
    const bool single = IsSingleTable(FromPart);
    const bool walk = limit >= 0 && (single || !WalkFromPart.trimmed().isEmpty()) && walksKeys(limit);
    if (!where.isEmpty()) {
        // (To walk the keys, the server is given a condition it cannot read
        // through an index; the embedded engine is told not to use one.)
        conds << (walk && AdoConnection->engine() == Engine::PostgreSQL ? QStringLiteral("(") + where.sql + QStringLiteral(") IS TRUE")
                                                                         : where.sql);
        condParams += where.params;
    }
    if (!keyCondition.isEmpty()) {
        conds << keyCondition;
        condParams += keyParams;
    }
    if (walk) {
        conds << keySql() + QStringLiteral(" BETWEEN ? AND ?");
        condParams << MinKey << MaxKey;
    }
    const QString whereClause = conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    Statement s;
    if (limit >= 0 && IsSingleTable(FromPart)) {
        // The page's keys first, then its rows by key: when the condition is
        // served by another index, only keys are sorted to find the page.
        const QString inner =
            fromSql() + (walk && AdoConnection->engine() == Engine::SQLite ? QStringLiteral(" NOT INDEXED") : QString());
        s.sql = QStringLiteral("SELECT ") + selectSql() + QStringLiteral(" FROM ") + fromSql() + QStringLiteral(" WHERE ")
                + keySql() + QStringLiteral(" IN (SELECT ") + keySql() + QStringLiteral(" FROM ") + inner + whereClause
                + QStringLiteral(" ORDER BY ") + keySql() + dir + QStringLiteral(" LIMIT ?) ORDER BY ") + keySql() + dir;
        s.params = SelectParams + FromParams + FromParams + condParams;
        s.params << limit;
        return s;
    }
    // (A joined source walked on the embedded engine reads its key table by key.)
    const QString from = walk && !single && AdoConnection->engine() == Engine::SQLite
                             ? StatementText::QuoteBrackets(WalkFromPart)
                             : fromSql();
    s.sql = QStringLiteral("SELECT ") + selectSql() + QStringLiteral(" FROM ") + from + whereClause
            + QStringLiteral(" ORDER BY ") + keySql() + dir;
    s.params = SelectParams + FromParams + condParams;
    if (limit >= 0) {
        s.sql += QStringLiteral(" LIMIT ?");
        s.params << limit;
    }
    return s;
}

bool TPageShow::walksKeys(int limit) const
{
    // A condition on an indexed column (the "today" lists) is served by
    // reading every matching key from that index and sorting them, to find
    // a page of a hundred. When the matches lie close together, walking the
    // keys from where the page starts finds the page after a few rows
    // instead. The walk keeps to the counted keys: the first and last pages
    // then hold counted rows only, as the pages that follow them do (rows
    // added since the count wait for the next count).
    if (!AdoConnection || AllCount < 1000 || MinKey < 0 || MaxKey < MinKey || WherePart.trimmed().isEmpty()
        || Dialect::bareName(MainID) != QStringLiteral("ID"))
        return false;
    const double perMatch = double(MaxKey - MinKey + 1) / double(AllCount);
    // Each row the server walks is a visit to the table: it walks only where
    // one row in twenty or more is a match; the embedded engine reads its
    // rows in key order, where one in two hundred is still quicker.
    return perMatch * limit <= (AdoConnection->engine() == Engine::PostgreSQL ? 2000.0 : 20000.0);
}

RowSet TPageShow::run(const Statement &s) const
{
    if (!AdoConnection) throw ZvError(QStringLiteral("数据库没有连接"));
    return AdoConnection->fetch(s.sql, s.params);
}

RowSet TPageShow::run(const std::function<Statement()> &make, Statement *used)
{
    *used = make();
    const bool narrowed = !m_narrow.isEmpty() && m_narrowFor == whereSql() && used->sql.contains(m_narrow.sql);
    try {
        return run(*used);
    } catch (const ZvError &e) {
        // The search index went away meanwhile (dropped before a bulk load
        // on another workstation): the condition alone finds the same rows.
        if (!narrowed || e.kind() == ZvError::Kind::ConnectionLost || AdoConnection->transactionDepth() > 0) throw;
        m_narrowing = false;
        m_narrowFor.clear();
        m_narrow = SqlFragment();
    }
    *used = make();
    RowSet r = run(*used);
    m_narrowing = true;
    return r;
}

void TPageShow::applyCount(qint64 count, qint64 minKey, qint64 maxKey)
{
    AllCount = count > 0 ? count : 0;
    MinKey = AllCount > 0 ? minKey : -1;
    MaxKey = AllCount > 0 ? maxKey : -1;
    if (AllCount > 0) {
        PageCount = int(AllCount / m_pageSize + (AllCount % m_pageSize ? 1 : 0));
        Empty = false;
    } else {
        PageCount = 0;
        Empty = true;
    }
    if (CurrentPage > PageCount) CurrentPage = PageCount;
    updateButtons();
}

void TPageShow::updateButtons()
{
    // Previous and next are offered while rows of the statement lie before
    // or after the page shown, so that no row becomes unreachable when
    // deletes have moved the page boundaries.
    FirstEnabled = LastEnabled = !Empty;
    const bool shown = CurrentPage >= 1 && FirstKey >= 0 && !Empty;
    PriorEnabled = shown && FirstKey > MinKey;
    NextEnabled = shown && LastKey < MaxKey;
}

qint64 TPageShow::CountRecords()
{
    const QStringList none = CountWithSums(QString());
    Q_UNUSED(none);
    return AllCount;
}

QStringList TPageShow::CountWithSums(const QString &columns)
{
    split();
    const QStringList items = columns.trimmed().isEmpty() ? QStringList() : columns.split(QLatin1Char('|'));
    // The whole of a table whose count and sums are kept by triggers: read
    // from there, not summed over every row.
    if (AdoConnection && WherePart.trimmed().isEmpty() && FromParams.isEmpty() && IsSingleTable(FromPart)
        && Dialect::bareName(MainID) == QStringLiteral("ID")) {
        QStringList bare;
        for (const QString &item : items) bare << StatementText::QuoteBrackets(item.trimmed()).remove(QLatin1Char('"'));
        schema::KeptFigures kept;
        if (schema::ReadKeptTotals(*AdoConnection, Dialect::bareName(FromPart.trimmed()), bare, &kept)) {
            QStringList sums;
            for (int i = 0; i < items.size(); ++i)
                sums << (kept.count == 0 ? QStringLiteral("0") : FormatSum(kept.sums[i], IsMoneyColumn(items[i])));
            applyCount(kept.count, kept.minKey, kept.maxKey);
            LastCountParts = 0;
            return sums;
        }
    }
    // A condition "column = value" on a column whose figures are kept per
    // value (the goods of one type): read from there as well.
    if (AdoConnection && WhereParams.size() == 1 && FromParams.isEmpty() && IsSingleTable(FromPart)
        && Dialect::bareName(MainID) == QStringLiteral("ID")) {
        QString w = StatementText::QuoteBrackets(WherePart).trimmed();
        while (w.startsWith(QLatin1Char('(')) && w.endsWith(QLatin1Char(')'))) w = w.mid(1, w.size() - 2).trimmed();
        static const QRegularExpression equals(QStringLiteral("^\"([^\"]+)\"\\s*=\\s*\\?$"));
        const QRegularExpressionMatch m = equals.match(w);
        if (m.hasMatch()) {
            QStringList bare;
            for (const QString &item : items) bare << StatementText::QuoteBrackets(item.trimmed()).remove(QLatin1Char('"'));
            schema::KeptFigures kept;
            if (schema::ReadKeptGroupTotals(*AdoConnection, Dialect::bareName(FromPart.trimmed()), m.captured(1), WhereParams[0],
                                            bare, &kept)) {
                QStringList sums;
                for (int i = 0; i < items.size(); ++i)
                    sums << (kept.count == 0 ? QStringLiteral("0") : FormatSum(kept.sums[i], IsMoneyColumn(items[i])));
                applyCount(kept.count, kept.minKey, kept.maxKey);
                LastCountParts = 0;
                return sums;
            }
        }
    }
    QString selectList = QStringLiteral("count(*) AS \"Num\",max(%1) AS \"MaxID\",min(%1) AS \"MinID\"").arg(keySql());
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        const bool expression = item.contains(QRegularExpression(QStringLiteral("[*+\\-/.]")));
        const QString summed = expression ? StatementText::QuoteBrackets(item) : Dialect::quoteIdent(item);
        selectList += QStringLiteral(", sum(%1) AS \"SUM%2\"").arg(summed).arg(i);
    }
    const auto finish = [&](const QVector<QVariant> &row) {
        const qint64 count = row.value(0).toLongLong();
        const qint64 maxKey = count > 0 ? row.value(1).toLongLong() : -1;
        const qint64 minKey = count > 0 ? row.value(2).toLongLong() : -1;
        QStringList sums;
        for (int i = 0; i < items.size(); ++i) {
            const bool money = IsMoneyColumn(items[i]);
            sums << (count == 0 ? QStringLiteral("0") : FormatSum(row.value(3 + i), money));
        }
        applyCount(count, minKey, maxKey);
        return sums;
    };
    if (QVector<QVariant> row; countInParts(selectList, items, &row)) return finish(row);
    LastCountParts = 1;
    const QVariantList fromParams = FromParams;
    Statement used;
    const RowSet r = run(
        [&] {
            const SqlFragment where = whereFragment();
            Statement st{QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + countSource(items), fromParams};
            if (!where.isEmpty()) {
                st.sql += QStringLiteral(" WHERE ") + where.sql;
                st.params += where.params;
            }
            return st;
        },
        &used);
    return finish(r.rows.isEmpty() ? QVector<QVariant>() : r.rows[0]);
}

QString TPageShow::FormatSum(const QVariant &value, bool money)
{
    if (money) return Money::fromVariant(value).toString();
    if (!value.isValid() || value.isNull()) return QStringLiteral("0");
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    if (!ok) return value.toString();
    return QString::number(d, 'g', 15);
}

bool TPageShow::IsMoneyColumn(const QString &name)
{
    for (const char *w : {"金", "额", "利润", "价", "值", "资"})
        if (name.contains(QString::fromUtf8(w))) return true;
    return false;
}

void TPageShow::emptyPage()
{
    const Statement s = pageStatement(keySql() + QStringLiteral("=?"), {-1}, false, -1);
    RowSet r = run(s);
    Page = std::move(r);
    PageOpen = true;
    m_lastPage = s;
    FirstKey = LastKey = -1;
}

void TPageShow::takePage(RowSet rows, const Statement &s)
{
    const int keyIdx = ColumnIndex(rows.columns, MainID);
    KeyColumn = keyIdx >= 0 ? rows.columns[keyIdx] : QString();
    if (keyIdx >= 0 && !rows.rows.isEmpty()) {
        qint64 lo = rows.rows[0][keyIdx].toLongLong(), hi = lo;
        for (const auto &row : rows.rows) {
            const qint64 k = row[keyIdx].toLongLong();
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
        FirstKey = lo;
        LastKey = hi;
    }
    sortPage(rows);
    Page = std::move(rows);
    PageOpen = true;
    m_lastPage = s;
}

void TPageShow::sortPage(RowSet &rows, const QString &column, bool descending) const
{
    struct Key { int index; bool desc; };
    QVector<Key> keys;
    const int keyIdx = ColumnIndex(rows.columns, MainID);
    if (!column.isEmpty()) {
        const int c = ColumnIndex(rows.columns, column);
        if (c >= 0) keys << Key{c, descending};
    } else {
        for (QString item : StatementText::SplitList(OrderPart)) {
            bool desc = false;
            const QString lower = item.toLower();
            if (lower.endsWith(QLatin1String(" desc"))) { desc = true; item.chop(5); }
            else if (lower.endsWith(QLatin1String(" asc"))) item.chop(4);
            const int c = ColumnIndex(rows.columns, item.trimmed());
            if (c >= 0) keys << Key{c, desc};
        }
    }
    if (keyIdx >= 0) keys << Key{keyIdx, false};
    if (keys.isEmpty()) return;
    // Each cell is read once into a sortable value; the rows are then
    // ordered by those (long lists sort in a fraction of a second).
    const int n = int(rows.rows.size());
    QVector<QVector<SortValue>> values(keys.size());
    for (int k = 0; k < keys.size(); ++k) {
        values[k].reserve(n);
        for (const auto &row : rows.rows) values[k] << SortValue::of(row[keys[k].index]);
    }
    QVector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            const int c = values[k][a].compare(values[k][b]);
            if (c != 0) return keys[k].desc ? c > 0 : c < 0;
        }
        return false;
    });
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(n);
    for (int i : order) sorted << std::move(rows.rows[i]);
    rows.rows = std::move(sorted);
}

void TPageShow::ShowFirstPage()
{
    if (AllCount == 0) { emptyPage(); return; }
    split();
    Statement s;
    RowSet r = run([&] { return pageStatement(QString(), {}, false, m_pageSize); }, &s);
    takePage(std::move(r), s);
    CurrentPage = 1;
    updateButtons();
}

void TPageShow::ShowNextPage()
{
    if (AllCount == 0) { emptyPage(); return; }
    if (CurrentPage < 1 || LastKey >= MaxKey) return;
    split();
    Statement s;
    RowSet r = run([&] { return pageStatement(keySql() + QStringLiteral(">?"), {LastKey}, false, m_pageSize); }, &s);
    takePage(std::move(r), s);
    CurrentPage = holdsKey(MaxKey) ? PageCount : std::min(CurrentPage + 1, PageCount);
    updateButtons();
}

void TPageShow::ShowPriorPage()
{
    if (AllCount == 0) { emptyPage(); return; }
    if (CurrentPage < 1 || FirstKey <= MinKey) return;
    split();
    Statement s;
    RowSet r = run([&] { return pageStatement(keySql() + QStringLiteral("<?"), {FirstKey}, true, m_pageSize); }, &s);
    takePage(std::move(r), s);
    CurrentPage = holdsKey(MinKey) ? 1 : std::max(CurrentPage - 1, 1);
    updateButtons();
}

void TPageShow::ShowLastPage()
{
    if (AllCount == 0) { emptyPage(); return; }
    split();
    const int n = int(AllCount % m_pageSize) == 0 ? m_pageSize : int(AllCount % m_pageSize);
    Statement s;
    RowSet r = run([&] { return pageStatement(QString(), {}, true, n); }, &s);
    takePage(std::move(r), s);
    CurrentPage = PageCount;
    updateButtons();
}

void TPageShow::ReopenPage()
{
    if (m_lastPage.sql.isEmpty()) return;
    RowSet r = run(m_lastPage);
    const Statement s = m_lastPage;
    if (r.rows.isEmpty()) {
        // Nothing left where the page was: the keys stay for the next move.
        Page = std::move(r);
        return;
    }
    takePage(std::move(r), s);
}

void TPageShow::RowDeleted(int row)
{
    if (row >= 0 && row < Page.rows.size()) Page.rows.remove(row);
    AfterRowDeleted();
}

void TPageShow::AfterRowDeleted()
{
    if (!Page.rows.isEmpty()) return;
    if (AllCount == 0) {
        PageOpen = false;
        return;
    }
    if (LastKey < MaxKey) {
        // The rows that follow the deleted ones, under the same page number
        // (on the first page too: it stays page 1).
        const int page = std::max(CurrentPage, 1);
        split();
        Statement s;
        RowSet r = run([&] { return pageStatement(keySql() + QStringLiteral(">?"), {LastKey}, false, m_pageSize); }, &s);
        takePage(std::move(r), s);
        CurrentPage = holdsKey(MinKey) ? 1 : std::min(page, std::max(PageCount, 1));
        updateButtons();
    } else if (FirstKey > MinKey) {
        // The last page is gone: the one before it.
        PageCount = std::max(1, PageCount - 1);
        ShowPriorPage();
    } else {
        updateButtons();
    }
}

bool TPageShow::holdsKey(qint64 key) const
{
    const int c = ColumnIndex(Page.columns, MainID);
    if (c < 0) return false;
    for (const auto &row : Page.rows)
        if (row[c].toLongLong() == key) return true;
    return false;
}

qint64 TPageShow::keyOf(int row) const
{
    const int c = ColumnIndex(Page.columns, MainID);
    if (c < 0 || row < 0 || row >= Page.rows.size()) return -1;
    return Page.rows[row][c].toLongLong();
}

int TPageShow::rowOfKey(qint64 key) const
{
    for (int i = 0; i < Page.rows.size(); ++i)
        if (keyOf(i) == key) return i;
    return -1;
}

RowSet TPageShow::AllRows(const QString &sortColumn, bool descending, const QStringList &columns)
{
    split();
    Statement s = pageStatement(QString(), {}, false, -1);
    const QString from = FromPart.trimmed();
    if (!columns.isEmpty() && (IsSingleTable(from) || from.startsWith(QLatin1Char('(')))) {
        QStringList wanted{keySql()};
        QStringList order;
        for (const QString &item : StatementText::SplitList(OrderPart)) {
            QString c = item.trimmed();
            const QString lower = c.toLower();
            if (lower.endsWith(QLatin1String(" desc"))) c.chop(5);
            else if (lower.endsWith(QLatin1String(" asc"))) c.chop(4);
            order << c.trimmed();
        }
        for (const QString &c : columns + order + QStringList{sortColumn}) {
            if (c.trimmed().isEmpty()) continue;
            const QString q = Dialect::quoteIdent(Dialect::bareName(c));
            if (!wanted.contains(q)) wanted << q;
        }
        const QString select = selectSql();
        s.sql.replace(0, QStringLiteral("SELECT ").size() + select.size(), QStringLiteral("SELECT ") + wanted.join(QLatin1Char(',')));
        s.params = s.params.mid(SelectParams.size());
    }
    RowSet r = run(s);
    sortPage(r, sortColumn, descending);
    return r;
}
