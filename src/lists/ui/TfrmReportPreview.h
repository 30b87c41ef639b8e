#pragma once
#include "lists/ReportRenderer.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

// The print preview of a list report. Pages are laid out as they are shown,
// so a long list opens at once; going to the last page of a report of more
// than 1,000 pages, printing it or saving it asks first.
class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    TfrmReportPreview(ReportRenderer renderer, QWidget *parent = nullptr);

    static int LargeReportPages() { return 1000; }

    ReportRenderer &renderer() { return m_renderer; }
    int currentPage() const { return m_page; }
    QLabel *pageView() const { return m_view; }
    QLabel *pageLabel() const { return m_pageLabel; }
    QPushButton *button(const QString &caption) const;

    void showPage(int index);
    void firstPage() { showPage(0); }
    void priorPage() { showPage(m_page - 1); }
    void nextPage() { showPage(m_page + 1); }
    void lastPage();
    // Prints through the printer dialog.
    void printReport();
    // Saves the whole report as a PDF file (asks for a name when empty);
    // true when written.
    bool savePdf(const QString &path = QString());

private:
    bool confirmLarge();
    void updateLabel();

    ReportRenderer m_renderer;
    int m_page = 0;
    QLabel *m_view;
    QLabel *m_pageLabel;
    QScrollArea *m_scroll;
    QHash<QString, QPushButton *> m_buttons;
};
