#pragma once
#include "BarcodeSymbol.h"
#include "LabelLayout.h"
#include "db/Money.h"
#include "db/SqlFragment.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class Database;
class QPagedPaintDevice;
class QPainter;

// The goods a label sheet is printed for.
struct LabelItem {
    QString 编号, 名称, 条形码;
    Money 零售价;
    double 库存数量 = 0;
};

// How many labels each goods row gets.
enum class LabelMode {
    Cancelled = -1,
    Single = 0,     // one per goods row
    ByStock = 1,    // max(0, whole part of the stock)
    Fixed = 2,      // a fixed count per goods row
};

namespace LabelSheet {

// The goods of a list condition (all rows, in the given order; `order` is
// an ORDER BY list with quoted identifiers, empty for "编号").
QList<LabelItem> LoadItems(Database &db, const SqlFragment &where, const QString &order = QString());

int CopiesFor(const LabelItem &item, LabelMode mode, int fixedCount);
// The goods row of each label position, -1 for a skipped (empty) one:
// `skip` empty positions, then every row's copies in order. Rows without
// copies take no position.
// The number of positions Positions() would give, without building them.
qint64 PositionCount(const QList<LabelItem> &items, LabelMode mode, int fixedCount, int skip);
// More labels than this in one print are refused (the list is narrowed first).
constexpr qint64 kMaxLabels = 1000000;
QList<int> Positions(const QList<LabelItem> &items, LabelMode mode, int fixedCount, int skip);

// Draws label sheets: one page per sheet of the layout.
class Renderer {
public:
    Renderer(const LabelLayout &layout, const QList<LabelItem> &items, const QList<int> &positions);

    int pageCount() const;
    // Paints one sheet; the painter's unit is `dotsPerMm` device pixels per millimetre.
    void paintPage(QPainter &painter, int page, double dotsPerMm) const;
    // Paints one label with its top-left corner at the origin.
    void paintLabel(QPainter &painter, const LabelItem &item, double dotsPerMm) const;
    // Prints every sheet on a paged device (a PDF writer, a printer) whose
    // page size the caller set to the sheet.
    void print(QPagedPaintDevice &device) const;
    bool writePdf(const QString &path, QString *error = nullptr) const;
    QImage pageImage(int page, double dotsPerMm) const;

private:
    const BarcodeSymbol::Drawing &barcode(const QString &code) const;

    LabelLayout m_layout;
    QList<LabelItem> m_items;
    QList<int> m_positions;
    mutable QHash<QString, BarcodeSymbol::Drawing> m_barcodes;
};

// A label for trying a layout.
LabelItem SampleItem();

} // namespace LabelSheet
