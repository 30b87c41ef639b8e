#pragma once
#include "lists/ReportDefinition.h"

#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QVector>

class QPainter;
class QPagedPaintDevice;

// Lays a report out page by page, only as far as asked: the first page of a
// list of 100,000 rows is ready without measuring the rest. Pages are
// painted in page units (points of an A4 page) on any paged device: a
// printer, a PDF file or a preview picture.
class ReportRenderer {
public:
    explicit ReportRenderer(ReportDefinition definition);

    const ReportDefinition &definition() const { return m_def; }
    // Page size in points.
    static QSizeF PageSize() { return {595.0, 842.0}; }

    // Lays pages out until page `index` (0-based) exists or the report
    // ends; true when it exists.
    bool ensurePage(int index);
    // Pages laid out so far, and whether that is all of them.
    int knownPages() const { return int(m_starts.size()); }
    bool complete() const { return m_complete; }
    // Lays out every page (may take long for large lists).
    int pageCount();
    // Pages needed at most, estimated without laying out (each row one line).
    int estimatedPages() const;

    // Paints a page; the painter works in page units.
    void paintPage(QPainter &painter, int index);
    // A page as a picture, `scale` pixels per point.
    QImage pageImage(int index, double scale);
    // Prints pages [from, to] (0-based, inclusive) on a printer or PDF
    // writer; false when the device could not be painted on.
    bool print(QPagedPaintDevice &device, int from, int to);
    // Writes every page to a PDF file; false and *error on failure.
    bool writePdf(const QString &path, QString *error = nullptr);
    // The columns' widths in points.
    QVector<double> columnWidthsForTest() const { return m_widths; }

private:
    struct Metrics { double left, top, width, bottom, titleH, headH, lineH, footTop; };
    double rowHeight(int row) const;
    // Where the rows of a page begin (below the title and the headings).
    double bodyTop() const { return m.top + m.titleH + (m_def.pageHeadings ? m.headH : 0.0); }
    QVector<double> columnWidths() const;
    void computeWidths();
    void paintRow(QPainter &p, const QStringList &cells, double y, double h, const QVector<double> &w,
                  bool headings = false) const;

    ReportDefinition m_def;
    QFont m_titleFont, m_headFont, m_bodyFont;
    Metrics m;
    QVector<double> m_widths;
    QVector<int> m_starts;    // first row of each page (rows.size() for a totals-only page)
    QVector<int> m_ends;      // one past the last row of each page
    bool m_complete = false;
};
