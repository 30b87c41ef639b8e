#pragma once
// Condition texts of the query dialogs, built from the operator's choices.
//
// A condition text travels between windows (the list window keeps it in its
// statement and combines it with later ones), so values cannot be bound:
// every value is written as a literal of the engine in use and checked for
// its kind first. Text literals have their quotes doubled (on PostgreSQL a
// text with a backslash is written as an escape string E'...', which reads
// the same whatever standard_conforming_strings says); LIKE patterns escape
// their wildcards; numbers must read as numbers; dates and times are parsed
// and written back in a fixed form. Column names must be among the source's
// columns and are quoted as identifiers. Every condition is in brackets.
#include "db/Dialect.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// A column offered by the query dialogs.
struct QueryColumn {
    QString name;      // the column's name in the source
    QString caption;   // what the operator sees
    ColType type = ColType::Text;
};

namespace QueryCondition {

// The answer prefixes and the "no base condition" marker.
inline QString NoneMark() { return QStringLiteral("<NONE>"); }
inline QString AndToken() { return QStringLiteral("<并且>"); }
inline QString OrToken() { return QStringLiteral("<或者>"); }

// Messages of the dialogs.
QString MsgItemEmpty();          // "[查询项目]不能为空,请您重新输入"
QString MsgItemUnknown();        // "您所输入的[查询项目]并不存在,请您重新输入"
QString MsgNumberRange();        // "请输入完整的数字区间"
QString MsgDateRange();          // "请输入完整的日期区间"
QString MsgBadNumber();          // "您所输入的数字有误,请您重新输入"
QString MsgBadDate();            // "您所输入的日期有误,请您重新输入"
QString MsgBadOperator();        // "您所选择的运算符有误,请您重新选择"
QString MsgBadExpression();      // "您所输入的表达式有误,请您重新输入"

// The text operators the multi dialog offers when fuzzy search is allowed,
// and the comparison operators every kind offers.
QStringList FuzzyOperators();    // 包含 不包含 左等于 右等于 左不等于 右不等于
QStringList CompareOperators();  // = <> > < >= <=

// The date formats of the multi dialog's "格式" menu: caption and format.
struct DateFormat { QString caption, format; };
const QVector<DateFormat> &DateFormats();

// The columns of a table, or of a select statement, in the order of its
// result; picture columns (they cannot be compared) and the excluded columns
// (case-insensitive) are left out. captionNames / captionTexts map column
// names to captions; without an entry the caption is the name. A table
// given as tableOverride "[B_TABLE]" + name + "[E_TABLE]" replaces `source`.
// Raises ZvError when the table has no columns or the statement fails.
QVector<QueryColumn> ReadColumns(Database &db, const QString &source, bool sourceIsStatement,
                                 const QString &tableOverride, const QStringList &excludedColumns,
                                 const QStringList &captionNames = {}, const QStringList &captionTexts = {});
// The table named by a tableOverride, or `source` when there is none.
QString TableOf(const QString &source, const QString &tableOverride);

// What went wrong; `field` tells the dialog which control to focus.
struct Failure {
    QString message;
    enum Field { None, Item, From, To, Value, Operator, Expression } field = None;
    int row = -1;   // the multi dialog's row
};

// The operator's choices of the single dialog.
struct SingleInput {
    QString item;                // the caption chosen or typed
    QString text;                // text columns
    bool fuzzy = false;          // "模糊查询"
    QString from, to;            // number columns: the two boxes as typed
    QDate dateFrom, dateTo;      // date columns: invalid when a box is empty
    bool yes = true;             // Boolean columns: "是"
};

// One row of the multi dialog.
struct MultiRow {
    QString item;                // caption; rows without one give no condition
    QString op;                  // empty reads as "="
    QString value;               // as shown (dates in the row's format)
    QString dateFormat;          // for date columns; one of DateFormats()
};

class Builder {
public:
    Builder(const Dialect &dialect, QVector<QueryColumn> columns);

    const QVector<QueryColumn> &columns() const { return m_columns; }
    // The column whose caption is `item` (case-insensitive), or null.
    const QueryColumn *findCaption(const QString &item) const;

    // The single dialog's condition, or an empty text and *failure.
    QString single(const SingleInput &in, Failure *failure) const;
    // The multi dialog's condition from its rows and the expression text.
    QString multi(const QVector<MultiRow> &rows, const QString &expression, Failure *failure) const;
    // One row's condition (in brackets); empty text and *failure when refused.
    QString rowCondition(const MultiRow &row, Failure *failure) const;

    // Literals of the engine in use (exposed for the tests).
    QString textLiteral(const QString &text) const;
    // A LIKE with the value's wildcards escaped: pattern is `before` + value + `after`.
    QString like(const QString &column, const QString &value, bool startAny, bool endAny, bool negate) const;
    // A date-time literal ("yyyy-MM-dd hh:mm:ss"), a date literal (the day's start).
    QString dateTimeLiteral(const QDateTime &dt) const;
    QString dateLiteral(const QDate &d) const;
    // A number as typed, trimmed; empty when it is not a plain decimal number.
    static QString numberLiteral(const QString &text);

private:
    QString column(const QueryColumn &c) const;
    QString emptyText(const QString &c) const;
    QString datePart(const QString &part, const QString &c) const;
    QString dateCompare(const QString &c, const QString &op, const QDateTime &at, bool wholeDay) const;

    const Dialect &m_dialect;
    QVector<QueryColumn> m_columns;
};

// The expression of the multi dialog rebuilt from its rows' connectors
// ("[1] <并且> [2] <或者> [3]"); connectors[0] is ignored.
QString DefaultExpression(const QStringList &connectors);

// Reads an expression of "[k]", "<并且>", "<或者>", "(" and ")" (blanks between
// them allowed) and writes the condition with every [k] replaced by
// "(" + conditions[k-1] + ")", " AND " and " OR "; the whole in brackets.
// Anything else, an unknown k, unbalanced brackets or a missing operand
// gives an empty text.
QString ExpandExpression(const QString &expression, const QStringList &conditions);

// A date as the operator types it ("2024-05-01", "2024-5-1", "20240501",
// "2024年5月1日"); invalid when it is empty or no date.
QDate ReadDate(const QString &text);

// The dialog's answer: "N:"/"Y:" + condition with base "<NONE>"; with another
// base the condition alone, or "(" + condition + ") And (" + base + ")" when
// narrowing.
QString Answer(const QString &condition, bool narrow, const QString &baseCondition);

} // namespace QueryCondition
