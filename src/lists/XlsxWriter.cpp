/*
 * Writes an .xlsx export through libxlsxwriter in its constant-memory mode. begin creates the
 * workbook and its one sheet, builds the cell formats and writes the captions in row 0. addRow
 * writes each later row at m_row and widens the column widths it remembers. finish sets those
 * widths and closes the workbook, which writes the file; abandon frees an unfinished workbook
 * without writing it. Every library error becomes a ZvError naming the file, the step and the
 * library's message.
 */
#include "XlsxWriter.h"

#include "db/ZvError.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

// A writer destroyed before finish frees its workbook, so no file is written; after finish m_book
// is null and this does nothing.
XlsxWriter::~XlsxWriter() { abandon(); }

// what names the step in the message: "header", "cell" or "close" in this file.
void XlsxWriter::check(int error, const char *what)
{
    if (error == LXW_NO_ERROR) return;
    throw ZvError(QStringLiteral("写入文件 %1 失败 (%2: %3)")
                      .arg(m_path, QString::fromLatin1(what), QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void XlsxWriter::begin(const QString &path, const QString &sheetName, const QStringList &captions)
{
    m_path = path;
    const QByteArray file = QFile::encodeName(path);
    // Rows wait in a temporary file beside the target, not in a small /tmp.
    QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(file.constData(), &options);
    if (!m_book) throw ZvError(QStringLiteral("不能创建文件 %1").arg(path));
    const QByteArray name = sheetName.toUtf8();
    m_sheet = workbook_add_worksheet(m_book, name.constData());
    if (!m_sheet) throw ZvError(QStringLiteral("不能创建工作表 %1").arg(sheetName));

    const auto cellFormat = [&](const char *numFormat) {
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_size(f, 10);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, LXW_COLOR_BLACK);
        if (numFormat) format_set_num_format(f, numFormat);
        return f;
    };
    m_text = cellFormat(nullptr);
    // Plain numbers share the text format: size 10 and a thin black border, with no number format.
    m_number = m_text;
    m_money = cellFormat("0.00");
    m_date = cellFormat("yyyy-mm-dd");
    m_dateTime = cellFormat("yyyy-mm-dd hh:mm:ss");
    m_header = cellFormat(nullptr);
    format_set_bold(m_header);
    format_set_align(m_header, LXW_ALIGN_CENTER);
    format_set_align(m_header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(m_header, LXW_PATTERN_SOLID);
    format_set_bg_color(m_header, kExportHeaderFill);

    // Widths start at the captions' display widths. Only columns with a caption are tracked, so
    // cells beyond them never widen anything.
    m_widths.fill(0, captions.size());
    for (int c = 0; c < captions.size(); ++c) {
        ExportCell cell{ExportCell::Text, 0, captions[c]};
        m_widths[c] = cell.displayWidth();
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), captions[c].toUtf8().constData(), m_header),
              "header");
    }
    m_row = 1;
}

void XlsxWriter::addRow(const QVector<ExportCell> &cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        const ExportCell &cell = cells[c];
        const lxw_col_t col = lxw_col_t(c);
        lxw_error e = LXW_NO_ERROR;
        switch (cell.kind) {
        case ExportCell::Empty: e = worksheet_write_blank(m_sheet, m_row, col, m_text); break;
        case ExportCell::Text:
            // Texts longer than kExportMaxCellText are cut to that length before they are written.
            e = worksheet_write_string(m_sheet, m_row, col, cell.text.left(kExportMaxCellText).toUtf8().constData(),
                                       m_text);
            break;
        case ExportCell::Number: e = worksheet_write_number(m_sheet, m_row, col, cell.number, m_number); break;
        case ExportCell::Money: e = worksheet_write_number(m_sheet, m_row, col, cell.number, m_money); break;
        case ExportCell::Date: e = worksheet_write_number(m_sheet, m_row, col, cell.number, m_date); break;
        case ExportCell::DateTime: e = worksheet_write_number(m_sheet, m_row, col, cell.number, m_dateTime); break;
        }
        check(e, "cell");
        if (c < m_widths.size()) m_widths[c] = std::max(m_widths[c], cell.displayWidth());
    }
    ++m_row;
}

// Each column gets its widest display width plus 2, capped at kExportMaxColumnWidth: a widest
// width of 8 gives 10 unless the cap is lower.
void XlsxWriter::finish()
{
    // The column widths go into the sheet when it is assembled at the end,
    // so they can follow every row.
    for (int c = 0; c < m_widths.size(); ++c)
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::min(m_widths[c] + 2, kExportMaxColumnWidth),
                             nullptr);
    // m_book is cleared before closing, so a close that throws leaves nothing for abandon or the
    // destructor to free a second time.
    lxw_workbook *book = m_book;
    m_book = nullptr;
    check(workbook_close(book), "close");
}

void XlsxWriter::abandon()
{
    if (m_book) lxw_workbook_free(m_book);
    m_book = nullptr;
}
