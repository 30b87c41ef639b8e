/*
 * Lists the printer names the current driver reports and returns the chosen row as text. Choose
 * runs the dialog modally. m_result starts as the caller's index, so Esc or closing the window
 * returns that index unchanged.
 */
#include "TfrmPrinterList.h"

#include "core/MessageService.h"
#include "devices/Receipt.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

TfrmPrinterList::TfrmPrinterList(const QString &index, QWidget *parent) : QDialog(parent), m_result(index)
{
    setObjectName(QStringLiteral("frmPrinterList"));
    setWindowTitle(QStringLiteral("选择打印机"));
    m_list = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(360, 260);
    // With no current driver the list stays empty, which showEvent reports.
    if (zv::PrinterDriver *d = zv::CurrentPrinterDriver()) m_list->addItems(d->PrinterNames());
    bool ok = false;
    const int i = index.trimmed().toInt(&ok);
    // Example: index "2" with three printers selects the third row. "5" or "x" selects row 0
    // instead, but the result stays "5" or "x" unless a row is actually chosen.
    if (ok && i >= 0 && i < m_list->count()) m_list->setCurrentRow(i);
    else if (m_list->count() > 0) m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::itemClicked, this, [this] { choose(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { choose(); });
}

void TfrmPrinterList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_list->setFocus();
    if (m_list->count() == 0 && !m_warned) {
        m_warned = true;
        // The message is deferred to the event loop so it appears over the shown dialog. m_warned
        // limits it to once per dialog.
        QTimer::singleShot(0, this, [this] { Messages().error(zv::NoPrinterMessage()); });
    }
}

void TfrmPrinterList::choose()
{
    const int row = m_list->currentRow();
    if (row < 0) return;
    m_result = QString::number(row);
    m_name = m_list->item(row)->text();
    accept();
}

QString TfrmPrinterList::Choose(QWidget *parent, const QString &index, QString *name)
{
    TfrmPrinterList dlg(index, parent);
    dlg.exec();
    if (name && !dlg.chosenName().isEmpty()) *name = dlg.chosenName();
    // This result() is the class's own text, not QDialog's int code.
    return dlg.result();
}
