#pragma once
#include "core/ui/WindowRegistry.h"
#include "finance/FundFigures.h"
#include "lists/ReportDefinition.h"

#include <QHash>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;
class QComboBox;

// "交班信息": the figures of one operator for a period (today when it
// opens). The "交班统计" command sets the operator to the one logged in and
// refreshes; the figures change only on refresh.
class TfrmBanMoney : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    explicit TfrmBanMoney(QWidget *parent = nullptr) : TfrmBanMoney(false, parent) {}
    void applyCommand(const CommandRequest &request) override;

    // "刷新(&R)": reads the figures of the operator and period.
    void refresh();
    // "普通打印": the figures as a printed report, previewed.
    void printReport();
    ReportDefinition plainReport() const;
    QAction *plainPrintAction() const { return m_plain; }
    // "小票打印": the handover receipt on the receipt printer.
    void printReceipt();
    // Writes the sheet to `path`; true when written (a failure is shown).
    bool exportTo(const QString &path);

    void setOperator(const QString &name);
    void setPeriod(const fund::Period &period);
    fund::Period period() const;
    const fund::Figures &figures() const { return m_figures; }
    // The value label of a figure caption ("销售总额：", ...); the returns to
    // suppliers: "供应商退货总数：", "供应商退货总额：".
    QLabel *figure(const QString &caption) const { return m_values.value(caption); }
    QLineEdit *operatorBox() const { return m_operator; }
    QDateEdit *startBox() const { return m_start; }
    QDateEdit *endBox() const { return m_end; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *exportButton() const { return m_export; }
    QAction *receiptAction() const { return m_receipt; }

protected:
    // fundWindow: the figures of all operators of a shop ("统计店面：")
    // with the deposit adjustments, instead of one operator's.
    TfrmBanMoney(bool fundWindow, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;
    // The shop filter ("" for every shop) and its text, fund windows.
    QString shopNo() const;
    QString shopText() const;

    bool m_fund;
    QComboBox *m_shop = nullptr;

private:
    void showFigures(const fund::Figures &f);
    void exportSheet();

    QLineEdit *m_operator;
    QDateEdit *m_start, *m_end;
    QPushButton *m_refresh, *m_print, *m_export, *m_close;
    QAction *m_receipt;
    QAction *m_plain;
    QHash<QString, QLabel *> m_values;
    fund::Figures m_figures;
    fund::Period m_shown;
};

// "资金信息汇总": the figures of every operator, for one shop or all, for
// the period of the command that opened it (today, this week from Sunday,
// this month, or since 2000-01-01).
class TfrmMoney : public TfrmBanMoney {
    Q_OBJECT
public:
    explicit TfrmMoney(QWidget *parent = nullptr) : TfrmBanMoney(true, parent) {}
    // request.argument: "TODAY", "WEEK", "MONTH" or "LISU".
    void applyCommand(const CommandRequest &request) override;
    void setMode(fund::Mode mode, const QDate &today = QDate::currentDate());
    QComboBox *shopBox() const { return m_shop; }
};
