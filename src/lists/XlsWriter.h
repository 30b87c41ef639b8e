#pragma once
#include "ExportWriter.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

// An Excel 97-2003 workbook (.xls, BIFF8) of one sheet, in the Compound File
// container. The workbook globals carry the fonts, number formats, cell
// formats (XF), a palette with the header fill and the shared string table
// (SST, split into CONTINUE records); the sheet carries column widths,
// dimensions, rows in blocks of 32 with their cells (LABELSST for texts,
// NUMBER for numbers, amounts and dates, BLANK for empty cells) and the
// window settings. The SST comes before the sheet in the stream, so the cell
// records wait in memory until the end: a sheet holds at most 65,536 rows,
// which bounds that memory.
class XlsWriter : public ExportWriter {
public:
    static constexpr int kMaxRows = 65536;      // header included
    static constexpr int kMaxColumns = 256;

    void begin(const QString &path, const QString &sheetName, const QStringList &captions) override;
    void addRow(const QVector<ExportCell> &cells) override;
    void finish() override;
    void abandon() override;

    // Cell formats (XF indexes) of the sheet.
    enum Xf : quint16 { XfCell = 16, XfMoney = 17, XfDate = 18, XfDateTime = 19, XfHeader = 20 };

private:
    void beginRow();
    void label(quint16 col, const QString &text, quint16 xf);
    void number(quint16 col, double value, quint16 xf);
    void blank(quint16 col, quint16 xf);
    void flushBlock();
    QByteArray globals(quint32 *sheetOffsetOut) const;
    QByteArray sheetHead() const;

    QString m_path;
    QString m_sheetName;
    int m_columns = 0;
    quint32 m_row = 0;                 // row being written
    QVector<quint32> m_blockRows;      // rows of the open block of 32
    QByteArray m_blockCells;           // their cell records
    QByteArray m_body;                 // finished blocks
    QHash<QString, quint32> m_sstIndex;
    QVector<QString> m_sst;
    quint32 m_sstRefs = 0;
    QVector<int> m_widths;
};
