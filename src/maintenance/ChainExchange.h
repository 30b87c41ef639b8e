#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Database;

// The exchange of records between the shops of a chain: a dated workbook
// with one sheet per table, and the import of another shop's workbook.
namespace exchange {

// One of the exchanged tables: the date column(s) that select its rows for
// a period, and how its rows are taken in by another shop.
struct ExchangeTable {
    QString table;
    QString dateColumn;
    QString otherDateColumn;      // a second date column (cancellations: the restoring date)
    bool orderByNumber = false;   // rows in the order of "编号"
    QStringList identity;         // columns that say "the same record"; empty: the whole row
    // Columns the receiving shop keeps its own values of (counters that only
    // its own movements change): never taken from the workbook.
    QStringList keptColumns;
    // Columns taken from the workbook for a record new to the receiving
    // shop, never written over on a record it has (balances and points
    // change only by the movements that make them).
    QStringList insertOnlyColumns;
};

// The sixteen tables in list order.
const QVector<ExchangeTable> &Tables();
// The table a sheet belongs to: the first whose name the sheet name
// contains ("销售单" only when the sheet name does not contain
// "销售单信息", the same for "退货单"); -1 when none.
int TableForSheet(const QString &sheetName);

// "<folder>/yyyyMMdd数据.xlsx".
QString FileName(const QString &folder, const QDate &today);

// The statement that selects a table's rows whose date falls on a day from
// `from` to `to`, both included.
struct Statement {
    QString sql;
    QVariantList params;
};
Statement ExportStatement(const ExchangeTable &table, const QDate &from, const QDate &to);

// Called after each table with the tables done and the tables in all.
using Progress = std::function<void(int done, int total)>;

// Writes the workbook of the chosen tables (names of Tables(), written in
// list order) for the period into the folder (made when missing). A
// workbook of the same day already there is kept as "<name>.bak". Returns
// the path; empty when a table was refused (too many rows for a sheet: the
// operator has been told). Raises ZvError; nothing is left half-written.
QString ExportWorkbook(Database &db, const QString &folder, const QDate &from, const QDate &to,
                       const QStringList &tables, const QDate &today, const Progress &progress = {});

// What became of one sheet of an import.
struct SheetOutcome {
    QString sheet;
    QString table;          // empty: the sheet belongs to no exchanged table (skipped)
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;      // rows already there as they are (a workbook imported twice)
    int blank = 0;          // empty rows, skipped
    QStringList refused;    // one line per refused row: "第N行: why"
    QString message;        // a sheet-level refusal
};

// Imports the chosen sheets (all when `sheets` is empty) of an exchange
// workbook. Each sheet is one transaction with a savepoint per row: a
// refused row leaves the rows before and after it written. Raises ZvError
// for a file that cannot be read.
QVector<SheetOutcome> ImportWorkbook(Database &db, const QString &path, const QStringList &sheets = {},
                                     const Progress &progress = {});
// The outcome as lines for the operator.
QString OutcomeText(const QVector<SheetOutcome> &outcomes);

// --- The exchange settings ("数据导入导出", one row) ------------------------
struct Settings {
    qint64 id = 0;
    QString folder;             // "导出路径"
    QString senderAddress;      // "发件电子邮箱"
    QString account;            // "邮箱帐户名称"
    QString storedPassword;     // "邮箱登录密码" as stored (sealed)
    QString mailName;           // "邮件中采用的名称"
    QString server;             // "SMTP服务器"
    QString body;               // "文本内容"
    QDateTime lastExport, lastImport;
    QString lastExportOperator, lastImportOperator;
};
// Reads the row (made when the table has none).
Settings LoadSettings(Database &db);
// Writes the columns whose value differs from `read`.
void SaveSettings(Database &db, const Settings &read, const Settings &now);
// "注：最后一次导出的时间为[...]，操作员为[...]" and the import's.
QString ExportNote(const Settings &s);
QString ImportNote(const Settings &s);
// The checks of "保存(&S)" and "测试连接": empty when right, else the message;
// *field gets 0 (address) or 1 (account).
QString CheckMailSettings(const QString &address, const QString &account, int *field = nullptr);

// --- Recipients ("收件邮箱") ----------------------------------------------
struct Recipient {
    qint64 id = 0;
    QString name, address;
};
QVector<Recipient> LoadRecipients(Database &db);
// Checks a recipient row before it is stored: empty when it may be stored;
// "" with *drop set when both fields are empty (dropped silently).
QString CheckRecipient(const Recipient &r, bool *drop);
// Stores a recipient (a new one when id is 0; *id gets its key).
void SaveRecipient(Database &db, Recipient &r);
void DeleteRecipient(Database &db, qint64 id);

} // namespace exchange
