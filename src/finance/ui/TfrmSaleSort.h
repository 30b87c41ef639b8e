#pragma once
#include "core/ui/WindowRegistry.h"
#include "finance/Rankings.h"

#include <QWidget>

class QChart;
class QChartView;
class QDateEdit;
class QPagedPaintDevice;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// A sales ranking for today, this week (from Sunday), this month or all
// history: the grid of every row and the bar chart of the first ten. F2 and
// F3 choose the amount or the quantity, F4 refreshes, F5 prints (the chart
// and the list), F6 exports, Esc closes.
class TfrmSortBase : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    // request.argument: "TODAY", "WEEK", "MONTH" or "LISU".
    void applyCommand(const CommandRequest &request) override;
    void setMode(fund::Mode mode, const QDate &today = QDate::currentDate());

    // "刷新【F4】": both dates must be given ("时间段选择有误，请您重新输入").
    void refresh();
    ranking::Order order() const;
    const QVector<ranking::Row> &rows() const { return m_rows; }
    // Pages: the list, then the chart; on a printer or PDF writer.
    bool paintReport(QPagedPaintDevice &device);
    bool writePdf(const QString &path);
    // The ranking as .xlsx ("导出EXCEL【F6】" after the save dialog); true when written.
    bool exportTo(const QString &path);

    QTableWidget *table() const { return m_table; }
    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_chartView; }
    QTabWidget *tabs() const { return m_tabs; }
    QDateEdit *startBox() const { return m_d1; }
    QDateEdit *endBox() const { return m_d2; }
    QRadioButton *amountRadio() const { return m_amount; }
    QRadioButton *quantityRadio() const { return m_quantity; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }

protected:
    TfrmSortBase(ranking::Kind kind, const QString &objectName, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setCaption(const QString &caption);
    void fillChart();
    void printCommand();
    void exportCommand();

    ranking::Kind m_kind;
    QVector<ranking::Row> m_rows;
    QTabWidget *m_tabs;
    QTableWidget *m_table;
    QChart *m_chart;
    QChartView *m_chartView;
    QDateEdit *m_d1, *m_d2;
    QRadioButton *m_amount, *m_quantity;
    QPushButton *m_refresh, *m_print, *m_export, *m_close;
};

// Goods by sales.
class TfrmSaleSort : public TfrmSortBase {
    Q_OBJECT
public:
    explicit TfrmSaleSort(QWidget *parent = nullptr) : TfrmSortBase(ranking::Kind::Goods, QStringLiteral("TfrmSaleSort"), parent) {}
};
// Members by purchases.
class TfrmMemSaleSort : public TfrmSortBase {
    Q_OBJECT
public:
    explicit TfrmMemSaleSort(QWidget *parent = nullptr)
        : TfrmSortBase(ranking::Kind::Members, QStringLiteral("TfrmMemSaleSort"), parent) {}
};
// Goods types by sales.
class TfrmSaleClassSort : public TfrmSortBase {
    Q_OBJECT
public:
    explicit TfrmSaleClassSort(QWidget *parent = nullptr)
        : TfrmSortBase(ranking::Kind::GoodsTypes, QStringLiteral("TfrmSaleClassSort"), parent) {}
};
