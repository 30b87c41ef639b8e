#pragma once
#include "Dataset.h"
#include "spreadsheets/ExportWriter.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

enum class ExportFormat { Xlsx, Xls, Csv };

// What a writer is asked to do.
struct ExportParams {
    QString target;               // the file to write
    QString title;                // names the sheet
    QString excluded;             // comma list of column names never written
    int firstColumn = 0;          // zero-based column range of the dataset
    int lastColumn = -1;          // (below 1 or past the end: the last column)
    ExportFormat format = ExportFormat::Xlsx;
    bool csvUtf8 = false;         // CSV in UTF-8 with a byte-order mark instead of GB18030
    // "导出到已存在的EXCEL文件中": the workbook the sheet is added to (usually
    // the target itself); empty for a new file. A CSV file holds one table:
    // it is written anew.
    QString existing;
};

struct ExportOutcome {
    enum Status { Written, Cancelled, Declined, Refused };
    Status status = Written;
    qint64 rows = 0;              // data rows written
    QString message;              // why it was refused (already shown)
};

// Called while rows are written with the rows done and the rows in all
// (-1 when not known); returning false cancels the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// The spreadsheet export of every list: the writers of .xlsx, .xls and CSV,
// the file-dialog filters and the choices shared by the export windows.
// Files are written under a temporary name beside the target and renamed
// at the end, so a cancelled or failed export leaves no file behind.
class Export {
public:
    // The spreadsheet formats this system writes itself: .xlsx, .xls and CSV
    // (the version of the spreadsheet program they belong with).
    static int ExcelVersion() { return 12; }
    // The other spreadsheet program's own formats are not written.
    static int WpsVersion() { return -1; }

    // "\", "/", "*" and "?" replaced by "_".
    static QString SanitiseTitle(const QString &title);
    // A sheet name from a title: also without "[", "]" and ":", at most 31
    // characters, "Sheet1" when empty.
    static QString SheetName(const QString &title);
    // The name of a sheet added to a workbook whose sheets are named names:
    // SheetName(title), or when a sheet has that name (letter case aside)
    // the same followed by the first number from 1 up that makes it new,
    // shortened to fit 31 characters. An empty title gives "Sheet" and a number.
    static QString UniqueSheetName(const QString &title, const QStringList &names);
    // The default file name: the title and the date, "(yyyy-MM-dd)".
    static QString DefaultFileName(const QString &title, const QDate &today);

    // The columns of the dataset that are written, in order: those in the
    // range whose name is not excluded (trimmed, case-insensitive). Pictures
    // and passwords are never written.
    static QVector<int> ExportedColumns(const QVector<DatasetColumn> &columns, int firstColumn, int lastColumn,
                                        const QString &excluded);
    static bool NeverExported(const DatasetColumn &column);

    // Data rows a format holds (below its header row); -1: no limit.
    static qint64 MaxRows(ExportFormat format);
    static QString TooManyRowsMessage(ExportFormat format, qint64 rows);

    // A value of a column as the spreadsheet keeps it. Numbers and dates
    // carry no text; writers that write text form it (ExportCell::numberText).
    static ExportCell Cell(const QVariant &value, ColType type);
    // Days since 1899-12-30 (the spreadsheet date serial).
    static double DateSerial(const QDateTime &dt);

    // Writes the dataset to params.target as .xlsx or .xls (params.format).
    // A target that exists is replaced only when the operator agrees; the
    // old file is kept as target + ".bak". Raises ZvError on an unexpected
    // failure (nothing is left behind then either).
    static ExportOutcome ExportToSpreadsheet(Dataset &dataset, const ExportParams &params,
                                             const ExportProgress &progress = {});
    // The same as comma-separated text.
    static ExportOutcome ExportToCsv(Dataset &dataset, const ExportParams &params, const ExportProgress &progress = {});

    // --- The save dialog -------------------------------------------------
    struct Filter {
        QString label;           // "Excel 工作簿(*.xlsx)"
        QString extension;       // ".xlsx"
        ExportFormat format;
        bool csvUtf8 = false;
        QString formatWord;      // what DefaultExcelFormat remembers
    };
    static QVector<Filter> Filters(int excelVersion, int wpsVersion);
    // The filter preselected for the remembered format (index into Filters).
    static int PreselectedFilter(const QVector<Filter> &filters, const QString &defaultFormat);
    // The chosen name with the filter's extension: ".xls", ".xlsx", ".et" or
    // ".csv" at its end is replaced, anything else kept and the extension
    // appended.
    static QString ApplyExtension(const QString &fileName, const QString &extension);

private:
    static ExportOutcome Write(Dataset &dataset, const ExportParams &params, const ExportProgress &progress);
};
