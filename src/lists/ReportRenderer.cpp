/*
 * Lays out a ReportDefinition on fixed-size pages and paints them for previews, printers and PDF
 * files. The constructor sets the fonts, metrics and column widths once, in the units of
 * PageSize(). Pagination is lazy: ensurePage extends the row ranges in m_starts and m_ends only as
 * far as the page asked for, and pageCount runs it to the end. paintPage draws one page from those
 * ranges. pageImage, print and writePdf only scale the painter to their device before calling it.
 * The totals line always goes on the last page, which can be an extra page holding nothing else.
 */
#include "lists/ReportRenderer.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
// The margin on every side of the page, in page units.
constexpr double kMargin = 36.0;
// Memo cells wrap at word breaks; headings may break anywhere, so a narrow column still shows its
// whole heading.
const int kWrap = Qt::TextWordWrap;
const int kHeadWrap = Qt::TextWrapAnywhere;

QFont ReportFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setStyleHint(QFont::SansSerif);
    // The size is set in pixels of page units, so text scales with the painter like everything
    // else.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

ReportRenderer::ReportRenderer(ReportDefinition definition) : m_def(std::move(definition))
{
    m_titleFont = ReportFont(16, true);
    m_headFont = ReportFont(10, true);
    m_bodyFont = ReportFont(10, false);
    const QSizeF page = PageSize();
    m.left = kMargin;
    m.top = kMargin;
    // The footer takes the last line above the bottom margin, so body rows must end above footTop.
    m.width = page.width() - 2 * kMargin;
    m.bottom = page.height() - kMargin;
    m.titleH = QFontMetricsF(m_titleFont).height() + 10;
    m.headH = QFontMetricsF(m_headFont).height() + 6;
    m.lineH = QFontMetricsF(m_bodyFont).height() + 4;
    m.footTop = m.bottom - m.lineH;
    // A definition without columns gets one default column, so the width and paint loops always
    // have a column.
    if (m_def.columns.isEmpty()) m_def.columns << ReportColumn{};
    // Widths need m.width, and the heading height below needs the widths, which fixes this order.
    computeWidths();
    // A heading wider than its column wraps: the heading band grows.
    const QFontMetricsF head(m_headFont);
    for (int c = 0; c < m_def.columns.size(); ++c) {
        // Width minus 4 matches the 2-unit padding on each side that paintRow uses; the band keeps
        // 6 units of padding below its tallest wrapped heading.
        const QRectF r = head.boundingRect(QRectF(0, 0, m_widths[c] - 4, 1e6), kHeadWrap, m_def.columns[c].heading);
        m.headH = std::max(m.headH, r.height() + 6);
    }
}

QVector<double> ReportRenderer::columnWidths() const { return m_widths; }

// Every column gets the width its values need (measured over the first
// rows; memo columns and headings may wrap, so they need only their widest
// character). Room left over widens the columns whose headings would wrap,
// then goes to the memo columns (else to all) by weight. When the values do
// not fit, the text columns give way, never below their widest character;
// keys and amounts give way only when nothing else can.
void ReportRenderer::computeWidths()
{
    const int n = int(m_def.columns.size());
    const QFontMetricsF body(m_bodyFont), head(m_headFont);
    // Only the first 500 rows are measured, to bound the cost on long reports.
    const int sample = int(std::min<qsizetype>(m_def.rows.size(), 500));
    QVector<double> need(n, 0.0), heading(n, 0.0), floor(n, 0.0);
    const auto widestChar = [](const QFontMetricsF &fm, const QString &t) {
        double w = 0;
        for (const QChar c : t) w = std::max(w, fm.horizontalAdvance(c));
        return w;
    };
    for (int c = 0; c < n; ++c) {
        const ReportColumn &col = m_def.columns[c];
        heading[c] = head.horizontalAdvance(col.heading) + 8;
        // The floor is the widest heading character, or the width of "00" in the body font when
        // that is wider, plus 8 units of padding.
        floor[c] = std::max(widestChar(head, col.heading), body.horizontalAdvance(QStringLiteral("00"))) + 8;
        need[c] = floor[c];
        for (int r = 0; r < sample; ++r) {
            // Band rows span the whole width, so they do not widen any column.
            if (c >= m_def.rows[r].size() || m_def.kindOf(r) == ReportRowKind::Band) continue;
            const QString &t = m_def.rows[r][c];
            // A memo column asks for four of its widest character, capped at a quarter of the page
            // width.
            need[c] = std::max(need[c], (col.memo ? widestChar(body, t) * 4 : body.horizontalAdvance(t)) + 8);
        }
        if (col.memo) need[c] = std::min(need[c], m.width * 0.25);
    }
    m_widths = need;
    double total = 0;
    for (double w : m_widths) total += w;
    if (total > m.width) {
        // Too wide: the text columns give way, then the keys and amounts.
        const auto kept = [&](int c) { return m_def.columns[c].key || m_def.columns[c].alignRight; };
        // First pass: the columns that are not kept; second pass: the keys and right-aligned
        // columns. Example: 100 over with 400 of room above the floors gives a cut of 0.25, so
        // each column loses a quarter of its room. With only 80 of room the cut is 1, every column
        // drops to its floor, and the remaining 20 fall to the kept columns.
        for (const bool keys : {false, true}) {
            double over = total - m.width, room = 0;
            for (int c = 0; c < n; ++c)
                if (kept(c) == keys) room += m_widths[c] - floor[c];
            if (over <= 0 || room <= 0) continue;
            const double cut = std::min(1.0, over / room);
            for (int c = 0; c < n; ++c)
                if (kept(c) == keys) {
                    const double d = (m_widths[c] - floor[c]) * cut;
                    m_widths[c] -= d;
                    total -= d;
                }
        }
        // The leftover room is not handed out here. When both passes reach the floors, the columns
        // can still be wider than the page.
        return;
    }
    // Headings whole where there is room.
    double spare = m.width - total, want = 0;
    for (int c = 0; c < n; ++c) want += std::max(0.0, heading[c] - m_widths[c]);
    if (want > 0) {
        // Example: 30 to spare against a shortfall of 60 gives each wrapping heading half of what
        // it lacks.
        const double share = std::min(1.0, spare / want);
        for (int c = 0; c < n; ++c) {
            const double d = std::max(0.0, heading[c] - m_widths[c]) * share;
            m_widths[c] += d;
            spare -= d;
        }
    }
    // The rest to the memo columns, else to every column, by weight.
    bool anyMemo = false;
    for (const ReportColumn &col : m_def.columns) anyMemo = anyMemo || col.memo;
    double weights = 0;
    for (const ReportColumn &col : m_def.columns)
        if (col.memo || !anyMemo) weights += col.weight > 0 ? col.weight : 1.0;
    if (spare > 0 && weights > 0)
        for (int c = 0; c < n; ++c) {
            const ReportColumn &col = m_def.columns[c];
            if (col.memo || !anyMemo) m_widths[c] += spare * (col.weight > 0 ? col.weight : 1.0) / weights;
        }
}

double ReportRenderer::rowHeight(int row) const
{
    // Bands and headings rows have fixed heights; only detail rows are measured.
    if (m_def.kindOf(row) == ReportRowKind::Band) return m.lineH + 2;
    if (m_def.kindOf(row) == ReportRowKind::Headings) return m.headH;
    const QStringList &cells = m_def.rows[row];
    double h = m.lineH;
    const QVector<double> &w = m_widths;
    const QFontMetricsF fm(m_bodyFont);
    for (int c = 0; c < m_def.columns.size() && c < cells.size(); ++c) {
        // Only memo cells can make a detail row taller than one line; the others are elided by
        // paintRow.
        if (!m_def.columns[c].memo || cells[c].isEmpty()) continue;
        const QRectF r = fm.boundingRect(QRectF(0, 0, w[c] - 4, 1e7), kWrap, cells[c]);
        h = std::max(h, r.height() + 4);
    }
    // A row never needs more than a whole page body.
    return std::min(h, m.footTop - bodyTop() - 2);
}

// Pages are built in order, each starting at the previous end. Each page takes at least one row (r
// > start), so a row as tall as the body cannot stall the loop. When the totals line does not fit
// below the last row, an empty range (n, n) adds a page for it. With no rows at all, one empty
// page is made. Returns false for an index past the last page.
bool ReportRenderer::ensurePage(int index)
{
    const int n = int(m_def.rows.size());
    const double top = bodyTop();
    const double limit = m.footTop - 2;
    while (!m_complete && m_starts.size() <= index) {
        const int start = m_ends.isEmpty() ? 0 : m_ends.last();
        double y = top;
        int r = start;
        while (r < n) {
            const double h = rowHeight(r);
            if (y + h > limit && r > start) break;
            y += h;
            ++r;
        }
        m_starts << start;
        m_ends << r;
        if (r >= n) {
            if (!m_def.totals.isEmpty() && y + m.lineH > limit && r > start) {
                m_starts << n;
                m_ends << n;
            }
            m_complete = true;
        }
    }
    return index < m_starts.size();
}

int ReportRenderer::pageCount()
{
    while (!m_complete) ensurePage(int(m_starts.size()));
    return int(m_starts.size());
}

// Estimates without paginating, counting every row as one line. Example: a body of 700 and lines
// of 20 give 35 rows a page, so 100 rows give 3 pages. Memo rows, bands, headings rows and a
// totals page make the real count differ.
int ReportRenderer::estimatedPages() const
{
    const double body = m.footTop - 2 - bodyTop();
    const int perPage = std::max(1, int(body / m.lineH));
    return std::max<qsizetype>(1, (m_def.rows.size() + perPage - 1) / perPage);
}

// Draws in the painter's current font, so callers set the font first. Missing cells are drawn
// blank; plain cells stay on one line and are elided at the right to fit.
void ReportRenderer::paintRow(QPainter &p, const QStringList &cells, double y, double h, const QVector<double> &w,
                              bool headings) const
{
    double x = m.left;
    for (int c = 0; c < m_def.columns.size(); ++c) {
        const QString text = c < cells.size() ? cells[c] : QString();
        const QRectF cell(x + 2, y + 2, w[c] - 4, h - 4);
        const ReportColumn &col = m_def.columns[c];
        int flags = (col.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        if (headings) {
            p.drawText(cell, flags | kHeadWrap, text);
        } else if (col.memo) {
            p.drawText(cell, flags | kWrap, text);
        } else {
            const QString shown = QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, cell.width());
            p.drawText(cell, flags | Qt::TextSingleLine, shown);
        }
        x += w[c];
    }
}

void ReportRenderer::paintPage(QPainter &p, int index)
{
    // A page past the end draws nothing; this call also paginates up to the page.
    if (!ensurePage(index)) return;
    const QVector<double> w = columnWidths();
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), PageSize()));
    p.setPen(Qt::black);

    // Title band: the title, and the print date at the right.
    p.setFont(m_titleFont);
    const QRectF titleRect(m.left, m.top, m.width, m.titleH - 6);
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, m_def.title);
    p.setFont(m_bodyFont);
    const QString printDate = QStringLiteral("打印日期：") + m_def.printDate.toString(QStringLiteral("yyyy-MM-dd"));
    // The print date shares the title's rectangle, at its bottom right.
    if (!m_def.printDateInFooter) p.drawText(titleRect, Qt::AlignRight | Qt::AlignBottom, printDate);

    // Column headings.
    double y = m.top + m.titleH;
    if (m_def.pageHeadings) {
        p.setFont(m_headFont);
        QStringList headings;
        for (const ReportColumn &c : m_def.columns) headings << c.heading;
        paintRow(p, headings, y, m.headH, w, true);
        p.drawLine(QPointF(m.left, y), QPointF(m.left + m.width, y));
        y += m.headH;
    }
    // A line is drawn under the headings, or under the title band when there are no page headings.
    p.drawLine(QPointF(m.left, y), QPointF(m.left + m.width, y));

    // Detail lines (and the bands and headings rows between them).
    for (int r = m_starts[index]; r < m_ends[index]; ++r) {
        const double h = rowHeight(r);
        switch (m_def.kindOf(r)) {
        case ReportRowKind::Band:
            p.setFont(m_headFont);
            p.drawText(QRectF(m.left + 2, y + 3, m.width - 4, h - 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       m_def.rows[r].value(0));
            break;
        case ReportRowKind::Headings:
            p.setFont(m_headFont);
            paintRow(p, m_def.rows[r], y, h, w, true);
            p.drawLine(QPointF(m.left, y + h), QPointF(m.left + m.width, y + h));
            break;
        case ReportRowKind::Detail:
            p.setFont(m_bodyFont);
            paintRow(p, m_def.rows[r], y, h, w);
            break;
        }
        y += h;
    }
    // Painting the final page has run ensurePage to completion, so m_complete holds there and the
    // totals land only on that page.
    const bool last = m_complete && index == m_starts.size() - 1;
    if (last && !m_def.totals.isEmpty()) {
        p.drawLine(QPointF(m.left, y), QPointF(m.left + m.width, y));
        p.setFont(m_headFont);
        p.drawText(QRectF(m.left + 2, y + 2, m.width - 4, m.lineH - 2), Qt::AlignLeft | Qt::AlignTop, m_def.totals);
    }

    // Page footer.
    p.setFont(m_bodyFont);
    p.drawText(QRectF(m.left, m.footTop, m.width, m.lineH), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("第%1页").arg(index + 1));
    if (m_def.printDateInFooter)
        p.drawText(QRectF(m.left, m.footTop, m.width, m.lineH), Qt::AlignRight | Qt::AlignVCenter, printDate);
    p.restore();
}

QImage ReportRenderer::pageImage(int index, double scale)
{
    const QSizeF page = PageSize();
    // The image is the page times scale in pixels; the painter is scaled to match, so paintPage
    // draws in page units.
    QImage img(int(page.width() * scale), int(page.height() * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    paintPage(p, index);
    return img;
}

bool ReportRenderer::print(QPagedPaintDevice &device, int from, int to)
{
    // Always A4 with no margins, whatever the device had; x and y are scaled separately to fill
    // the device.
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&device)) return false;
    const double sx = device.width() / PageSize().width();
    const double sy = device.height() / PageSize().height();
    // The loop stops at `to` or at the first page that does not exist; newPage comes only between
    // pages.
    for (int i = from; i <= to && ensurePage(i); ++i) {
        if (i > from) device.newPage();
        p.save();
        p.scale(sx, sy);
        paintPage(p, i);
        p.restore();
    }
    // Returns false when painting cannot begin, otherwise whatever ending the painter reports.
    return p.end();
}

bool ReportRenderer::writePdf(const QString &path, QString *error)
{
    QPdfWriter writer(path);
    // The resolution is 300 dots per inch; pageCount paginates the whole report, so every page is
    // written.
    writer.setResolution(300);
    writer.setTitle(m_def.title);
    writer.setCreator(QStringLiteral("泽沃商品销售管理系统"));
    const int last = pageCount() - 1;
    if (!print(writer, 0, last)) {
        if (error) *error = QStringLiteral("无法写入文件：%1").arg(path);
        return false;
    }
    // The error text is set only when printing fails; success also requires the file to exist
    // afterwards.
    return QFileInfo::exists(path);
}
