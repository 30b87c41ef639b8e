#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// One cell as the file keeps it: a text, a number, or a date (a number the
// cell's format shows as a date). Formula cells give their last result.
struct SheetCell {
    enum Kind : quint8 { Empty, Text, Number, Date };
    Kind kind = Empty;
    QString text;        // Text
    double number = 0;   // Number; Date: the day serial (days since 1899-12-30)

    static SheetCell fromText(const QString &t) { SheetCell c; c.kind = Text; c.text = t; return c; }
    static SheetCell fromNumber(double n) { SheetCell c; c.kind = Number; c.number = n; return c; }
    static SheetCell fromSerial(double serial) { SheetCell c; c.kind = Date; c.number = serial; return c; }

    // The value as a text: texts as they are; whole numbers without a
    // fraction, others to 15 significant digits; dates "yyyy-MM-dd", with
    // " hh:mm:ss" when the time is not midnight.
    QString toText() const;
    // The date and time of a Date cell as written in the sheet (a wall-clock
    // time, given in UTC so that no zone moves it); invalid for other kinds.
    QDateTime toDateTime() const;
    // Empty, or a text of nothing but blanks (full-width ones included).
    bool isBlank() const;
};

// A row of a sheet with its number in the sheet (1 = the first row).
struct SheetRow {
    int number = 0;
    QVector<SheetCell> cells;   // column A first; trailing empty cells left off
};

// Reads the sheets of a spreadsheet file: an Excel workbook (.xlsx, read
// through ZipReader and XmlTags), an Excel 97-2003 workbook (.xls, read
// through XlsCompoundFile and XlsWorkbook) or a comma-separated text
// (GB18030, or UTF-8 with or without a byte-order mark). The kind is told by
// the file's first bytes, never by its name. Texts of a comma-separated file
// lose the apostrophe the export puts before texts a spreadsheet would run
// as formulas.
//
//   SheetReader r;
//   r.open(path);                        // raises ZvError
//   for (int i = 0; i < r.sheetNames().size(); ++i)
//       for (const SheetRow &row : r.rows(i)) ...
class SheetReader {
public:
    enum class Kind { Xlsx, Xls, Csv };

    SheetReader();
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    // Opens the file. A file that cannot be read, or is neither a workbook
    // nor text, raises ZvError with "您所打开的EXCEL文件有误,不能识别" and the
    // file name.
    void open(const QString &path);
    Kind kind() const { return m_kind; }
    // The sheets in the workbook's order; a comma-separated file has one,
    // named after the file ("goods#csv").
    const QStringList &sheetNames() const { return m_names; }
    // The rows of a sheet that hold a value, in order, with at most
    // maxColumns cells each. Raises ZvError (as open) for a damaged sheet.
    QVector<SheetRow> rows(int sheet, int maxColumns = 256);

    // The message for a file that is not a spreadsheet we can read.
    static QString UnreadableMessage(const QString &path);
    // The largest file read (a workbook's part, a text file).
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    // Splits comma-separated text into rows of fields (quoted fields may
    // hold commas, doubled quotes and line breaks).
    static QVector<QStringList> ParseCsv(const QString &text);
    // Decodes a text file: UTF-8 after a byte-order mark or when the bytes
    // are valid UTF-8, else GB18030.
    static QString DecodeText(const QByteArray &bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Kind m_kind = Kind::Csv;
    QString m_path;
    QStringList m_names;
};
