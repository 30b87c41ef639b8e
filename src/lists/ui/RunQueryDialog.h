#pragma once
// The query dialogs every list window and several commands open to describe
// which records to show. The answer is a condition text:
//   "N:" + condition  a new condition (replaces the window's current one);
//   "Y:" + condition  narrows the current condition ("原基础上进一步过滤" ticked);
//   with a base condition (baseCondition not "<NONE>") no prefix: the condition
//   alone, or "(" + condition + ") And (" + base + ")" when narrowing is ticked;
//   empty: cancelled.
// Every value in the condition is a literal quoted for the engine in use and
// every column name is one of the source's columns, quoted; the condition is
// always in brackets, so it can be appended after " and " as it is.
#include "db/SqlFragment.h"
#include "lists/QueryCondition.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;
class Database;
struct LookupField;

struct QueryDialogOptions {
    // Start with the single-condition dialog (true) or the multi-condition
    // expression builder (false); the operator can switch between them.
    bool single = true;
    // A table name, or a whole select statement when sourceIsStatement is set.
    QString source;
    bool sourceIsStatement = false;
    // "[B_TABLE]" + name + "[E_TABLE]" replaces the table name of source.
    QString tableOverride;
    // Shows "模糊查询" (single) and the text operators "包含"... (multi).
    bool allowFuzzy = true;
    // Shows "原基础上进一步过滤".
    bool allowNarrow = true;
    // "<NONE>" (list windows) or a condition to combine with (see above).
    QString baseCondition = QStringLiteral("<NONE>");
    // An extra condition for the value pick list (usually empty).
    SqlFragment pickerFilter;
    // Parallel lists: column name -> caption; without an entry the caption is
    // the column name.
    QStringList captionNames, captionTexts;
    // Columns not offered (compared without regard to case).
    QStringList excludedColumns = {QStringLiteral("ID")};
    // The columns offered. When empty they are read from the source, in the
    // order of its result (excluded columns skipped, captions applied).
    QVector<QueryColumn> columns;
    // Look-up definitions for the pick button; null means the data module's.
    const QVector<LookupField> *lookups = nullptr;
    // The connection; null means the data module's.
    Database *db = nullptr;
};

// Opens the dialog modally and returns the answer text (see above).
// A database error while reading the columns is shown through the message
// service and gives an empty answer.
QString RunQueryDialog(QWidget *parent, const QueryDialogOptions &options);
