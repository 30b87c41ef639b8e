/*
 * Builds receipt text and prints it by one of two routes. The port route writes raw GBK bytes,
 * with ESC @ and CRLF line ends, to a printer port. The driver route draws through a
 * PrinterDriver's paged paint device with ReceiptDriverRoute. Text for both passes through
 * GbkSafe, which turns code points GBK cannot hold into "?". Receipt collects rows of pieces: the
 * port route concatenates them, while the driver route draws each piece after the last and ends
 * the row with a line feed. PrintReceipt picks the route from the settings and reports failures
 * through Messages.
 */
#include "Receipt.h"

#include "DevicePort.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "db/ZvError.h"
#include "framework/TextHelpers.h"

#include <QFontMetrics>
#include <QPdfWriter>
#include <QStringEncoder>

namespace zv {

namespace {
// Used by a ReceiptDriverRoute given no driver. While it is null, PrinterNames is empty and driver
// printing fails with NoPrinterMessage.
PrinterDriver *g_driver = nullptr;
const QByteArray kLineEnd("\r\n");
const QByteArray kReset("\x1b@");

// GBK bytes of one code point, or empty when GBK has no place for it.
bool IsGbkCodePoint(QStringView cp)
{
    // ASCII passes without encoding. Other code points count as GBK when GB18030 encodes them in
    // one or two bytes, since its four-byte codes lie outside GBK.
    if (cp.size() == 1 && cp.at(0).unicode() < 0x80) return true;
    QStringEncoder enc("GB18030");
    const QByteArray b = enc.encode(cp);
    return b.size() <= 2 && !b.isEmpty();
}

template <typename F>
void ForEachCodePoint(const QString &text, F &&f)
{
    qsizetype i = 0;
    while (i < text.size()) {
        // A high surrogate followed by a low one is one code point; any other surrogate is taken
        // alone.
        const qsizetype step =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        f(QStringView(text).mid(i, step));
        i += step;
    }
}
} // namespace

QString GbkSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](QStringView cp) {
        if (IsGbkCodePoint(cp)) out += cp;
        else out += u'?';
    });
    return out;
}

QByteArray ReceiptBytes(const QString &text)
{
    return ToGbk(GbkSafe(text));
}

QString FitBytes(const QString &text, int width)
{
    QString out;
    int used = 0;
    bool full = false;
    ForEachCodePoint(GbkSafe(text), [&](QStringView cp) {
        if (full) return;
        // Width is counted in GBK bytes: 1 for ASCII and 2 for any other character left by
        // GbkSafe.
        const int len = cp.size() == 1 && cp.at(0).unicode() < 0x80 ? 1 : 2;
        // The first character that would overrun the width ends the fill. For example, "ab中文" in
        // width 5 gives "ab中" plus one space, since 文 would make 6.
        if (used + len > width) {
            full = true;
            return;
        }
        out += cp;
        used += len;
    });
    if (used < width) out += QString(width - used, u' ');
    return out;
}

QString FitBytesRight(const QString &text, int width)
{
    const QString safe = GbkSafe(text);
    const int len = GbkLength(safe);
    // Text as wide as the field or wider keeps its start and drops the rest. Shorter text is
    // padded on the left, so "12" in width 5 gives "   12".
    if (len >= width) return FitBytes(safe, width);
    return QString(width - len, u' ') + safe;
}

void Receipt::line(const QString &piece)
{
    // Adds the piece to the pieces already collected for the row and closes the row.
    m_open << piece;
    m_rows << m_open;
    m_open.clear();
}

void Receipt::center(const QString &text) { line(CenterText(text, kReceiptWidth)); }
void Receipt::separator() { line(RepeatText(QStringLiteral("-"), kReceiptWidth)); }

QVector<QStringList> Receipt::rows() const
{
    QVector<QStringList> r = m_rows;
    // A row with pieces but no ended line is included, so nothing collected is lost.
    if (!m_open.isEmpty()) r << m_open;
    return r;
}

ReceiptPrinterSettings ReceiptPrinterSettings::FromDevice(const DeviceSettings &d)
{
    ReceiptPrinterSettings s;
    s.present = d.是否有小票机;
    s.type = d.小票机类型;
    s.port = d.小票打印机端口;
    // Negative numbers are clamped to 0, and a font size of 0 or less becomes 10.
    s.printerIndex = d.小票机编号 < 0 ? 0 : d.小票机编号;
    s.printerName = d.小票机名称;
    s.fontSize = d.小票机打印字体 <= 0 ? 10 : d.小票机打印字体;
    s.feedLines = d.小票机走纸行数 < 0 ? 0 : d.小票机走纸行数;
    return s;
}

QByteArray PortReceiptBytes(const Receipt &receipt, int feedLines)
{
    // ESC @ resets the printer before the first row.
    QByteArray out = kReset + kLineEnd;
    for (const QStringList &row : receipt.rows()) {
        for (const QString &piece : row) out += ReceiptBytes(piece);
        out += kLineEnd;
    }
    // Each feed line is a bare CR followed by CRLF.
    for (int i = 0; i < feedLines; ++i) out += '\r' + kLineEnd;
    return out;
}

QString TestPrintHeading() { return CenterText(QStringLiteral("泽沃商品销售管理系统"), kReceiptWidth); }

QByteArray PortTestPrintBytes()
{
    QByteArray out = kReset + kLineEnd;
    out += '\n' + kLineEnd;
    out += ReceiptBytes(TestPrintHeading()) + kLineEnd;
    out += '\n' + kLineEnd;
    out += ReceiptBytes(QStringLiteral("    POS小票打印机打印测试")) + kLineEnd;
    for (int i = 0; i < 4; ++i) out += '\n' + kLineEnd;
    return out;
}

PrinterDriver *CurrentPrinterDriver() { return g_driver; }
PrinterDriver *SetPrinterDriver(PrinterDriver *driver)
{
    PrinterDriver *old = g_driver;
    g_driver = driver;
    return old;
}

std::unique_ptr<QPagedPaintDevice> PdfPrinterDriver::OpenPrinter(int index, bool landscape, QString *error)
{
    // The PDF driver offers one printer, index 0; any other index fails with an error text.
    if (index != 0) {
        if (error) *error = QStringLiteral("no printer %1").arg(index);
        return nullptr;
    }
    auto w = std::make_unique<QPdfWriter>(m_path);
    w->setResolution(300);
    // The page is 80 mm wide and 297 mm tall, with no margins, at 300 dpi.
    w->setPageSize(QPageSize(QSizeF(80, 297), QPageSize::Millimeter));
    w->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    w->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    w->setCreator(QStringLiteral("zvpos"));
    return w;
}

// --- Driver route --------------------------------------------------------------

ReceiptDriverRoute::ReceiptDriverRoute(PrinterDriver *driver) : m_driver(driver ? driver : g_driver) {}

ReceiptDriverRoute::~ReceiptDriverRoute()
{
    if (m_painter.isActive()) m_painter.end();
}

int ReceiptDriverRoute::PrinterCount() { return int(PrinterNames().size()); }
QStringList ReceiptDriverRoute::PrinterNames() { return m_driver ? m_driver->PrinterNames() : QStringList(); }

void ReceiptDriverRoute::BeginReceipt()
{
    // Failures are thrown as ZvError, so PrintByDriver and TestPrint handle them in one catch.
    if (!m_driver) throw ZvError(NoPrinterMessage());
    QString error;
    m_device = m_driver->OpenPrinter(Prt_PrinterIndex, Prt_IsHorizontal, &error);
    if (!m_device || !m_painter.begin(m_device.get()))
        throw ZvError(QStringLiteral("打印机无法开始打印") + (error.isEmpty() ? QString() : QStringLiteral("：") + error));
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(Prt_PrinterFontSize > 0 ? Prt_PrinterFontSize : 10);
    font.setBold(true);
    m_painter.setFont(font);
    const QFontMetrics fm(font, m_device.get());
    // The width of one full-width character; each GBK byte advances half of it, so pieces line up
    // on the receipt's byte grid.
    m_charWidth = fm.horizontalAdvance(QStringLiteral("我"));
    m_lineHeight = fm.height();
    m_ascent = fm.ascent();
    m_x = m_charWidth / 2;
    m_y = m_lineHeight;
    // A negative blank-line count becomes 1.
    if (Prt_BlankLinesForEnter < 0) Prt_BlankLinesForEnter = 1;
    if (Prt_BlankLinesForEnd < 0) Prt_BlankLinesForEnd = 1;
    m_lineCount = 0;
    m_pageBreakPending = false;
}

void ReceiptDriverRoute::PrintText(const QString &text)
{
    if (!m_painter.isActive()) throw ZvError(QStringLiteral("打印机没有开始打印"));
    // A break deferred by lineFeed happens here, just before the first text after it.
    if (m_pageBreakPending) {
        m_pageBreakPending = false;
        m_device->newPage();
        m_y = m_lineHeight;
        m_x = m_charWidth / 2;
    }
    const QString safe = GbkSafe(text);
    m_painter.drawText(m_x, m_y + m_ascent, safe);
    // For example, "ab中" is 4 GBK bytes, so with m_charWidth 40 x moves by 80.
    m_x += GbkLength(safe) * m_charWidth / 2;
}

void ReceiptDriverRoute::lineFeed(bool countLine)
{
    // Each line takes one and a third line heights, so a height of 30 moves y by 40.
    m_y += m_lineHeight / 3 + m_lineHeight;
    m_x = m_charWidth / 2;
    const int pageHeight = m_device ? m_device->height() : 0;
    if (Prt_PageLines > 0) {
        if (!countLine) return;
        ++m_lineCount;
        if (!m_inBreak && m_lineCount + Prt_BlankLinesForEnter + 1 >= Prt_PageLines) {
            m_inBreak = true;
            // Blank lines are fed uncounted, so they never start a break of their own.
            for (int i = 0; i < Prt_BlankLinesForEnter; ++i) lineFeed(false);
            m_inBreak = false;
            // The new sheet starts with the next text, so a receipt that
            // ends at a break leaves no empty sheet behind.
            m_pageBreakPending = true;
            m_lineCount = 0;
        }
    } else if (pageHeight > 0 && m_y + m_lineHeight > pageHeight) {
        // The paper of a driver has an end: go on on the next sheet rather
        // than drawing below it.
        m_device->newPage();
        m_y = m_lineHeight;
    }
}

void ReceiptDriverRoute::NewReceiptLine() { lineFeed(true); }

void ReceiptDriverRoute::PrintLine(const QString &text)
{
    PrintText(text);
    NewReceiptLine();
}

void ReceiptDriverRoute::EndReceipt(bool atPageBreak)
{
    const int n = atPageBreak ? Prt_BlankLinesForEnter : Prt_BlankLinesForEnd;
    // Trailing blank lines are uncounted and never start a page break.
    for (int i = 0; i < n; ++i) lineFeed(false);
    if (m_painter.isActive() && !m_painter.end()) throw ZvError(QStringLiteral("打印机无法完成打印"));
    m_device.reset();
}

// --- Printing --------------------------------------------------------------------

QString NoPrinterMessage()
{
    return QStringLiteral("选择[普通打印机]时，您得先给打印机安装打印机自带的驱动，不然不能使用");
}
QString PortReceiptErrorMessage() { return QStringLiteral("找不到POS小票打印机,是否您没有打开电源或是端口设置错误"); }
QString TestPrintErrorMessage() { return QStringLiteral("找不到该设置,是否您没有打开电源或是端口设置错误"); }

int ResolvePrinterIndex(const QStringList &names, int index, const QString &name)
{
    // A configured name found among the printers wins over the index. Otherwise the index is used,
    // a negative one as 0. For example, names {A, B}, index 3 and name "B" give 1.
    if (!name.isEmpty()) {
        const qsizetype at = names.indexOf(name);
        if (at >= 0) return int(at);
    }
    return index < 0 ? 0 : index;
}

namespace {
void PrintByDriver(const Receipt &receipt, const ReceiptPrinterSettings &printer)
{
    // A new route per copy, so each copy is its own print job.
    ReceiptDriverRoute route;
    const QStringList names = route.PrinterNames();
    if (names.isEmpty()) throw ZvError(NoPrinterMessage());
    route.Prt_PrinterIndex = ResolvePrinterIndex(names, printer.printerIndex, printer.printerName);
    route.Prt_PrinterFontSize = printer.fontSize;
    route.BeginReceipt();
    for (const QStringList &row : receipt.rows()) {
        // All but the last piece are drawn one after another. The last piece ends the row with a
        // counted line feed, and an empty row prints an empty line.
        for (qsizetype i = 0; i + 1 < row.size(); ++i) route.PrintText(row.at(i));
        route.PrintLine(row.isEmpty() ? QString() : row.last());
    }
    for (int i = 0; i < printer.feedLines; ++i) route.NewReceiptLine();
    route.PrintLine(QStringLiteral("  "));
    route.EndReceipt(false);
}
} // namespace

bool PrintReceipt(const Receipt &receipt, const ReceiptPrinterSettings &printer, int copies)
{
    // No receipt printer configured counts as success.
    if (!printer.present) return true;
    bool all = true;
    if (printer.usesDriver()) {
        try {
            // On the driver route the first failure stops the remaining copies. The port route
            // below tries every copy and shows a message for each failure.
            for (int i = 0; i < copies; ++i) PrintByDriver(receipt, printer);
        } catch (const ZvError &e) {
            Messages().error(e.message());
            all = false;
        }
        return all;
    }
    const QByteArray bytes = PortReceiptBytes(receipt, printer.feedLines);
    for (int i = 0; i < copies; ++i) {
        if (!WriteToPort(printer.port, bytes).isEmpty()) {
            Messages().error(PortReceiptErrorMessage());
            all = false;
        }
    }
    return all;
}

bool PrintReceipt(const Receipt &receipt, const DeviceSettings &device, int copies)
{
    return PrintReceipt(receipt, ReceiptPrinterSettings::FromDevice(device), copies);
}

bool PrintReceipt(const Receipt &receipt)
{
    if (!HasDM()) return false;
    // Without HasDM() nothing prints and the result is false. The number of copies comes from
    // Param.小票打印份数.
    return PrintReceipt(receipt, DM().Device, DM().Param.小票打印份数);
}

bool TestPrint(const ReceiptPrinterSettings &printer)
{
    // The port route writes the test bytes in one go. The driver route below draws the same
    // heading and line, with counted line feeds for the blank lines.
    if (!printer.usesDriver()) {
        if (!WriteToPort(printer.port, PortTestPrintBytes()).isEmpty()) {
            Messages().error(TestPrintErrorMessage());
            return false;
        }
        return true;
    }
    ReceiptDriverRoute route;
    const QStringList names = route.PrinterNames();
    // With driver printing and no printer, the message adds that other printer types need no
    // driver.
    if (names.isEmpty()) {
        Messages().error(NoPrinterMessage() + QStringLiteral("\n选择其它类型的就不用安装驱动"));
        return false;
    }
    try {
        route.Prt_PrinterIndex = ResolvePrinterIndex(names, printer.printerIndex, printer.printerName);
        route.Prt_PrinterFontSize = printer.fontSize;
        route.BeginReceipt();
        route.NewReceiptLine();
        route.NewReceiptLine();
        route.PrintLine(TestPrintHeading());
        route.PrintLine(QStringLiteral("    POS小票打印机打印测试"));
        route.NewReceiptLine();
        route.NewReceiptLine();
        route.PrintLine(QStringLiteral("  "));
        route.EndReceipt(false);
    } catch (const ZvError &e) {
        Messages().error(e.message());
        return false;
    }
    return true;
}

} // namespace zv
