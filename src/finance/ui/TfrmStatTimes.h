#pragma once
#include "finance/FundFigures.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The period dialogs of the stored statistics: "日常统计" (a day),
// "月度统计" (a month), "年度统计" (a year). In add mode a period that is
// stored already is refused and the dialog stays open for the next one; in
// refresh mode (its caption contains "刷新") the stored row is computed
// again and the dialog closes.
class TfrmStatTimes : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Day, Month, Year };
    TfrmStatTimes(Kind kind, bool refreshMode, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool refreshMode() const { return m_refresh; }
    QString kindText() const;
    // Presets the period (its first day), the name and the shop selection.
    void preset(const QDate &day, const QString &name, const QString &shop);
    // The period chosen (invalid while a field is empty).
    fund::Period period() const;
    // Fills the name from the period and the shop.
    void fillName();
    // "确定(&O)": checks the fields, refuses a period stored already (add)
    // or missing (refresh), computes and stores it. True when stored.
    bool confirm();
    // Statistics stored by this dialog.
    int stored() const { return m_stored; }
    // The key of the row stored last (-1 when none).
    qint64 lastId() const { return m_lastId; }

    QLineEdit *dateBox() const { return m_date; }
    QComboBox *yearBox() const { return m_year; }
    QComboBox *monthBox() const { return m_month; }
    QLineEdit *nameBox() const { return m_name; }
    QComboBox *shopBox() const { return m_shop; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    Kind m_kind;
    bool m_refresh;
    QLineEdit *m_date = nullptr;   // daily: "yyyy-MM-dd"
    QComboBox *m_year = nullptr;   // monthly and yearly
    QComboBox *m_month = nullptr;  // monthly
    QLineEdit *m_name;
    QComboBox *m_shop;
    QPushButton *m_ok, *m_cancel;
    int m_stored = 0;
    qint64 m_lastId = -1;
};
