#pragma once
#include "core/ui/WindowRegistry.h"
#include "finance/FundFigures.h"

#include <QMap>
#include <QVector>
#include <QWidget>

class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// "操作员资金汇总": the fund figures of each operator of the current shop,
// in seven lists on three pages, for the period of the command that opened
// it. Each table is read once, grouped by operator.
class TfrmOpMoney : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    explicit TfrmOpMoney(QWidget *parent = nullptr);
    // request.argument: "TODAY", "WEEK", "MONTH" or "LISU".
    void applyCommand(const CommandRequest &request) override;
    void setMode(fund::Mode mode, const QDate &today = QDate::currentDate());

    void refresh();
    // Writes the lists to `path`; true when written (a failure is shown).
    bool exportTo(const QString &path);

    fund::Period period() const;
    QTableWidget *list(int index) const { return m_lists.value(index); }
    QTabWidget *tabs() const { return m_tabs; }
    QDateEdit *startBox() const { return m_start; }
    QPushButton *refreshButton() const { return m_refresh; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void exportSheet();

    QDateEdit *m_start, *m_end;
    QTabWidget *m_tabs;
    QVector<QTableWidget *> m_lists;
    QPushButton *m_refresh, *m_export, *m_close;
    QStringList m_operators;
    QMap<QString, fund::Figures> m_figures;
};
