#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "会员密码": a new member password typed twice. The result is the entered
// password, or "<NONE>" when cancelled.
class TfrmMemSn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMemSn(QWidget *parent = nullptr);

    const QString &resultText() const { return m_result; }
    QLineEdit *passwordField() const { return m_pwd; }
    QLineEdit *confirmField() const { return m_confirm; }
    QPushButton *okButton() const { return m_ok; }

    // Shows the prompt; the password or "<NONE>".
    static QString Ask(QWidget *parent = nullptr);

private:
    void confirm();
    QString m_result = QStringLiteral("<NONE>");
    QLineEdit *m_pwd, *m_confirm;
    QPushButton *m_ok, *m_cancel;
};
