#pragma once
#include "goods/LabelSheet.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "标签预览": the label sheets page by page, printed from here on a printer
// or saved as a PDF file.
class TfrmLabelPreview : public QDialog {
    Q_OBJECT
public:
    TfrmLabelPreview(const LabelLayout &layout, const QList<LabelItem> &items, const QList<int> &positions,
                     QWidget *parent = nullptr);

    int pageCount() const { return m_renderer.pageCount(); }
    int currentPage() const { return m_page; }
    void showPage(int page);
    QLabel *pageView() const { return m_view; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

    // Writes every sheet to a PDF file; shows a failure.
    bool exportPdf(const QString &path);
    void printSheets();

private:
    LabelLayout m_layout;
    LabelSheet::Renderer m_renderer;
    int m_page = 0;
    QLabel *m_view, *m_pageLabel;
    QPushButton *m_prev, *m_next, *m_print, *m_pdf, *m_close;
};
