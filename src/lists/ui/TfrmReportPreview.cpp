/*
 * A preview dialog over a ReportRenderer. Each navigation button calls showPage, which asks the
 * renderer for the wanted page and draws its image into a label inside a scroll area; updateLabel
 * then sets the page text and enables the buttons that can act. Printing, saving a PDF, and
 * jumping to the last page of a report not yet fully laid out all pass through confirmLarge first.
 * Buttons are stored by caption, so updateLabel and button() depend on the exact captions given
 * here.
 */
#include "lists/ui/TfrmReportPreview.h"

#include "core/ui/WindowHelpers.h"
#include "core/MessageService.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmReportPreview::TfrmReportPreview(ReportRenderer renderer, QWidget *parent)
    : QDialog(parent), m_renderer(std::move(renderer))
{
    setObjectName(QStringLiteral("TfrmReportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - ") + m_renderer.definition().title);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto add = [&](const QString &caption, std::function<void()> f) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [f] { f(); });
        m_buttons.insert(caption, b);
        bar->addWidget(b);
    };
    add(QStringLiteral("打印(&P)"), [this] { printReport(); });
    add(QStringLiteral("保存PDF(&S)"), [this] { savePdf(); });
    add(QStringLiteral("第一页"), [this] { firstPage(); });
    add(QStringLiteral("上一页"), [this] { priorPage(); });
    add(QStringLiteral("下一页"), [this] { nextPage(); });
    add(QStringLiteral("最后一页"), [this] { lastPage(); });
    m_pageLabel = new QLabel(this);
    bar->addSpacing(12);
    bar->addWidget(m_pageLabel);
    bar->addStretch(1);
    add(QStringLiteral("关闭(&C)"), [this] { reject(); });
    layout->addLayout(bar);
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(m_scroll, 1);
    zvui::FitToScreen(this, QSize(900, 760));
    // The first page is drawn while the dialog is still being built.
    showPage(0);
}

QPushButton *TfrmReportPreview::button(const QString &caption) const { return m_buttons.value(caption); }

// Clamps the index. A value below 0 becomes 0, and a page the renderer cannot reach becomes the
// last page it knows, or 0 when it knows none. Example: with 12 pages in all, showPage(20) shows
// index 11.
void TfrmReportPreview::showPage(int index)
{
    if (index < 0) index = 0;
    if (!m_renderer.ensurePage(index)) index = m_renderer.knownPages() - 1;
    if (index < 0) index = 0;
    m_page = index;
    m_view->setPixmap(QPixmap::fromImage(m_renderer.pageImage(index, 1.4)));
    updateLabel();
}

void TfrmReportPreview::updateLabel()
{
    // While the layout is unfinished, the total reads "N+". Example: on page 3 with 20 pages
    // known, the label reads "第3页 / 共20+页".
    const QString total = m_renderer.complete() ? QString::number(m_renderer.knownPages())
                                                : QStringLiteral("%1+").arg(m_renderer.knownPages());
    m_pageLabel->setText(QStringLiteral("第%1页 / 共%2页").arg(m_page + 1).arg(total));
    // Next and last stay enabled until the layout is complete and its last page is shown.
    const bool atEnd = m_renderer.complete() && m_page >= m_renderer.knownPages() - 1;
    m_buttons.value(QStringLiteral("第一页"))->setEnabled(m_page > 0);
    m_buttons.value(QStringLiteral("上一页"))->setEnabled(m_page > 0);
    m_buttons.value(QStringLiteral("下一页"))->setEnabled(!atEnd);
    m_buttons.value(QStringLiteral("最后一页"))->setEnabled(!atEnd);
}

bool TfrmReportPreview::confirmLarge()
{
    // The true count is used once the layout is complete, otherwise the renderer's estimate. Up to
    // LargeReportPages() pages pass without a question.
    const int pages = m_renderer.complete() ? m_renderer.knownPages() : m_renderer.estimatedPages();
    if (pages <= LargeReportPages()) return true;
    return Messages().question(
        QStringLiteral("该报表约有%1页，排版和输出需要较长时间，您确定要继续么？").arg(pages));
}

void TfrmReportPreview::lastPage()
{
    // A complete layout already knows its page count, so only an unfinished one asks first.
    if (!m_renderer.complete() && !confirmLarge()) return;
    showPage(m_renderer.pageCount() - 1);
}

void TfrmReportPreview::printReport()
{
    if (!confirmLarge()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_renderer.definition().title);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The printer dialog counts pages from 1, so the range is moved to 0-based indexes and
    // clamped. Example: pages 3 to 50 of a 20-page report print indexes 2 to 19.
    const int last = m_renderer.pageCount() - 1;
    int from = 0, to = last;
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(last, printer.toPage() - 1);
    }
    if (!m_renderer.print(printer, from, to)) Messages().error(QStringLiteral("打印失败，请检查打印机设置"));
    // The label is set again so that it shows the renderer's page count as it now stands.
    updateLabel();
}

bool TfrmReportPreview::savePdf(const QString &given)
{
    QString path = given;
    // A path given by the caller skips both the size question and the file dialog. The suggested
    // name is the report title with ".pdf".
    if (path.isEmpty()) {
        if (!confirmLarge()) return false;
        path = QFileDialog::getSaveFileName(this, QStringLiteral("保存PDF"), m_renderer.definition().title + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty()) return false;
    }
    QString error;
    if (!m_renderer.writePdf(path, &error)) {
        Messages().error(error);
        return false;
    }
    updateLabel();
    return true;
}
