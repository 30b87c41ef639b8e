#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// The member password prompt ("输入密码："). It is given a check of the typed
// text (so member passwords may be stored hashed); the result is "OK" when
// the check accepted the text, otherwise "<NONE>".
class TfrmInput : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<bool(const QString &typed)>;
    explicit TfrmInput(Check check, QWidget *parent = nullptr);

    const QString &resultText() const { return m_result; }
    QLineEdit *passwordField() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shows the prompt; true when the member's password was typed.
    static bool Ask(Check check, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();

    Check m_check;
    QString m_result = QStringLiteral("<NONE>");
    QLineEdit *m_edit;
    QPushButton *m_ok, *m_cancel;
};
