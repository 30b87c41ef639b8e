/*
 * Reads a sheet's header row, pairs its columns with the target table's columns, and turns each
 * later row into values bound by the target column's kind. ImportSheet builds one insert statement
 * and, for identity modes, a lookup and an update, then writes rows in groups of 500 inside one
 * outer transaction. Any RowRefused from valueOf or ZvError from the database undoes a group; the
 * group is then replayed row by row until the failing row, which ends the import. The auto-number
 * list nextNumbers and the outcome's counters are shared by the group pass and the replay, so both
 * are restored to their state at the group's start before a replay.
 */
#include "SpreadsheetImport.h"

#include "db/BatchInsert.h"
#include "db/Database.h"
#include "db/FieldLimits.h"
#include "db/Money.h"
#include "db/Schema.h"
#include "framework/TZelvorin.h"
#include "framework/TextHelpers.h"

#include <QDateTime>
#include <cmath>

namespace {

// Every name comparison in this file goes through this key: " Name" and "name" match, "na me" does
// not.
QString key(const QString &name) { return name.trimmed().toLower(); }

bool listHas(const QStringList &list, const QString &name)
{
    const QString k = key(name);
    for (const QString &s : list)
        if (key(s) == k) return true;
    return false;
}

// Splits on commas, trims each part and drops blank ones, so "a, ,b " gives ["a", "b"].
QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &s : text.split(QLatin1Char(',')))
        if (!s.trimmed().isEmpty()) out << s.trimmed();
    return out;
}

// A target column with the sheet column that fills it.
struct Pair {
    QString column;   // the table's spelling
    ColType type = ColType::Text;
    // -1 means no sheet column; cellAt then yields a blank cell, which valueOf reads as an empty
    // text, 0, NULL or false.
    int sheetColumn = -1;
    int maxLength = 0;   // text columns: the most characters (0: any)
};


// A negative or out-of-range column reads as a static blank cell, so rows shorter than the header
// behave as if their trailing cells were empty; the returned reference stays valid because the
// blank cell is static.
const SheetCell &cellAt(const SheetRow &row, int column)
{
    static const SheetCell empty;
    return column >= 0 && column < row.cells.size() ? row.cells[column] : empty;
}

// A date cell, or a text that reads as a date (after NormalizeDateText:
// "yyyy-M-d", with "H:m" or "H:m:s" after it), as the text bound for a
// date column; empty when it is none.
QString readDate(const SheetCell &cell)
{
    QDate date;
    QTime time(0, 0);
    // A true date cell keeps its own time of day; the text path below keeps midnight unless it
    // finds a time.
    if (cell.kind == SheetCell::Date) {
        const QDateTime dt = cell.toDateTime();
        if (!dt.isValid()) return {};
        date = dt.date();
        time = dt.time();
    } else {
        if (cell.isBlank()) return {};
        const QString text = zv::NormalizeDateText(cell.toText().trimmed());
        // Collects up to six runs of ASCII digits (year, month, day, hour, minute, second) in the
        // order they appear.
        int parts[6] = {0, 0, 0, 0, 0, 0};
        int n = 0;
        bool inNumber = false;
        for (const QChar c : text) {
            if (c.isDigit() && c.unicode() < 128) {
                if (!inNumber) {
                    // A seventh digit run means the text is not a date.
                    if (n == 6) return {};
                    ++n;
                    inNumber = true;
                }
                parts[n - 1] = parts[n - 1] * 10 + (c.unicode() - '0');
                // Capping each run at 99999 keeps the accumulation from overflowing on a long
                // digit string.
                if (parts[n - 1] > 99999) return {};
            } else {
                inNumber = false;
                // Only these separators may stand between the numbers; any letter other than 'T',
                // or any other sign, rejects the whole text.
                if (!(c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(' ') || c == QLatin1Char(':')
                      || c == QLatin1Char('T') || c == QLatin1Char('.')))
                    return {};
            }
        }
        // Three runs give a date at midnight, five give hours and minutes with seconds left at 0
        // (parts[5] is never written), six give seconds too; four runs are refused.
        if (n != 3 && n != 5 && n != 6) return {};
        date = QDate(parts[0], parts[1], parts[2]);
        if (n > 3) time = QTime(parts[3], parts[4], parts[5]);
        // QTime rejects an hour of 24 or more, a minute or second of 60 or more, so such texts
        // yield no date.
        if (!time.isValid()) return {};
    }
    // Limiting years to 1 through 9999 keeps the "yyyy" field four digits wide.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
}

// A row that cannot be written: the reason in the system's words.
struct RowRefused {
    // Thrown from valueOf while a row is prepared; ImportSheet catches it for the group and again
    // for the single row, and the reason becomes the row's error message.
    QString reason;
};

// The value bound for a cell in a column of that kind.
QVariant valueOf(const SheetCell &cell, const Pair &p)
{
    switch (p.type) {
    case ColType::Text:
    case ColType::Memo: {
        // A blank cell becomes an empty string rather than NULL, so sheet-filled text columns are
        // never set to NULL.
        const QString text = cell.isBlank() ? QString(QLatin1String("")) : cell.toText().trimmed();
        if (fieldlimits::HasBadCharacter(text)) throw RowRefused{fieldlimits::BadCharacterMessage(p.column)};
        // The UTF-16 length is checked first and CharacterCount is consulted only when that length
        // alone is over the limit.
        if (p.maxLength > 0 && text.size() > p.maxLength && fieldlimits::CharacterCount(text) > p.maxLength)
            throw RowRefused{fieldlimits::TooLongMessage(p.column, p.maxLength)};
        return text;
    }
    case ColType::Integer:
    case ColType::Key:
    case ColType::Real:
    case ColType::Money: {
        double v = 0;
        // A finite number cell is taken as is; otherwise the text is normalized and parsed, and
        // text that does not parse, or parses to infinity or NaN, becomes 0, as does a blank cell.
        if (cell.kind == SheetCell::Number && std::isfinite(cell.number)) {
            v = cell.number;
        } else if (!cell.isBlank()) {
            bool ok = false;
            v = zv::NormalizeNumberText(cell.toText()).toDouble(&ok);
            if (!ok || !std::isfinite(v)) v = 0;
        }
        // Values beyond ±1e15 refuse the whole row; the message quotes the cell's text, not the
        // parsed value.
        if (std::fabs(v) > 1e15) throw RowRefused{QStringLiteral("[%1] 的数值 %2 超出范围").arg(p.column, cell.toText())};
        if (p.type == ColType::Money) return QVariant::fromValue(Money::fromDouble(v));
        // Passing the value through 15 significant digits drops binary noise: 0.30000000000000004
        // is stored as 0.3.
        if (p.type == ColType::Real) return QString::number(v, 'g', 15).toDouble();
        // Integer and key columns round half away from zero: 2.5 gives 3, -2.5 gives -3.
        return qlonglong(std::llround(v));
    }
    case ColType::DateTime: {
        const QString dt = readDate(cell);
        // No readable date binds an invalid QVariant, i.e. NULL; in an identity condition that
        // becomes "IS NULL".
        return dt.isEmpty() ? QVariant() : QVariant(dt);
    }
    case ColType::Boolean: {
        // Any other text, including a blank cell, reads as false.
        const QString t = cell.toText().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
               || t == QStringLiteral("是");
    }
    case ColType::Image: return QVariant();
    }
    return QVariant();
}

} // namespace

// The identity candidates are the same list as the required keys; the insert-only columns are the
// stock and turnover counters, which updates leave untouched.
ImportRequest ImportRequest::Goods(const QString &shopNo)
{
    ImportRequest r;
    r.table = QStringLiteral("商品档案");
    r.numberTemplate = QStringLiteral("0000001");
    r.numberWidth = 7;
    r.numberPrefix = shopNo;
    r.numberFormat = QStringLiteral("NO");
    r.autoNumbered = splitList(QStringLiteral("编号"));
    r.requiredKeys = r.identityCandidates = splitList(QStringLiteral("编号,条形码,辅助条码,名称"));
    r.excluded = splitList(QStringLiteral("ID"));
    r.insertOnly = splitList(QStringLiteral("库存数量,进货数量,进货总额,销售数量,销售总额,报损数量,报损总额,"
                                            "盘盈数量,盘盈总额,盘亏数量,盘亏总额"));
    return r;
}

// Besides the member number settings, photo and password columns are never imported, and a new
// member without a state column gets the default state.
ImportRequest ImportRequest::Members(const QString &shopNo)
{
    ImportRequest r;
    r.table = QStringLiteral("会员档案");
    r.numberTemplate = QStringLiteral("00001");
    r.numberWidth = 5;
    r.numberPrefix = shopNo;
    r.numberFormat = QStringLiteral("NO");
    r.autoNumbered = splitList(QStringLiteral("编号"));
    r.requiredKeys = r.identityCandidates = splitList(QStringLiteral("编号,卡号,姓名"));
    r.excluded = splitList(QStringLiteral("ID,照片,IMAGE,密码"));
    r.insertOnly = splitList(QStringLiteral("状态,办卡押金,卡内金额,卡内次数,积分,积分余数,购买数量,购买总额,充值次数,充值总额"));
    r.newRowValues.insert(QStringLiteral("状态"), QStringLiteral("生效中"));
    return r;
}

// No prefix or format is set here, so any auto-numbered column passed to ImportSheet for this
// table is numbered from the template alone.
ImportRequest ImportRequest::MemberEvents()
{
    ImportRequest r;
    r.table = QStringLiteral("会员事件提醒");
    r.numberTemplate = QStringLiteral("00001");
    r.numberWidth = 5;
    r.requiredKeys = r.identityCandidates = splitList(QStringLiteral("会员编号,会员卡号,会员姓名"));
    r.excluded = splitList(QStringLiteral("ID"));
    return r;
}

// Only references are kept, so the database and the numbering object must outlive this importer.
SpreadsheetImport::SpreadsheetImport(Database &db, TZelvorin &numbering) : m_db(db), m_numbering(numbering) {}

ImportOutcome SpreadsheetImport::ImportSheet(const QVector<SheetRow> &rows, const ImportRequest &request,
                                             const QStringList &identityIn, const QStringList &autoNumberedIn,
                                             ImportMode mode, const std::function<void(int, int)> &progress)
{
    ImportOutcome out;
    // Starts as the failure text, so every early return below reports failure unless it sets its
    // own refusal.
    out.text = FailedText();
    const QString &table = request.table;

    // 1. The sheet and the table.
    if (rows.size() < 2) {
        // Fewer than two rows means there is at most a header and nothing to import.
        out.text = QStringLiteral("该 EXCEL - Sheet 是空表,不能导入");
        return out;
    }
    if (!m_db.tableExists(table)) {
        out.text = QStringLiteral("该数据表 [ %1 ] 并不存在,不能导入").arg(table);
        return out;
    }
    // The sheet's columns: the first row's texts, the first 100 columns; a
    // name that comes twice counts where it comes first.
    QStringList sheetColumns;
    const SheetRow &header = rows.first();
    // Columns past kMaxColumns are never paired, even if the header names them.
    for (int c = 0; c < header.cells.size() && c < kMaxColumns; ++c) sheetColumns << header.cells[c].toText().trimmed();
    // Returns the first column whose trimmed, lowercased name matches; a blank name never matches
    // and gives -1.
    const auto sheetColumn = [&](const QString &name) {
        const QString k = key(name);
        if (k.isEmpty()) return -1;
        for (int c = 0; c < sheetColumns.size(); ++c)
            if (key(sheetColumns[c]) == k) return c;
        return -1;
    };

    // 2. Required key columns: those the sheet has. An empty list asks for none.
    QVector<int> requiredColumns;
    // Required keys the sheet lacks are skipped; the sheet is refused only when it carries none of
    // them.
    for (const QString &k : request.requiredKeys)
        if (sheetColumn(k) >= 0) requiredColumns << sheetColumn(k);
    if (!request.requiredKeys.isEmpty() && requiredColumns.isEmpty()) {
        out.text = QStringLiteral("EXCEL表中缺少该数据表 [ %1 ] 所必须有的关键项目字段 [ %2 ]")
                       .arg(table, request.requiredKeys.join(QLatin1Char(',')));
        return out;
    }

    // 3. Auto-numbered columns must be the table's.
    // Column kinds as the schema declares them (money apart from other
    // decimals), else as the database does.
    QList<ColumnInfo> tableColumns = m_db.columns(table);
    // Schema kinds replace the database's, except on columns the database reports as keys, which
    // stay keys.
    if (const schema::Table *def = schema::FindTable(table)) {
        for (ColumnInfo &c : tableColumns)
            for (const schema::Column &d : def->columns)
                if (key(d.name) == key(c.name) && c.type != ColType::Key) c.type = d.type;
    }
    // The pointer points into tableColumns, which is not changed after this, so it stays valid for
    // the whole import.
    const auto tableColumn = [&](const QString &name) -> const ColumnInfo * {
        for (const ColumnInfo &c : tableColumns)
            if (key(c.name) == key(name)) return &c;
        return nullptr;
    };
    QVector<Pair> numbered;
    // Each auto-numbered name must be a table column, or the whole import is refused; its Pair has
    // no sheet column.
    for (const QString &a : autoNumberedIn) {
        const ColumnInfo *c = tableColumn(a);
        if (!c) {
            out.text = QStringLiteral("该数据自动编号字段 [ %1 ] 并不存在于数据表 [ %2 ]之中").arg(a, table);
            return out;
        }
        numbered << Pair{c->name, c->type, -1};
    }

    // 4. An empty table takes every row.
    const bool tableEmpty = m_db.fetch(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(Dialect::quoteIdent(table)), {}, 1).rows.isEmpty();
    // With nothing to match against, every mode behaves as InsertAll, so no identity columns are
    // needed.
    if (tableEmpty) mode = ImportMode::InsertAll;

    // 5. Pairs.
    QVector<Pair> pairs;
    // Skips repeated header names, unknown columns, the id column, image columns, excluded columns
    // and auto-numbered columns, so a sheet can never set those.
    for (int c = 0; c < sheetColumns.size(); ++c) {
        if (sheetColumn(sheetColumns[c]) != c) continue;   // a repeated name
        const ColumnInfo *t = tableColumn(sheetColumns[c]);
        if (!t || key(t->name) == QLatin1String("id") || t->type == ColType::Image) continue;
        if (listHas(request.excluded, t->name)) continue;
        bool isNumbered = false;
        for (const Pair &n : numbered) isNumbered = isNumbered || key(n.column) == key(t->name);
        if (isNumbered) continue;
        pairs << Pair{t->name, t->type, c, fieldlimits::MaxLength(table, t->name)};
    }

    // 6. Identity columns.
    QVector<Pair> identity;
    if (mode != ImportMode::InsertAll) {
        if (identityIn.isEmpty()) {
            out.text = QStringLiteral("您没有选择任何标识项目字段,请先选择您要作为识别的项目字段");
            return out;
        }
        for (const QString &i : identityIn) {
            const ColumnInfo *t = tableColumn(i);
            const int c = sheetColumn(i);
            // Identity names missing from the table or the sheet are dropped silently; only an
            // empty result refuses the import.
            if (t && c >= 0) identity << Pair{t->name, t->type, c, fieldlimits::MaxLength(table, t->name)};
        }
        if (identity.isEmpty()) {
            out.text = QStringLiteral("您所选择的标识项目字段都不存在于EXCEL表之中,没法作区分识别");
            return out;
        }
    }

    // Values given to new rows that the sheet does not fill.
    QVector<std::pair<QString, QVariant>> fixed;
    // A default is used only for a table column that neither a sheet column nor the numbering
    // fills.
    for (auto it = request.newRowValues.begin(); it != request.newRowValues.end(); ++it) {
        const ColumnInfo *t = tableColumn(it.key());
        if (!t) continue;
        bool filled = false;
        for (const Pair &p : pairs) filled = filled || key(p.column) == key(t->name);
        for (const Pair &n : numbered) filled = filled || key(n.column) == key(t->name);
        if (!filled) fixed << std::make_pair(t->name, it.value());
    }

    // The statements.
    const QString qt = Dialect::quoteIdent(table);
    QStringList insertColumns, updateSets;
    QVector<int> updated;   // the pairs an update writes
    // Insert columns run numbered, then paired, then fixed; both the single-row insert and the
    // batch build their values in that same order.
    for (const Pair &n : numbered) insertColumns << Dialect::quoteIdent(n.column);
    for (int i = 0; i < pairs.size(); ++i) {
        const Pair &p = pairs[i];
        insertColumns << Dialect::quoteIdent(p.column);
        // Insert-only columns are inserted but kept out of the SET list; updated records which
        // pair indexes the update binds.
        if (listHas(request.insertOnly, p.column)) continue;
        updateSets << Dialect::quoteIdent(p.column) + QStringLiteral("=?");
        updated << i;
    }
    for (const auto &f : fixed) insertColumns << Dialect::quoteIdent(f.first);
    QStringList marks;
    for (int i = 0; i < insertColumns.size(); ++i) marks << QStringLiteral("?");
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qt, insertColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    // Numbers: the table's next free number, then counted on in memory.
    QStringList nextNumbers;
    // The table's next free number is read once per numbered column, before any row is written;
    // later numbers come from followingNumber in memory.
    for (const Pair &n : numbered)
        nextNumbers << m_numbering.NextRecordNo(table, request.numberTemplate, request.numberWidth, request.numberPrefix,
                                                request.numberFormat, {}, n.column);

    struct Prepared {
        QVariantList values;                 // pair order
        QString where;                       // identity condition
        QVariantList whereValues;
    };
    // valueOf may throw RowRefused here, so a bad cell refuses the row before any statement runs.
    const auto prepare = [&](const SheetRow &row) {
        Prepared p;
        for (const Pair &pair : pairs) p.values << valueOf(cellAt(row, pair.sheetColumn), pair);
        if (mode != ImportMode::InsertAll) {
            QStringList conds;
            for (const Pair &id : identity) {
                const QString col = Dialect::quoteIdent(id.column);
                // Blank identity texts match both NULL and '', numbers and dates match by value,
                // and a missing date matches NULL.
                const QVariant v = valueOf(cellAt(row, id.sheetColumn), id);
                if (!v.isValid()) {
                    conds << col + QStringLiteral(" IS NULL");
                } else if ((id.type == ColType::Text || id.type == ColType::Memo) && v.toString().isEmpty()) {
                    conds << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
                } else if (id.type == ColType::Text || id.type == ColType::Memo) {
                    // "<> ''" lets a partial index of non-empty values
                    // (the members' card numbers) answer.
                    conds << QStringLiteral("%1 = ? AND %1 <> ''").arg(col);
                    p.whereValues << v;
                } else {
                    conds << col + QStringLiteral(" = ?");
                    p.whereValues << v;
                }
            }
            p.where = conds.join(QStringLiteral(" AND "));
        }
        return p;
    };
    // Whether a sheet row is imported at all.
    const auto wanted = [&](const SheetRow &row) {
        // A row counts only if one of its first 100 cells is non-blank and, when required columns
        // are present, one of those is non-blank too.
        bool any = false;
        for (int c = 0; c < row.cells.size() && c < kMaxColumns && !any; ++c) any = !row.cells[c].isBlank();
        if (!any) return false;
        if (requiredColumns.isEmpty()) return true;
        for (const int c : requiredColumns)
            if (!cellAt(row, c).isBlank()) return true;
        return false;
    };

    // Writes one row; numbers are taken from `numbers` only when it inserts.
    // Returns 1 inserted, 2 updated, 0 nothing.
    const auto writeRow = [&](const Prepared &p, QStringList &numbers) -> int {
        // Numbers are consumed and advanced only here, so rows that update or are skipped leave
        // the sequence unchanged.
        const auto insert = [&] {
            QVariantList values;
            for (QString &n : numbers) {
                values << n;
                n = Database::followingNumber(n);
            }
            values << p.values;
            for (const auto &f : fixed) values << f.second;
            m_db.fetch(insertSql, values);
            return 1;
        };
        if (mode == ImportMode::InsertAll) return insert();
        const bool exists = !m_db.fetch(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(qt, p.where), p.whereValues, 1).rows.isEmpty();
        if (exists) {
            if (mode == ImportMode::InsertNew) return 0;
            // When every paired column is insert-only, an existing row counts as updated without a
            // statement.
            if (updateSets.isEmpty()) return 2;
            QVariantList values;
            // Bind order is the SET values first, then the identity values of the WHERE clause.
            for (const int i : updated) values << p.values[i];
            m_db.fetch(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qt, updateSets.join(QLatin1Char(',')), p.where),
                       values + p.whereValues);
            return 2;
        }
        // Only UpdateExisting skips a row that does not exist; InsertNew and UpdateOrInsert insert
        // it.
        if (mode == ImportMode::UpdateExisting) return 0;
        return insert();
    };
    const auto count = [&](int r) {
        if (r == 1) ++out.inserted;
        else if (r == 2) ++out.updated;
    };
    // The row number shown is the one SheetReader gave the row, not its index in rows.
    const auto rowMessage = [](int number, const QString &reason) {
        return QStringLiteral("EXCEL表第 %1 行导入失败,导入停止(前面的行已导入):\n%2").arg(number).arg(reason);
    };

    // Mode 0 goes in through multi-row statements; the others row by row.
    // (The embedded engine's driver looks each bound value up by its place
    // among the statement's values: short statements there.)
    const int valuesPerStatement = m_db.engine() == Engine::SQLite ? 256 : 2000;
    // Rows per statement are the value budget divided by the column count: on SQLite with 10
    // columns, 256 / 10 gives 25; with 300 columns the quotient is 0 and the floor of 1 applies.
    const int perStatement = std::max(1, valuesPerStatement / std::max<int>(1, int(insertColumns.size())));
    constexpr int kGroup = 500;
    // The outer transaction is committed only at the end; a lost connection rethrown below leaves
    // it uncommitted.
    Transaction tx(m_db);
    // The header row is not counted in the progress total.
    const int total = int(rows.size()) - 1;
    int next = 1;
    while (next < rows.size()) {
        const int groupEnd = std::min<int>(int(rows.size()), next + kGroup);
        // Snapshots taken before the group so a replay starts from the same numbers and counts.
        const QStringList numbersAtStart = nextNumbers;
        const int insertedAtStart = out.inserted, updatedAtStart = out.updated;
        bool groupFailed = false;
        try {
            // (A failure rolls the group back as it leaves this block.)
            Transaction group(m_db);
            if (mode == ImportMode::InsertAll) {
                // BatchInsert gets bare names in the same order as insertColumns.
                BatchInsert batch(m_db, table, [&] {
                    QStringList bare;
                    for (const Pair &n : numbered) bare << n.column;
                    for (const Pair &p : pairs) bare << p.column;
                    for (const auto &f : fixed) bare << f.first;
                    return bare;
                }(), std::min(perStatement, kGroup));
                for (int r = next; r < groupEnd; ++r) {
                    if (!wanted(rows[r])) continue;
                    const Prepared p = prepare(rows[r]);
                    QVariantList values;
                    for (QString &n : nextNumbers) {
                        values << n;
                        n = Database::followingNumber(n);
                    }
                    values << p.values;
                    for (const auto &f : fixed) values << f.second;
                    batch.add(values);
                    // Counted before the batch is flushed; a failure restores the count from
                    // insertedAtStart.
                    ++out.inserted;
                }
                batch.finish();
            } else {
                for (int r = next; r < groupEnd; ++r)
                    if (wanted(rows[r])) count(writeRow(prepare(rows[r]), nextNumbers));
            }
            group.commit();
        } catch (const RowRefused &) {
            groupFailed = true;
        } catch (const ZvError &e) {
            // A lost connection is not retried row by row; it leaves ImportSheet.
            if (e.kind() == ZvError::Kind::ConnectionLost) throw;
            groupFailed = true;
        }
        if (groupFailed) {
            // The group was undone: write it again row by row, each row in
            // a savepoint, up to the row that fails.
            nextNumbers = numbersAtStart;
            out.inserted = insertedAtStart;
            out.updated = updatedAtStart;
            Transaction replay(m_db);
            for (int r = next; r < groupEnd; ++r) {
                if (!wanted(rows[r])) continue;
                QString reason;
                try {
                    Transaction one(m_db);
                    const int written = writeRow(prepare(rows[r]), nextNumbers);
                    one.commit();
                    // Counted only after the row's savepoint commits, so a failing row adds
                    // nothing.
                    count(written);
                    continue;
                } catch (const RowRefused &e) {
                    reason = e.reason;
                } catch (const ZvError &e) {
                    if (e.kind() == ZvError::Kind::ConnectionLost) throw;
                    reason = e.message();
                }
                // The first failing row ends the replay; the rows before it in the group are
                // already written.
                out.rowError = rowMessage(rows[r].number, reason);
                break;
            }
            // The replay is committed even after a failure, so the rows before the failing one
            // stay.
            replay.commit();
            if (!out.rowError.isEmpty()) break;
        }
        next = groupEnd;
        // With 1201 rows (1200 after the header), groups end at 501, 1001 and 1201, reporting 500,
        // 1000 and 1200 of 1200.
        if (progress) progress(next - 1, total);
    }
    tx.commit();
    // The done text needs at least one written row; if the very first row fails, the failure text
    // stays alongside rowError.
    if (out.written() > 0) out.text = DoneText();
    return out;
}
