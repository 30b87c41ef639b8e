#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "管理员密码": asks for a new operator's password twice. The result is the
// password, or "NONE" when the dialog was cancelled.
class TfrmUserSn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserSn(QWidget *parent = nullptr);

    static QString CancelledMarker() { return QStringLiteral("NONE"); }
    // Shows the dialog modally and returns its result.
    static QString Ask(QWidget *parent = nullptr);
    QString enteredPassword() const { return m_result; }

    QLineEdit *passwordEdit() const { return m_first; }
    QLineEdit *confirmEdit() const { return m_second; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void confirm();

    QLineEdit *m_first;
    QLineEdit *m_second;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_result = CancelledMarker();
};
