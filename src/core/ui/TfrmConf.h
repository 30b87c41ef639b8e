#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "确认密码": asks for the login password before an operation that changes
// much data. The result is "OK" when the expected password was typed, an
// empty text when the dialog was cancelled.
class TfrmConf : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConf(const QString &expectedPassword, QWidget *parent = nullptr);

    // Shows the dialog modally and returns its result.
    static QString Ask(const QString &expectedPassword, QWidget *parent = nullptr);
    QString answer() const { return m_result; }

    static QString WarningText();
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *retypeButton() const { return m_retype; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void confirm();

    QString m_expected;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_retype;
    QPushButton *m_cancel;
    QString m_result;
};
