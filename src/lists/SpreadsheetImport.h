#pragma once
#include "spreadsheets/SheetReader.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Database;
class TZelvorin;

// What a window that imports hands over: the target table, how its
// auto-numbered columns are numbered, which columns a sheet must carry,
// which are never imported and which are offered as identity columns.
struct ImportRequest {
    QString table;
    QString numberTemplate;        // handed to NextRecordNo
    int numberWidth = 0;
    QString numberPrefix;
    QString numberFormat;
    QStringList autoNumbered;      // columns that get a fresh number per inserted row
    QStringList requiredKeys;      // a sheet needs one of them, a row a value in one it carries
    QStringList excluded;          // target columns never imported
    // Columns a new row takes from the sheet but an update leaves as they
    // are: stock, counters, balances, points and the card's state change
    // with sales, stock-ins and card operations, so a sheet exported
    // earlier must not set them back.
    QStringList insertOnly;
    QStringList identityCandidates;
    // Values of columns a new row gets when the sheet does not bring them
    // (a member imported without a state is "生效中").
    QHash<QString, QVariant> newRowValues;

    // The requests of the goods, member and member-event windows.
    static ImportRequest Goods(const QString &shopNo);
    static ImportRequest Members(const QString &shopNo);
    static ImportRequest MemberEvents();
};

// The import modes, as the dialog numbers them.
enum class ImportMode {
    InsertAll = 0,        // "以新增方式导入所有数据 [速度最快]推荐"
    InsertNew = 1,        // "只导入[标识项目]不重复的数据"
    UpdateExisting = 2,   // "只覆盖[标识项目]重复的数据"
    UpdateOrInsert = 3,   // "导入[标识项目]不重复的数据及覆盖[标识项目]重复的数据"
};

// What one sheet's import came to.
struct ImportOutcome {
    // "数据导入完毕!!" when a row was written, "格式有误,导入失败!" when none
    // was, or the sheet's refusal ("该 EXCEL - Sheet 是空表,不能导入", ...).
    QString text;
    int inserted = 0;
    int updated = 0;
    // The row that stopped the import (rows before it stay written), with
    // the reason; empty when every row went in.
    QString rowError;
    int written() const { return inserted + updated; }
};

// Imports the rows of a sheet into a table. Column names pair by trimmed,
// case-insensitive comparison of the sheet's first row with the table's
// columns (the first 100 columns of the sheet); every value is bound, by
// the target column's kind: texts trimmed, numbers read from their text
// (0 when there is none), dates (NULL when there is none), yes/no ("true",
// "1", "是"). Identity values that are NULL match NULL, a blank text also an
// empty one.
//
// The sheet goes in in one transaction: rows in groups, each group in a
// savepoint; when a row fails, its group is undone and written again row
// by row up to the failing one, the rows before it are kept and the import
// stops with a message naming the row. Auto-numbered columns are numbered
// in memory from the table's next free number; a number is taken only by an
// inserted row; an updated row keeps its own.
class SpreadsheetImport {
public:
    SpreadsheetImport(Database &db, TZelvorin &numbering);

    // rows: the sheet as SheetReader gives it, the header row first.
    // progress(done, total) is called every few hundred rows.
    ImportOutcome ImportSheet(const QVector<SheetRow> &rows, const ImportRequest &request, const QStringList &identity,
                              const QStringList &autoNumbered, ImportMode mode,
                              const std::function<void(int done, int total)> &progress = {});

    static QString DoneText() { return QStringLiteral("数据导入完毕!!"); }
    static QString FailedText() { return QStringLiteral("格式有误,导入失败!"); }
    // The most sheet columns read.
    static constexpr int kMaxColumns = 100;

private:
    Database &m_db;
    TZelvorin &m_numbering;
};
