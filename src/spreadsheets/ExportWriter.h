#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// One value as a spreadsheet keeps it. Text stays text (codes keep their
// leading zeros), amounts are numbers shown "0.00", dates are dates.
struct ExportCell {
    enum Kind : quint8 { Empty, Text, Number, Money, Date, DateTime };
    Kind kind = Empty;
    double number = 0;   // Number and Money; Date and DateTime: the day serial (days since 1899-12-30)
    QString text;        // Text: the text; a number only when the double cannot hold it exactly

    // Width in character cells (a CJK character counts two), for column widths.
    int displayWidth() const;
    // A number or date as the list shows it, in ASCII: amounts "0.00",
    // whole numbers without a fraction, other numbers to 15 significant
    // digits, dates "yyyy-MM-dd" and times "yyyy-MM-dd hh:mm:ss". buf holds
    // at least kNumberTextSize bytes; returns the length (0 for other kinds).
    static constexpr int kNumberTextSize = 40;
    int numberText(char *buf) const;
};

// A file format behind the export. The writer gets the temporary file it
// writes; the caller renames it to the target at the end. Every failure
// raises ZvError.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    // Starts the file: sheetName names the sheet, captions the header row.
    virtual void begin(const QString &path, const QString &sheetName, const QStringList &captions) = 0;
    // Before begin: the file written becomes the workbook at path (which is
    // only read) with the new sheet added after its sheets, made the active
    // one. Returns the names of the workbook's sheets, so the caller can
    // name the new one apart. Raises ZvError when the file is not a workbook
    // of this writer's format that can be added to. Writers of formats that
    // hold one table (CSV) raise always.
    virtual QStringList addToWorkbook(const QString &path);
    virtual void addRow(const QVector<ExportCell> &cells) = 0;
    // Completes the file.
    virtual void finish() = 0;
    // Stops without completing; the caller deletes the file.
    virtual void abandon() = 0;
};

// Widest column the spreadsheet writers set, in character cells.
constexpr int kExportMaxColumnWidth = 60;
// The longest text a spreadsheet cell holds.
constexpr int kExportMaxCellText = 32767;

// The header fill of the spreadsheets: a light blue, RGB.
constexpr unsigned kExportHeaderFill = 0xA5CBF1;
