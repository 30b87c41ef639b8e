#pragma once
// The receipt engine: what a receipt says (Receipt), how it is laid out by
// byte width, and the two ways it reaches paper: raw bytes to a POS printer
// on a port, or a printer driver (ReceiptDriverRoute).
//
// A window that prints builds a Receipt and calls PrintReceipt:
//     zv::Receipt r;
//     r.center(DM().Param.小票标题1);
//     r.separator();
//     r.text(zv::FitBytes("可乐", 16)); r.text(zv::FitBytesRight("2", 6)); r.line(zv::FitBytesRight("6.00", 10));
//     zv::PrintReceipt(r, DM().Device, DM().Param.小票打印份数);
#include <QByteArray>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

struct DeviceSettings;

namespace zv {

// Columns of a receipt line on a POS printer (single-byte characters).
inline constexpr int kReceiptWidth = 32;

// The text with every character that the GBK code page cannot hold replaced
// by "?" (such characters would otherwise take four bytes).
QString GbkSafe(const QString &text);
// GBK bytes of a receipt text (after GbkSafe).
QByteArray ReceiptBytes(const QString &text);
// A column exactly `width` bytes wide: the text cut to the width, then
// blanks appended. A Chinese character that would be split is replaced by
// a blank.
QString FitBytes(const QString &text, int width);
// The same with the blanks in front (amounts and quantities).
QString FitBytesRight(const QString &text, int width);

// The content of a receipt: rows, each made of column pieces.
class Receipt {
public:
    // A column piece; the row goes on.
    void text(const QString &piece) { m_open << piece; }
    // The last piece of a row; the row ends.
    void line(const QString &piece = QString());
    // A title or footer line centred in the receipt width.
    void center(const QString &text);
    // A line of dashes across the receipt.
    void separator();
    // Rows so far (a row still open is included).
    QVector<QStringList> rows() const;
    bool isEmpty() const { return m_rows.isEmpty() && m_open.isEmpty(); }

private:
    QVector<QStringList> m_rows;
    QStringList m_open;
};

// The receipt printer settings of the workstation.
struct ReceiptPrinterSettings {
    bool present = false;
    QString type;            // "POS小票机" or "普通打印机"
    QString port;            // port route
    int printerIndex = 0;    // driver route: position in the printer list
    QString printerName;     // driver route: preferred when still installed
    int fontSize = 10;
    int feedLines = 0;
    // Any type containing "普通" prints through the printer driver.
    bool usesDriver() const { return type.contains(QStringLiteral("普通")); }
    static ReceiptPrinterSettings FromDevice(const DeviceSettings &device);
};

// --- Port route ------------------------------------------------------------
// ESC "@" and a line end, the rows (pieces written one after the other, a
// line end after each row), then one CR and a line end per feed line.
QByteArray PortReceiptBytes(const Receipt &receipt, int feedLines);
// The test page: ESC "@", LF, heading, LF, "    POS小票打印机打印测试", four LF,
// each followed by CR LF.
QByteArray PortTestPrintBytes();
QString TestPrintHeading();

// --- Driver route ----------------------------------------------------------
// The machine's printers. The window layer installs the one over the
// operating system's printers; tests may install a PDF writer.
class PrinterDriver {
public:
    virtual ~PrinterDriver() = default;
    virtual QStringList PrinterNames() = 0;
    // A device on which a document begins when a painter starts on it; null
    // (and *error) when the printer cannot be used.
    virtual std::unique_ptr<QPagedPaintDevice> OpenPrinter(int index, bool landscape, QString *error) = 0;
};
PrinterDriver *CurrentPrinterDriver();
PrinterDriver *SetPrinterDriver(PrinterDriver *driver);

// Writes each document to a PDF file (a preview, or a test's printer).
class PdfPrinterDriver : public PrinterDriver {
public:
    explicit PdfPrinterDriver(const QString &path, const QString &name = QStringLiteral("PDF"))
        : m_path(path), m_name(name) {}
    QStringList PrinterNames() override { return {m_name}; }
    std::unique_ptr<QPagedPaintDevice> OpenPrinter(int index, bool landscape, QString *error) override;

private:
    QString m_path, m_name;
};

// Prints text lines through a printer driver, laid out by byte width: a
// Chinese character advances one character width, an ASCII character half
// of it. Failures raise ZvError.
class ReceiptDriverRoute {
public:
    explicit ReceiptDriverRoute(PrinterDriver *driver = nullptr);
    ~ReceiptDriverRoute();

    int Prt_PrinterIndex = 0;
    bool Prt_IsHorizontal = false;
    int Prt_PrinterFontSize = 10;
    int Prt_PageLines = -1;
    int Prt_BlankLinesForEnter = 1;
    int Prt_BlankLinesForEnd = 3;

    int PrinterCount();
    QStringList PrinterNames();

    void BeginReceipt();
    void PrintText(const QString &text);
    void NewReceiptLine();
    void PrintLine(const QString &text);
    void EndReceipt(bool atPageBreak);

    int charWidth() const { return m_charWidth; }
    int lineHeight() const { return m_lineHeight; }
    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    void lineFeed(bool countLine);
    PrinterDriver *m_driver;
    std::unique_ptr<QPagedPaintDevice> m_device;
    QPainter m_painter;
    int m_charWidth = 0, m_lineHeight = 0, m_ascent = 0, m_x = 0, m_y = 0, m_lineCount = 0;
    bool m_inBreak = false;
    bool m_pageBreakPending = false;
};

// --- Printing ----------------------------------------------------------------
QString NoPrinterMessage();          // no printer installed (driver route)
QString PortReceiptErrorMessage();   // "找不到POS小票打印机,..."
QString TestPrintErrorMessage();     // "找不到该设置,..."

// Prints the receipt `copies` times by the configured route and shows any
// failure: on the port route once per copy, on the driver route once (the
// remaining copies are dropped). True when every copy printed. Nothing is
// printed when no receipt printer is configured.
bool PrintReceipt(const Receipt &receipt, const ReceiptPrinterSettings &printer, int copies);
bool PrintReceipt(const Receipt &receipt, const DeviceSettings &device, int copies);
// The same with the settings of the run: DM().Device and "小票打印份数".
bool PrintReceipt(const Receipt &receipt);
// The printer index to use: the named printer when it is still installed,
// else the stored index.
int ResolvePrinterIndex(const QStringList &names, int index, const QString &name);
// The test print of the parameter window; shows its messages. True when printed.
bool TestPrint(const ReceiptPrinterSettings &printer);

} // namespace zv
