/*
 * A dialog that previews label sheets one page at a time and sends them to a printer or a PDF
 * file. A LabelSheet::Renderer built once from the layout, the items and their positions supplies
 * the page count, the page images, the PDF output and the printing. showPage is the only place
 * that moves the current page, and it keeps the page number, the image, the page text and the
 * enabled state of the two page buttons in step. The layout is also kept so that the printer's
 * paper size can match the sheet.
 */
#include "TfrmLabelPreview.h"

#include "core/ui/WindowHelpers.h"
#include "core/MessageService.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Dots per millimetre passed to pageImage for the on-screen preview only; printing and the PDF
// file do not use it.
constexpr double kPreviewDotsPerMm = 4.0;
}

TfrmLabelPreview::TfrmLabelPreview(const LabelLayout &layout, const QList<LabelItem> &items,
                                   const QList<int> &positions, QWidget *parent)
    : QDialog(parent), m_layout(layout), m_renderer(layout, items, positions)
{
    setObjectName(QStringLiteral("frmLabelPreview"));
    setWindowTitle(QStringLiteral("标签预览"));
    zvui::FitToScreen(this, QSize(960, 760));
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setStyleSheet(QStringLiteral("background: #808080;"));
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_view);
    scroll->setWidgetResizable(true);
    m_pageLabel = new QLabel(this);
    m_prev = new QPushButton(QStringLiteral("上一页"), this);
    m_next = new QPushButton(QStringLiteral("下一页"), this);
    m_print = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_pdf = new QPushButton(QStringLiteral("保存为PDF(&F)"), this);
    m_close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_prev);
    bar->addWidget(m_next);
    bar->addWidget(m_pageLabel);
    bar->addStretch(1);
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addWidget(m_close);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(bar);
    layoutBox->addWidget(scroll, 1);

    connect(m_prev, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_print, &QPushButton::clicked, this, &TfrmLabelPreview::printSheets);
    connect(m_pdf, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存为PDF"), QStringLiteral("标签.pdf"),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (!path.isEmpty()) exportPdf(path);
    });
    // With no pages, printing and PDF export stay disabled for the life of the dialog, because the
    // renderer is fixed when the dialog is built.
    const bool any = m_renderer.pageCount() > 0;
    m_print->setEnabled(any);
    m_pdf->setEnabled(any);
    showPage(0);
}

void TfrmLabelPreview::showPage(int page)
{
    const int n = m_renderer.pageCount();
    // The page is clamped into range; when n is 0, qMax keeps the upper bound at 0 so the page
    // stays 0. With 3 pages, a request for page 5 gives page 2 and a request for -1 gives page 0.
    m_page = qBound(0, page, qMax(0, n - 1));
    if (n == 0) {
        // The old pixmap is cleared first so that the placeholder text is what the label shows.
        m_view->setPixmap(QPixmap());
        m_view->setText(QStringLiteral("没有要打印的标签"));
    } else {
        m_view->setPixmap(QPixmap::fromImage(m_renderer.pageImage(m_page, kPreviewDotsPerMm)));
    }
    // The page number is 1-based on screen, and "0/0" is shown when there are no sheets.
    m_pageLabel->setText(QStringLiteral("第%1页/共%2页").arg(n == 0 ? 0 : m_page + 1).arg(n));
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
}

bool TfrmLabelPreview::exportPdf(const QString &path)
{
    QString error;
    // The renderer fills in error only on failure, and that text is shown to the user as given.
    if (m_renderer.writePdf(path, &error)) return true;
    Messages().error(error);
    return false;
}

void TfrmLabelPreview::printSheets()
{
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode with zero margins lets the sheet coordinates of the layout fall on the paper
    // itself rather than inside the printer's margins.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(m_layout.sheet, QPageSize::Millimeter), QPageLayout::Portrait,
                                      QMarginsF()));
    QPrintDialog dlg(&printer, this);
    // Cancelling the print dialog prints nothing; otherwise the printer settings chosen there are
    // used.
    if (dlg.exec() != QDialog::Accepted) return;
    m_renderer.print(printer);
}
