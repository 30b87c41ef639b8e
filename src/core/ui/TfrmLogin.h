#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "系统登录": the operator logs in by name and password. Accepted after a
// successful login; any other end of the dialog ends the program.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // The dialog's results: Rejected (left by "退出(&E)" or closed), Accepted
    // (logged in), and EndProgram (the rights type has no row).
    enum Result { EndProgram = 2 };

    explicit TfrmLogin(QWidget *parent = nullptr);

    // True when the login found no rights row: the message was shown and
    // the program must end.
    bool endProgram() const { return m_endProgram; }

    QComboBox *nameBox() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *exitButton() const { return m_exit; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void login();
    void nameChosen();

    QComboBox *m_name;
    QLineEdit *m_password;
    QPushButton *m_login;
    QPushButton *m_exit;
    bool m_prepared = false;
    bool m_endProgram = false;
};
