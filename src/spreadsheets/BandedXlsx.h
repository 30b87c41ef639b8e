#pragma once
#include "spreadsheets/ExportWriter.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A small .xlsx workbook of one sheet under a two-row heading: row 1 the
// bands, each a title merged over its run of columns, filled alternately
// light yellow and light blue; row 2 the column captions in their band's
// fill; the rows from row 3. The heading is bold and centred, the font size
// 10, every cell bordered. Meant for summaries of some hundreds of rows: the
// sheet is formed in memory and stored uncompressed.
struct SheetBand {
    QString title;
    int first = 0;   // the band's first column (0 = A)
    int count = 1;
};

struct BandedSheet {
    QString sheetName;
    QVector<SheetBand> bands;     // in column order, covering every column
    QStringList captions;         // one per column
    QVector<int> widths;          // column widths in characters; missing ones take 13
};

// Writes the workbook to `path` through a temporary file beside it, which
// replaces `path` only once complete; raises ZvError. Text cells are kept
// as text (codes keep their leading zeros), amounts shown "0.00", dates
// written as their "yyyy-MM-dd" text.
void WriteBandedXlsx(const QString &path, const BandedSheet &sheet, const QVector<QVector<ExportCell>> &rows);
