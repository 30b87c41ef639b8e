/*
 * Reads goods rows into label items, expands them into one goods-row index per label position, and
 * draws those positions sheet by sheet. CopiesFor, PositionCount and Positions turn a print mode,
 * a fixed count and a skip count into the position list, with -1 for an empty position. Renderer
 * keeps its own layout, items and positions, pages the positions by the layout's labels per sheet,
 * and draws the visible fields of each label. Bar-code drawings are cached by code text. print,
 * writePdf and pageImage all go through paintPage, which scales millimetres by the dots per
 * millimetre each caller passes.
 */
#include "LabelSheet.h"

#include "db/Database.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <cmath>

namespace LabelSheet {

QList<LabelItem> LoadItems(Database &db, const SqlFragment &where, const QString &order)
{
    QString sql = QStringLiteral("SELECT \"编号\",\"名称\",\"条形码\",\"零售价\",\"库存数量\" FROM \"商品档案\"");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.sql;
    // An empty or blank order falls back to sorting by 编号; any other text is appended as it is.
    sql += QStringLiteral(" ORDER BY ") + (order.trimmed().isEmpty() ? QStringLiteral("\"编号\"") : order);
    QList<LabelItem> items;
    QSqlQuery q = db.stream(sql, where.params);
    while (q.next()) {
        LabelItem it;
        it.编号 = q.value(0).toString();
        it.名称 = q.value(1).toString();
        it.条形码 = q.value(2).toString().trimmed();
        it.零售价 = Money::fromVariant(q.value(3));
        it.库存数量 = q.value(4).toDouble();
        items << it;
    }
    return items;
}

int CopiesFor(const LabelItem &item, LabelMode mode, int fixedCount)
{
    switch (mode) {
    case LabelMode::Single: return 1;
    case LabelMode::ByStock: {
        const double whole = std::floor(item.库存数量);
        // Only the whole part of the stock counts, and values over 2e9 are clamped so the count
        // fits an int: stock 3.7 gives 3, and -2 gives 0.
        return whole <= 0 ? 0 : whole > 2e9 ? 2000000000 : int(whole);
    }
    case LabelMode::Fixed: return qMax(0, fixedCount);
    case LabelMode::Cancelled: break;
    }
    return 0;
}

qint64 PositionCount(const QList<LabelItem> &items, LabelMode mode, int fixedCount, int skip)
{
    if (mode == LabelMode::Cancelled) return 0;
    // The sum is kept in 64 bits so that many rows with large stock cannot overflow it. A negative
    // skip counts as 0, just as the loop in Positions adds nothing for it.
    qint64 n = qMax(0, skip);
    for (const LabelItem &it : items) n += CopiesFor(it, mode, fixedCount);
    return n;
}

QList<int> Positions(const QList<LabelItem> &items, LabelMode mode, int fixedCount, int skip)
{
    QList<int> r;
    if (mode == LabelMode::Cancelled) return r;
    // Skipped positions come first, so printing starts further along a partly used sheet: skip 3
    // with two rows of 2 copies each gives -1,-1,-1,0,0,1,1.
    for (int i = 0; i < skip; ++i) r << -1;
    for (int i = 0; i < items.size(); ++i) {
        const int n = CopiesFor(items[i], mode, fixedCount);
        for (int c = 0; c < n; ++c) r << i;
    }
    return r;
}

LabelItem SampleItem()
{
    LabelItem it;
    it.编号 = QStringLiteral("00010000001");
    it.名称 = QStringLiteral("农夫山泉矿泉水550ml");
    it.条形码 = QStringLiteral("6901234567892");
    it.零售价 = Money::fromFen(250);
    it.库存数量 = 1;
    return it;
}

Renderer::Renderer(const LabelLayout &layout, const QList<LabelItem> &items, const QList<int> &positions)
    : m_layout(layout), m_items(items), m_positions(positions)
{
}

int Renderer::pageCount() const
{
    const int per = m_layout.perSheet();
    // Ceiling division: 45 positions at 20 per sheet gives (45+19)/20 = 3 pages, and no positions
    // gives 0.
    return int((m_positions.size() + per - 1) / per);
}

const BarcodeSymbol::Drawing &Renderer::barcode(const QString &code) const
{
    auto it = m_barcodes.find(code);
    // Each distinct code is encoded once and kept; m_barcodes is mutable so that this const lookup
    // can fill it.
    if (it == m_barcodes.end()) it = m_barcodes.insert(code, BarcodeSymbol::Encode(code));
    return *it;
}

void Renderer::paintLabel(QPainter &p, const LabelItem &item, double mm) const
{
    // Converts points to millimetres; multiplied by mm it gives device pixels, so 8 pt at 6
    // dots/mm is 8 × 0.3528 × 6 ≈ 16.9, which becomes 16 px.
    const double ptToMm = 25.4 / 72.0;
    for (const LabelField &f : m_layout.fields) {
        if (!f.visible) continue;
        const QRectF r(f.rect.x() * mm, f.rect.y() * mm, f.rect.width() * mm, f.rect.height() * mm);
        if (f.key == QStringLiteral("条形码")) {
            if (item.条形码.isEmpty()) continue;
            const BarcodeSymbol::Drawing &d = barcode(item.条形码);
            const double textH = f.fontPt * ptToMm * mm * 1.2;
            if (d.isEmpty()) {
                // A code no symbology holds is printed as text.
                QFont font(QStringLiteral("WenQuanYi Micro Hei"));
                font.setPixelSize(qMax(1, int(f.fontPt * ptToMm * mm)));
                p.setFont(font);
                p.drawText(r, Qt::AlignCenter, item.条形码);
                continue;
            }
            QFont font(QStringLiteral("DejaVu Sans"));
            p.setFont(font);
            BarcodeSymbol::Paint(p, r, d, textH);
            continue;
        }
        QString text;
        if (f.key == QStringLiteral("名称")) text = item.名称;
        else if (f.key == QStringLiteral("零售价")) text = item.零售价.toString();
        else if (f.key == QStringLiteral("编号")) text = item.编号;
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(qMax(1, int(f.fontPt * ptToMm * mm)));
        p.setFont(font);
        p.setPen(Qt::black);
        p.save();
        // Clipping to the field keeps wrapped text out of the neighbouring fields, and
        // save/restore drops the clip again before the next field.
        p.setClipRect(r, Qt::IntersectClip);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, f.prefix + text);
        p.restore();
    }
}

void Renderer::paintPage(QPainter &p, int page, double mm) const
{
    const int per = m_layout.perSheet();
    // Positions are paged in order: page index 1 at 20 per sheet covers indexes 20 to 39, and the
    // last page stops at the end of the list.
    const int first = page * per;
    const int last = qMin(int(m_positions.size()), first + per);
    for (int i = first; i < last; ++i) {
        const int item = m_positions[i];
        if (item < 0) continue;
        const QPointF o = m_layout.positionOrigin(i);
        p.save();
        p.translate(o.x() * mm, o.y() * mm);
        p.setClipRect(QRectF(0, 0, m_layout.label.width() * mm, m_layout.label.height() * mm));
        paintLabel(p, m_items[item], mm);
        p.restore();
    }
}

void Renderer::print(QPagedPaintDevice &device) const
{
    QPainter p(&device);
    const double mm = device.logicalDpiX() / 25.4;
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0) device.newPage();
        paintPage(p, page, mm);
    }
    p.end();
}

bool Renderer::writePdf(const QString &path, QString *error) const
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setTitle(QStringLiteral("标签打印"));
    // The page is the layout's sheet with no margins, so label positions are measured from the
    // corner of the paper.
    pdf.setPageLayout(QPageLayout(QPageSize(m_layout.sheet, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    if (!p.begin(&pdf)) {
        if (error) *error = QStringLiteral("文件无法写入：") + path;
        return false;
    }
    const double mm = pdf.resolution() / 25.4;
    // At least one page is written, so an empty position list still produces a one-page file.
    for (int page = 0; page < qMax(1, pageCount()); ++page) {
        if (page > 0) pdf.newPage();
        paintPage(p, page, mm);
    }
    return p.end();
}

QImage Renderer::pageImage(int page, double mm) const
{
    QImage img(qRound(m_layout.sheet.width() * mm), qRound(m_layout.sheet.height() * mm), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, mm);
    return img;
}

} // namespace LabelSheet
