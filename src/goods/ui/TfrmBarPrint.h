#pragma once
#include "db/SqlFragment.h"
#include "goods/LabelSheet.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// "标签打印": how many labels each goods row gets and how many label
// positions of the sheet to leave empty. The result is the print mode
// ("-1" cancelled, "0" one per goods row, "1" by stock, "2" a fixed count),
// the fixed count and the skip count, as texts.
class TfrmBarPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBarPrint(QWidget *parent = nullptr);

    QString printMode() const { return m_mode; }
    QString fixedCount() const { return m_count; }
    QString skipCount() const { return m_skip; }

    QRadioButton *singleButton() const { return m_single; }
    QRadioButton *byStockButton() const { return m_byStock; }
    QRadioButton *fixedButton() const { return m_fixed; }
    QLineEdit *countEdit() const { return m_countEdit; }
    QLineEdit *skipEdit() const { return m_skipEdit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The whole label print of a goods list: this dialog, then the sheet
    // for every goods row of the condition in a preview from which it is
    // printed or saved as PDF. Failures are shown; nothing is printed then.
    static void PrintLabels(QWidget *parent, const SqlFragment &where, const QString &order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void confirm();

    QRadioButton *m_single, *m_byStock, *m_fixed;
    QLineEdit *m_countEdit, *m_skipEdit;
    QPushButton *m_ok, *m_cancel;
    QString m_mode = QStringLiteral("-1"), m_count = QStringLiteral("0"), m_skip = QStringLiteral("0");
};
