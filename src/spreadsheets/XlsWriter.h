#pragma once
#include "ExportWriter.h"

#include <QByteArray>
#include <QHash>
#include <QVector>
#include <memory>

class XlsWorkbook;
struct XlsAddition;

// An Excel 97-2003 workbook (.xls, BIFF8) of one sheet, in the Compound File
// container. The workbook globals carry the fonts, number formats, cell
// formats (XF), a palette with the header fill and the shared string table
// (SST, split into CONTINUE records); the sheet carries column widths,
// dimensions, rows in blocks of 32 with their cells (LABELSST for texts,
// NUMBER for numbers, amounts and dates, BLANK for empty cells) and the
// window settings. The SST comes before the sheet in the stream, so the cell
// records wait in memory until the end: a sheet holds at most 65,536 rows,
// which bounds that memory. Added to an existing workbook, the sheet brings
// its fonts, formats and cell formats into that workbook's globals and
// its strings into that workbook's SST; every other stream and record of
// the workbook stays as it was.
class XlsWriter : public ExportWriter {
public:
    static constexpr int kMaxRows = 65536;      // header included
    static constexpr int kMaxColumns = 256;

    XlsWriter();
    ~XlsWriter() override;
    QStringList addToWorkbook(const QString &path) override;
    void begin(const QString &path, const QString &sheetName, const QStringList &captions) override;
    void addRow(const QVector<ExportCell> &cells) override;
    void finish() override;
    void abandon() override;

    // The sheet's cell formats; in a new workbook their XF indexes are 16-20.
    enum Xf { XfCell, XfMoney, XfDate, XfDateTime, XfHeader, XfKinds };

private:
    void beginRow();
    void label(quint16 col, const QString &text, quint16 xf);
    void number(quint16 col, double value, quint16 xf);
    void blank(quint16 col, quint16 xf);
    void flushBlock();
    QByteArray globals(quint32 *sheetOffsetOut) const;
    QByteArray sheetHead() const;
    QByteArray sheetStream();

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
    quint16 m_xf[XfKinds] = {16, 17, 18, 19, 20};   // XF index of each kind
    quint32 m_sstBase = 0;             // strings of the workbook before ours
    std::unique_ptr<XlsWorkbook> m_book;   // the workbook the sheet is added to
    std::unique_ptr<XlsAddition> m_addition;
};
