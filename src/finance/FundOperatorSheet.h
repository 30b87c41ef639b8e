#pragma once
// The per-operator fund summary as tables: seven lists on three pages, one
// row per operator, and the spreadsheet that carries them one under the
// other, each under its own band.
#include "finance/FundFigures.h"
#include "spreadsheets/ExportWriter.h"

#include <QStringList>
#include <QVector>

namespace fund {

struct OperatorList {
    QString name;          // the list's band on the sheet
    QStringList captions;  // "操作员" first
};

struct OperatorPage {
    QString title;         // "|>销售信息与进货信息汇总<|", ...
    QVector<int> lists;    // indexes into OperatorLists()
};

const QVector<OperatorList> &OperatorLists();
const QVector<OperatorPage> &OperatorPages();
// The cells of one operator's row of a list (the name first, as text).
QVector<ExportCell> OperatorRow(int list, const QString &name, const Figures &f);
// The row as the list shows it.
QStringList OperatorRowTexts(int list, const QString &name, const Figures &f);

// Writes the lists (operators in the given order) under a caption band to
// `path` as .xlsx; raises ZvError.
void WriteOperatorSheet(const QString &path, const QString &caption, const QStringList &operators,
                        const QMap<QString, Figures> &figures);

} // namespace fund
